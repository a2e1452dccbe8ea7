#pragma once

#include <ctime>

#include <sys/types.h>

// Which file the table is and which version of it: device, inode, size,
// modification and change times, taken on an open descriptor. A program
// that rewrites the file in place changes its size or times, one that
// replaces it by a rename changes the inode; the change time is set by the
// system itself and no program can set it back.
struct TTableIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // The identity of the file open as `fd`; a file that is not there (fd
    // below 0, or fstat failing) has exists false.
    static TTableIdentity Of(int fd);
    // The later of the two times.
    timespec Newest() const;

    bool operator==(const TTableIdentity& other) const;
};
