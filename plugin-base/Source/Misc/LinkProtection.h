#pragma once

#include <filesystem>

#include <sys/types.h>

namespace ko {

// Where a link is, as far as the kernel's protection of links (fs.protected_symlinks) looks at it.
struct LinkPlace {
    uid_t mLinkOwner = 0;
    uid_t mFolderOwner = 0;
    // The mode of the folder that holds the link.
    mode_t mFolderMode = 0;
};

// The kernel's setting of its protection of links, fs.protected_symlinks.
inline constexpr const char* kLinkProtectionSetting = "/proc/sys/fs/protected_symlinks";

// Whether the protection of links is on, as setting (the kernel's, kLinkProtectionSetting) reads:
// on unless it reads 0, as most systems have it.
bool LinksProtected(const std::filesystem::path& setting);

// Whether follower may follow the link placed so: always while the protection is off; with it on, a
// link in a sticky folder that every user may write to (such as the system's temporary folder) only
// when it is the follower's or the folder owner's, so that no user can lead another's writes astray
// by planting a link there.
bool MayFollow(const LinkPlace& place, uid_t follower, bool linksProtected);

// Throws std::filesystem::filesystem_error with EACCES (permission denied), naming link, which
// belongs to owner, where the kernel would refuse to follow it for this process (its effective
// user), as it refuses an open through it; with the error of stat when its folder cannot be looked
// at.
void RefuseProtectedLink(const std::filesystem::path& link, uid_t owner);

} // namespace ko
