#pragma once

#include "errors.h"

#include <string>

// Symbolic links are followed only when they belong to the operator (the
// effective user) or to root. In a folder that others may write to, a link
// planted by another user could otherwise make a save replace, or a read
// show, whatever file of the operator's it names: the rule the kernel's
// protected_symlinks applies in shared folders, here applied everywhere.

// A link of another user met on the way.
class EForeignLink : public EError {
public:
    EForeignLink(const std::string& link, unsigned owner);
};

// Where `path` leads through its links, each of which must be the
// operator's or root's; `path` itself when it is no link or does not exist.
// `error` is set (the path reached so far returned) when the links go round
// in a loop (ELOOP) or one cannot be read. Throws EForeignLink.
struct TFollowedPath {
    std::string target;
    int error = 0;
};
TFollowedPath FollowOwnLinks(const std::string& path);
