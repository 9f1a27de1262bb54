#pragma once

#include <filesystem>
#include <vector>

#include <sys/types.h>

namespace ko {

// A file's access ACL (its extended attribute "system.posix_acl_access"), as a file that replaces
// it takes it over: a new file created in a folder with a default ACL inherits that ACL, which may
// name users the replaced file shut out.
class AccessAcl {
public:
    // The ACL of the file name in the folder held open as folder; none where the file has none, or
    // its file system takes none. Throws std::system_error when it cannot be read.
    static AccessAcl Of(int folder, const std::filesystem::path& name);

    // Gives the file open as file this ACL with the owner's, the group class's and the others'
    // entries set to permissions, as fchmod to permissions would leave them, so that the file is at
    // no moment wider than permissions allow; or, for none, takes away the ACL the file has. A file
    // system without ACLs is left as it is. Throws std::system_error when the ACL cannot be given.
    void GiveTo(int file, mode_t permissions) const;

private:
    // The attribute's value; empty for none.
    std::vector<unsigned char> mValue;
};

} // namespace ko
