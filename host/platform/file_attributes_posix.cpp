// The access control list and the extended attributes of a file that a new
// file takes over before it is renamed into the old one's place: the ACL
// through libacl, the other attributes by the system's own calls.
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_platform.h"

namespace host {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool NoAttributesHere(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of the file's extended attributes; false (errno set) when they
// cannot be listed. A file system without them lists none.
bool AttributeNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0) return NoAttributesHere(errno);
        list.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::listxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return NoAttributesHere(errno);
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return true;
    }
}

// Whether a new file of this process may be given the attribute: the ACL
// and user.* by its owner; security.* and trusted.* by root only; any other
// system.* name (an NFSv4 ACL) by nobody.
bool MaySet(const std::string& name) {
    if (name == kAccessAcl || StartsWith(name, "user.")) return true;
    if (StartsWith(name, "security.") || StartsWith(name, "trusted.")) return ::geteuid() == 0;
    return false;
}

bool CopyAttribute(const std::string& path, int descriptor, const std::string& name,
                   std::string& error) {
    std::vector<char> value;
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0 && errno == ENODATA) return true;  // gone meanwhile
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size) + 1);
            const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
            if (got < 0 && errno == ERANGE) continue;
            if (got >= 0 && ::fsetxattr(descriptor, name.c_str(), value.data(),
                                        static_cast<std::size_t>(got), 0) == 0)
                return true;
        }
        error = "cannot carry over its extended attribute " + name + ": " + std::strerror(errno);
        return false;
    }
}

// The old file's access ACL, also a minimal one (its mode alone), set on the
// new file: what the new file inherited from its folder's default ACL goes.
bool CopyAccessAcl(const std::string& path, int descriptor, std::string& error) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) {
        if (NoAttributesHere(errno)) return true;
        error = std::string("cannot read its access control list: ") + std::strerror(errno);
        return false;
    }
    const bool extended = ::acl_equiv_mode(acl, nullptr) != 0;
    const bool set = ::acl_set_fd(descriptor, acl) == 0;
    const int reason = errno;
    ::acl_free(acl);
    if (set || (!extended && NoAttributesHere(reason))) return true;
    error = std::string("cannot carry over its access control list: ") + std::strerror(reason);
    return false;
}

}  // namespace

std::string WhatANewFileCannotKeep(const FileFacts& facts) {
    std::vector<std::string> names;
    if (!AttributeNames(facts.resolved, names))
        return std::string("its extended attributes cannot be read (") + std::strerror(errno) + ")";
    for (const std::string& name : names)
        if (!MaySet(name))
            return "it has the extended attribute " + name +
                   ", which a new file of this user cannot get";
    return {};
}

bool CopyAttributes(RvFile file, const FileFacts& facts, std::string& error) {
    const int descriptor = static_cast<int>(file);
    std::vector<std::string> names;
    if (!AttributeNames(facts.resolved, names)) {
        error = std::string("cannot list its extended attributes: ") + std::strerror(errno);
        return false;
    }
    for (const std::string& name : names)
        if (name != kAccessAcl && !CopyAttribute(facts.resolved, descriptor, name, error))
            return false;
    return CopyAccessAcl(facts.resolved, descriptor, error);
}

}  // namespace host
