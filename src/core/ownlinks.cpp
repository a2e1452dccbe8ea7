/*
 * Walks a chain of symbolic links one hop at a time, checking each link's owner before reading
 * where it leads. A foreign owner throws; a link that cannot be read comes back as an errno value
 * beside the path reached.
 */
#include "ownlinks.h"

#include "filepaths.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;

} // namespace

EForeignLink::EForeignLink(const std::string& link, unsigned owner)
    : EError("Il collegamento simbolico \"" + link + "\" appartiene a un altro utente (uid " + std::to_string(owner) +
             ") e non viene seguito: potrebbe portare a un file che non è la tabella.")
{
}

TFollowedPath FollowOwnLinks(const std::string& path)
{
    std::string current = path;
    // Forty links in a row still resolve; the forty-first ends in ELOOP.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {current, 0};
        if (st.st_uid != ::geteuid() && st.st_uid != 0)
            throw EForeignLink(current, st.st_uid);
        // readlink cuts silently, so a result that fills the buffer counts as too long.
        std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
            return {current, n < 0 ? errno : ENAMETOOLONG};
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        current = link.starts_with('/') ? link : FolderOf(current) + "/" + link;
    }
    return {current, ELOOP};
}
