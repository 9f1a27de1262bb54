#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Item;
class Suites;

// An open project; borrowed from the host.
class Project {
public:
    Project(Suites& suites, AEGP_ProjectH handle);

    AEGP_ProjectH GetHandle() const { return mProjectHandle; }

    Item GetProjectRootFolder();
    // The first item; a null handle for an empty project.
    Item GetFirstProjItem();
    // The item after item; a null handle after the last.
    Item GetNextProjItem(const Item& item);

private:
    Suites& mSuites;
    A_long mOwnership;
    AEGP_ProjectH mProjectHandle;
};

} // namespace ko::AEGP
