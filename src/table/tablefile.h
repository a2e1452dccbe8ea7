#pragma once

#include "bytebuffer.h"
#include "stringlist.h"
#include "tableidentity.h"
#include "unixfd.h"

#include <limits>
#include <optional>
#include <string>
#include <sys/types.h>

// How a file's lines compare with a list of lines: the same, or the same
// up to line `head`, which starts at byte `restOffset` of the file (where
// a line end, CR LF included, has ended the line before). Compared from the
// end as well, the file's last `tail` lines after those are the list's last
// ones, the first of them starting at byte `tailOffset`; until then the
// tail is empty and starts at the end of the file.
struct TLinesCompared {
    static constexpr off_t kEndOfFile = std::numeric_limits<off_t>::max();

    bool same = false;
    int head = 0;
    off_t restOffset = 0;
    int tail = 0;
    off_t tailOffset = kEndOfFile;
};

// A file's lines in two lists, each sharing what it can of the lines they
// were compared with: `lines`, then `after`.
struct TTheirLines {
    TStringList lines;
    TStringList after;
};

// One opening of the conversion table for reading: the file itself, never
// a link in its place (the caller has followed the operator's own links),
// shared with other readers only, with its identity taken on the
// descriptor.
class TTableFile {
public:
    // Opens `target`; a file that is not there gives a TTableFile that does
    // not exist. Throws EFOpenError naming `shownPath` (the path as the
    // operator gave it) when it cannot be opened, is no ordinary file, or is
    // being replaced by another copy of the program.
    TTableFile(const std::string& target, const std::string& shownPath);

    bool Exists() const { return m_identity.exists; }
    // As it was when opened.
    const TTableIdentity& Identity() const { return m_identity; }
    int Descriptor() const { return m_fd.Get(); }
    // Whether the file has not changed since it was opened.
    bool Unchanged() const { return TTableIdentity::Of(m_fd.Get()) == m_identity; }

    // The whole file, read from its start.
    TByteBuffer Bytes() const;
    // The file from byte `offset` to its end, or to byte `end` when that
    // comes first.
    TByteBuffer BytesFrom(off_t offset, off_t end = TLinesCompared::kEndOfFile) const;
    // Whether the file's lines, by the text-to-lines rule, are `lines`; read
    // from its start a piece at a time, so the file is never held whole.
    bool Holds(const TStringList& lines) const;
    // The same, saying where the file's lines leave `lines` (a NUL byte
    // counts as a difference). A file that is not there holds no lines.
    TLinesCompared Compare(const TStringList& lines) const;
    // The same compared from the end: `compared` (the result of Compare)
    // with the tail that the file has in common with `lines` after the
    // head, read backwards a piece at a time. A NUL byte ends the tail.
    TLinesCompared CompareTail(const TStringList& lines, const TLinesCompared& compared) const;
    // The file's lines, whole, made from `lines` (`compared` being how the
    // file compares with them, its tail known or not): the head and the
    // tail are lines of `lines`, shared for a shared list. After the head,
    // the lines at the same places as in `lines` counted from the start,
    // and before the tail those counted from the end, are taken from
    // `lines` as well where they agree; up to `maxRead` lines of `maxBytes`
    // bytes on each side that differ are read alone, and what is left
    // between the two sides is read whole. So a file with lines changed in
    // place and lines inserted or deleted costs the save what changed, and
    // the lines between the first and the last insertion or deletion. None
    // when the bytes read hold a NUL.
    std::optional<TTheirLines> LinesAround(const TStringList& lines, const TLinesCompared& compared, int maxRead,
                                           std::size_t maxBytes) const;

private:
    std::string m_shownPath;
    TFd m_fd;
    TTableIdentity m_identity;
};

// Whether another process has the file open as `fd` (opened for reading)
// open for writing. Asked by taking a read lease, which the system grants
// only while nobody has the file open for writing; with `keep` a lease
// granted is held until `fd` is closed, and meanwhile a program that opens
// the file for writing waits for it. False also where the system cannot
// tell: a file of another owner, a file system without leases.
bool OpenForWritingElsewhere(int fd, bool keep);
