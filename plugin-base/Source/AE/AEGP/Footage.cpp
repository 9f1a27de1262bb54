/*
 * Wraps a footage handle that may or may not be owned. Owned footage is disposed on destruction
 * unless its handle has been cleared, either by a move or by Item::AddFootageToProject handing it
 * to the project. GetFootagePath reads the host's UTF-16 path out of a temporary owned MemHandle.
 */
#include <PluginBase/AE/AEGP/Footage.h>

#include <PluginBase/AE/AEGP/MemHandle.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"
#include "AE/AEGP/TextResults.h"

namespace ko::AEGP {

Footage::Footage(Suites& suites, bool owned, AEGP_FootageH handle)
    : mSuites(suites)
    , mOwnership(owned ? 1 : 0)
    , mFootageHandle(handle)
{
}

Footage::Footage(Footage&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mFootageHandle(other.mFootageHandle)
{
    other.mFootageHandle = nullptr;
}

Footage::~Footage()
{
    // Footage built non-owned, as GetMainFootageFromItem does, is never disposed here.
    if (mOwnership == 1 && mFootageHandle) {
        detail::ReleaseFromDestructor(
            [this] { mSuites.GetSuites().FootageSuite5()->AEGP_DisposeFootage(mFootageHandle); });
    }
}

A_long Footage::GetFootageNumFiles()
{
    A_long numFiles = 0;
    // The host call needs this out parameter, but only the total file count is returned.
    A_long numFilesPerFrame = 0;
    KO_AEGP_CHECK(
        mSuites.GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles(mFootageHandle, &numFiles, &numFilesPerFrame),
        "Failed to call GetSuites().FootageSuite5()->AEGP_GetFootageNumFiles( mFootageHandle, &numFiles, "
        "&numFilesPerFrame)");
    return numFiles;
}

std::filesystem::path Footage::GetFootagePath(A_long frameNum, A_long fileIndex)
{
    // Runs before the host allocates the path buffer, so a missing memory suite throws before
    // there is anything to free.
    MemHandle::AcquireRelease(mSuites);
    AEGP_MemHandle handle = nullptr;
    KO_AEGP_CHECK(
        mSuites.GetSuites().FootageSuite5()->AEGP_GetFootagePath(mFootageHandle, frameNum, fileIndex, &handle),
        "Failed to call GetSuites().FootageSuite5()->AEGP_GetFootagePath( mFootageHandle, frameNum, fileIndex, "
        "&handle)");
    // Owned, so the buffer is unlocked and freed when this function returns, after its text has
    // been read.
    MemHandle path(mSuites, true, handle);
    return std::filesystem::path(detail::ReadUtf16Text(path));
}

} // namespace ko::AEGP
