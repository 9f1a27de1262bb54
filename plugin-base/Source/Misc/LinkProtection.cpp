/*
 * Decides whether this process may follow a symbolic link the way the kernel does under
 * fs.protected_symlinks. RefuseProtectedLink gets the owner and mode of the link's folder with
 * stat, reads the kernel setting and asks MayFollow. It throws filesystem_error when MayFollow
 * refuses or when stat fails.
 */
#include "LinkProtection.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ko {
namespace {

constexpr const char* kStep = "following a link";

[[noreturn]] void ThrowFollowing(const std::filesystem::path& link, int error)
{
    throw std::filesystem::filesystem_error(kStep, link, std::error_code(error, std::generic_category()));
}

LinkPlace PlaceOf(const std::filesystem::path& link, uid_t owner)
{
    // A bare name has an empty parent, which means the current folder.
    const std::filesystem::path folder = link.parent_path().empty() ? "." : link.parent_path();
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        ThrowFollowing(link, errno);
    }
    return {owner, folderStatus.st_uid, folderStatus.st_mode};
}

} // namespace

bool LinksProtected(const std::filesystem::path& setting)
{
    std::ifstream file(setting);
    std::string value;
    file >> value;
    // A setting that is missing, unreadable or empty leaves value empty, and that counts as on.
    return value != "0";
}

bool MayFollow(const LinkPlace& place, uid_t follower, bool linksProtected)
{
    constexpr mode_t kOpenToAll = S_ISVTX | S_IWOTH;
    return !linksProtected || place.mLinkOwner == follower || (place.mFolderMode & kOpenToAll) != kOpenToAll ||
           place.mLinkOwner == place.mFolderOwner;
}

void RefuseProtectedLink(const std::filesystem::path& link, uid_t owner)
{
    if (!MayFollow(PlaceOf(link, owner), ::geteuid(), LinksProtected(kLinkProtectionSetting))) {
        ThrowFollowing(link, EACCES);
    }
}

} // namespace ko
