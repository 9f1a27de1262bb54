#include "AccessAcl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

namespace ko {
namespace {

constexpr const char* kAttribute = "system.posix_acl_access";

// The file has no ACL, or its file system takes none (ENOTSUP, the same number).
bool IsNone(int error)
{
    return error == ENODATA || error == EOPNOTSUPP;
}

std::uint16_t TagAt(const std::vector<unsigned char>& value, std::size_t offset)
{
    posix_acl_xattr_entry entry{};
    std::memcpy(&entry, value.data() + offset, sizeof(entry));
    return le16toh(entry.e_tag);
}

void SetPermissionsAt(std::vector<unsigned char>& value, std::size_t offset, mode_t permissions)
{
    const std::uint16_t bits = htole16(static_cast<std::uint16_t>(permissions & 07));
    std::memcpy(value.data() + offset + offsetof(posix_acl_xattr_entry, e_perm), &bits, sizeof(bits));
}

// The offsets of the value's entries.
std::vector<std::size_t> EntryOffsets(const std::vector<unsigned char>& value)
{
    std::vector<std::size_t> offsets;
    for (std::size_t offset = sizeof(posix_acl_xattr_header); offset + sizeof(posix_acl_xattr_entry) <= value.size();
         offset += sizeof(posix_acl_xattr_entry)) {
        offsets.push_back(offset);
    }
    return offsets;
}

// The ACL with the entries that the permission bits stand for set to permissions: the owner's, the
// mask (the group's own entry where there is no mask) and the others'. The named users' and groups'
// entries are limited by the mask, as they are on a file fchmod gives these bits.
std::vector<unsigned char> WithPermissions(std::vector<unsigned char> value, mode_t permissions)
{
    const std::vector<std::size_t> offsets = EntryOffsets(value);
    const bool masked = std::any_of(offsets.begin(), offsets.end(),
                                    [&](std::size_t offset) { return TagAt(value, offset) == ACL_MASK; });
    for (const std::size_t offset : offsets) {
        const std::uint16_t tag = TagAt(value, offset);
        if (tag == ACL_USER_OBJ) {
            SetPermissionsAt(value, offset, permissions >> 6);
        } else if (tag == ACL_MASK || (tag == ACL_GROUP_OBJ && !masked)) {
            SetPermissionsAt(value, offset, permissions >> 3);
        } else if (tag == ACL_OTHER) {
            SetPermissionsAt(value, offset, permissions);
        }
    }
    return value;
}

} // namespace

AccessAcl AccessAcl::Of(int folder, const std::filesystem::path& name)
{
    // The attribute is read by the file's path, which needs no permission on the file itself, through
    // the folder held open, as the file's other properties are.
    const std::string path = fmt::format("/proc/self/fd/{}/{}", folder, name.native());
    AccessAcl acl;
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), kAttribute, nullptr, 0);
        if (size >= 0) {
            acl.mValue.resize(static_cast<std::size_t>(size));
            const ssize_t read = ::getxattr(path.c_str(), kAttribute, acl.mValue.data(), acl.mValue.size());
            if (read >= 0) {
                acl.mValue.resize(static_cast<std::size_t>(read));
                return acl;
            }
            // The ACL grew between the two calls: ask again.
            if (errno == ERANGE) {
                continue;
            }
        }
        if (IsNone(errno)) {
            acl.mValue.clear();
            return acl;
        }
        throw std::system_error(errno, std::generic_category(), "reading the access ACL of the file to replace");
    }
}

void AccessAcl::GiveTo(int file, mode_t permissions) const
{
    if (mValue.empty()) {
        if (::fremovexattr(file, kAttribute) != 0 && !IsNone(errno)) {
            throw std::system_error(errno, std::generic_category(), "taking the folder's ACL from the temporary file");
        }
        return;
    }
    const std::vector<unsigned char> value = WithPermissions(mValue, permissions);
    if (::fsetxattr(file, kAttribute, value.data(), value.size(), 0) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "giving the temporary file the access ACL of the file it replaces");
    }
}

} // namespace ko
