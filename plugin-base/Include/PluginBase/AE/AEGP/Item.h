#pragma once

#include <Host/Suites.h>

#include <string>

namespace ko::AEGP {

class Comp;
class Footage;
class Layer;
class Project;
class Suites;

struct ItemDimensions {
    A_long width = 0;
    A_long height = 0;
};

// A project item (folder, composition, solid or footage); borrowed from the host.
class Item {
public:
    Item(Suites& suites, AEGP_ItemH handle);

    AEGP_ItemH GetHandle() const { return mItemHandle; }

    AEGP_ItemType GetItemType();
    // UTF-8.
    std::string GetItemName();
    Item GetItemParentFolder();
    ItemDimensions GetItemDimensions();
    // A new folder named name (UTF-8) inside this folder.
    Item CreateNewFolder(const std::string& name);
    // Adds footage to the project inside this folder; the project then owns it, and footage lets go.
    Item AddFootageToProject(Footage& footage);
    // The item's footage, borrowed.
    Footage GetMainFootageFromItem();

private:
    friend class Comp;
    friend class Project;

    Suites& mSuites;
    A_long mOwnership;
    AEGP_ItemH mItemHandle;
};

} // namespace ko::AEGP
