/*
 * Takes an open file's identity from one fstat call and compares identities and their times down
 * to the nanosecond.
 */
#include "tableidentity.h"

#include <sys/stat.h>

namespace {

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Before(const timespec& a, const timespec& b)
{
    // Nanoseconds count only when the seconds are equal: 5 s 900 ns is before 6 s 100 ns.
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

TTableIdentity TTableIdentity::Of(int fd)
{
    TTableIdentity identity;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    return identity;
}

timespec TTableIdentity::Newest() const { return Before(modified, changed) ? changed : modified; }

bool TTableIdentity::operator==(const TTableIdentity& other) const
{
    if (exists != other.exists)
        return false;
    // Two absent files are equal whatever their other fields hold.
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       Same(modified, other.modified) && Same(changed, other.changed));
}
