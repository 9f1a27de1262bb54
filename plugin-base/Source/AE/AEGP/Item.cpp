/*
 * Wraps a project item handle without owning it. Each method makes one item-suite or footage-suite
 * call. Names cross between UTF-8 std::string and the host's UTF-16, and names come back in host
 * memory that an owned MemHandle frees. AddFootageToProject moves a Footage's handle into the
 * project and clears it in that Footage.
 */
#include <PluginBase/AE/AEGP/Item.h>

#include <PluginBase/AE/AEGP/Footage.h>
#include <PluginBase/AE/AEGP/MemHandle.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"
#include "AE/AEGP/TextResults.h"

namespace ko::AEGP {

Item::Item(Suites& suites, AEGP_ItemH handle)
    : mSuites(suites)
    , mOwnership(0)
    , mItemHandle(handle)
{
}

AEGP_ItemType Item::GetItemType()
{
    AEGP_ItemType type = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type),
                  "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemType(mItemHandle, &type)");
    return type;
}

std::string Item::GetItemName()
{
    // Same order as Footage::GetFootagePath: get the memory suite, let the host allocate, then
    // free the name buffer through an owned MemHandle on return.
    MemHandle::AcquireRelease(mSuites);
    AEGP_MemHandle handle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite9()->AEGP_GetItemName(mSuites.GetPluginId(), mItemHandle, &handle),
                  "Failed to call GetSuites().ItemSuite9()->AEGP_GetItemName( GetPluginId(), mItemHandle, &handle)");
    MemHandle name(mSuites, true, handle);
    return detail::Utf16ToUtf8(detail::ReadUtf16Text(name));
}

Item Item::GetItemParentFolder()
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle),
                  "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemParentFolder(mItemHandle, &itemHandle)");
    return Item(mSuites, itemHandle);
}

ItemDimensions Item::GetItemDimensions()
{
    ItemDimensions d;
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite6()->AEGP_GetItemDimensions(mItemHandle, &d.width, &d.height),
                  "Failed to call GetSuites().ItemSuite6()->AEGP_GetItemDimensions( mItemHandle, &d.width, "
                  "&d.height)");
    return d;
}

Item Item::CreateNewFolder(const std::string& name)
{
    // u16NamePtr points into u16Name's buffer, so u16Name must stay alive until the host call
    // below has returned.
    const std::u16string u16Name = detail::Utf8ToUtf16(name);
    const auto* u16NamePtr = reinterpret_cast<const A_UTF16Char*>(u16Name.c_str());
    AEGP_ItemH itemHandle = nullptr;
    // mItemHandle is the parent folder that the new folder is created in.
    KO_AEGP_CHECK(mSuites.GetSuites().ItemSuite9()->AEGP_CreateNewFolder(u16NamePtr, mItemHandle, &itemHandle),
                  "Failed to call GetSuites().ItemSuite9()->AEGP_CreateNewFolder( u16NamePtr, mItemHandle, "
                  "&itemHandle)");
    return Item(mSuites, itemHandle);
}

Item Item::AddFootageToProject(Footage& footage)
{
    AEGP_ItemH itemHandle = nullptr;
    KO_AEGP_CHECK(
        mSuites.GetSuites().FootageSuite5()->AEGP_AddFootageToProject(footage.mFootageHandle, mItemHandle, &itemHandle),
        "Failed to call GetSuites().FootageSuite5()->AEGP_AddFootageToProject( footage.mFootageHandle, "
        "mItemHandle, &itemHandle)");
    // After a successful add the handle is cleared, so the Footage's destructor will not dispose
    // footage now held by the project. On a throw the Footage keeps its handle.
    footage.mFootageHandle = nullptr;
    return Item(mSuites, itemHandle);
}

Footage Item::GetMainFootageFromItem()
{
    AEGP_FootageH footageHandle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem(mItemHandle, &footageHandle),
                  "Failed to call GetSuites().FootageSuite5()->AEGP_GetMainFootageFromItem( mItemHandle, "
                  "&footageHandle)");
    // false: the main footage stays with the item, so this Footage never disposes it.
    return Footage(mSuites, false, footageHandle);
}

} // namespace ko::AEGP
