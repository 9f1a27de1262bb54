/*
 * Wraps a project handle that it does not own and reaches the project's items. It gives the root
 * folder and a walk over the items: GetFirstProjItem, then GetNextProjItem repeatedly. Every Item
 * it returns is non-owning.
 */
#include <PluginBase/AE/AEGP/Project.h>

#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

Project::Project(Suites& suites, AEGP_ProjectH handle)
    : mSuites(suites)
    , mOwnership(0)
    , mProjectHandle(handle)
{
}

Item Project::GetProjectRootFolder()
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle),
                  "Failed to call GetSuites().ProjSuite6()->AEGP_GetProjectRootFolder(mProjectHandle, &itemHandle)");
    return Item(mSuites, itemHandle);
}

Item Project::GetFirstProjItem()
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle),
                  "Failed to call GetSuites().ItemSuite6()->AEGP_GetFirstProjItem(mProjectHandle, &itemHandle)");
    return Item(mSuites, itemHandle);
}

// Pass the Item returned last. Only a non-zero host result throws, so the end of the walk comes
// back as an Item over whatever handle the host wrote.
Item Project::GetNextProjItem(const Item& item)
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(
        mSuites.GetSuites().ItemSuite6()->AEGP_GetNextProjItem(mProjectHandle, item.mItemHandle, &itemHandle),
        "Failed to call GetSuites().ItemSuite6()->AEGP_GetNextProjItem( mProjectHandle, item.mItemHandle, "
        "&itemHandle)");
    return Item(mSuites, itemHandle);
}

} // namespace ko::AEGP
