#include "tablefile.h"

#include "errors.h"
#include "stringlist.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadPiece = std::size_t{256} << 10;

// Reads up to `count` bytes at `offset`, fewer only at the end of the file.
std::size_t ReadAt(int fd, char* into, std::size_t count, off_t offset, const std::string& shownPath)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, std::min<std::size_t>(count - done, 1u << 30),
                                  offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EError("Read error in \"" + shownPath + "\". " + OsErrorText(errno));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Compares a text, arriving piece by piece, with a list of lines by the
// text-to-lines rule. A NUL byte, which would end the text, counts as a
// difference: the caller reads the rest and refuses it then.
class TLineComparer {
public:
    explicit TLineComparer(const TStringList& lines) : m_lines(lines) {}

    // False once the text differs.
    bool Feed(std::string_view piece)
    {
        for (std::size_t i = 0; i < piece.size() && m_same;) {
            const char c = piece[i];
            if (m_afterCR) {
                m_afterCR = false;
                if (c == '\n') {
                    ++i;
                    m_lineStart = m_fed + static_cast<off_t>(i);
                    continue;
                }
            }
            if (c == '\r' || c == '\n') {
                EndLine();
                m_afterCR = c == '\r';
                ++i;
                if (m_same)
                    m_lineStart = m_fed + static_cast<off_t>(i);
                continue;
            }
            // The rest of the line in this piece, compared at once.
            const std::size_t end = std::min(piece.find_first_of(std::string_view("\r\n\0", 3), i), piece.size());
            if (end == i) { // a NUL
                m_same = false;
                break;
            }
            const std::string_view run = piece.substr(i, end - i);
            if (m_line >= m_lines.Count() || m_lines[m_line].substr(m_at).substr(0, run.size()) != run)
                m_same = false;
            m_at += run.size();
            m_open = true;
            i = end;
        }
        m_fed += static_cast<off_t>(piece.size());
        return m_same;
    }

    bool Finish()
    {
        if (m_open) {
            EndLine();
            if (m_same)
                m_lineStart = m_fed; // the last line had no line end
        }
        return m_same && m_line == m_lines.Count();
    }

    // Once the text differs (or Finish said so): the lines before the one
    // that differs, and where that one starts.
    TLinesCompared Result(bool same) const { return {same, m_line, same ? m_fed : m_lineStart}; }

private:
    void EndLine()
    {
        if (m_line >= m_lines.Count() || m_at != m_lines[m_line].size()) {
            m_same = false;
            return;
        }
        ++m_line;
        m_at = 0;
        m_open = false;
    }

    const TStringList& m_lines;
    int m_line = 0;
    std::size_t m_at = 0;    // bytes of the line m_line matched so far
    bool m_open = false;     // some of line m_line has come
    bool m_afterCR = false;
    bool m_same = true;
    off_t m_fed = 0;       // bytes fed before the current piece
    off_t m_lineStart = 0; // where line m_line starts
};

// Compares a text, arriving piece by piece from its end towards its start,
// with a list of lines by the text-to-lines rule: the text's last line with
// the list's line `last`, the one before with the one before, down to the
// list's line `first` at most. Up to `maxRead` lines of the text, of
// `maxBytes` bytes at most, may differ; past that, or at a NUL, the walk
// stops, and keeps the lines up to the last one that agreed. The text's
// first line ends the walk too: what differs there is kept.
class TBackAligner {
public:
    TBackAligner(const TStringList& lines, int first, int last, int maxRead, std::size_t maxBytes)
        : m_lines(lines), m_first(first), m_line(last), m_maxRead(maxRead), m_maxBytes(maxBytes),
          m_going(last >= first && last < lines.Count())
    {
    }

    // `piece`, at byte `at` of the file, comes right before the bytes fed
    // so far. False once the walk stops.
    bool Feed(std::string_view piece, off_t at)
    {
        for (std::size_t i = piece.size(); i > 0 && m_going;) {
            const char c = piece[i - 1];
            if (m_start) {
                // The text's last line end adds no line.
                m_start = false;
                if (c == '\n' || c == '\r') {
                    m_afterLF = c == '\n';
                    --i;
                    continue;
                }
            }
            if (m_afterLF) {
                m_afterLF = false;
                if (c == '\r') { // the CR of a CR LF
                    --i;
                    continue;
                }
            }
            if (c == '\r' || c == '\n') {
                // The line after it starts after it.
                EndLine(at + static_cast<off_t>(i));
                m_afterLF = c == '\n';
                --i;
                continue;
            }
            // The rest of the line in this piece, compared at once.
            const std::size_t stop = piece.find_last_of(std::string_view("\r\n\0", 3), i - 1);
            const std::size_t begin = stop == std::string_view::npos ? 0 : stop + 1;
            if (begin == i) { // a NUL
                m_going = false;
                break;
            }
            const std::string_view run = piece.substr(begin, i - begin);
            const std::string_view line = m_lines[m_line];
            if (!m_differs &&
                (m_at + run.size() > line.size() || line.substr(line.size() - m_at - run.size(), run.size()) != run))
                m_differs = true;
            m_at += run.size();
            i = begin;
        }
        return m_going;
    }

    // Nothing comes before the bytes fed, which start at byte `at`.
    void Finish(off_t at)
    {
        if (!m_going || m_start)
            return;
        EndLine(at);
        if (!m_exceeded)
            Keep(at);
    }

    // The lines kept, and where the first of them starts.
    int Kept() const { return m_kept; }
    off_t KeptOffset() const { return m_keptOffset; }

private:
    // The line being compared starts at `start`.
    void EndLine(off_t start)
    {
        ++m_pending;
        if (!m_differs && m_at == m_lines[m_line].size()) {
            Keep(start);
        } else if (++m_read > m_maxRead || (m_readBytes += m_at) > m_maxBytes) {
            m_exceeded = true;
            m_going = false;
            return;
        }
        m_at = 0;
        m_differs = false;
        m_going = --m_line >= m_first;
    }
    void Keep(off_t start)
    {
        m_kept += m_pending;
        m_pending = 0;
        m_keptOffset = start;
    }

    const TStringList& m_lines;
    const int m_first;
    int m_line; // the line compared now
    const int m_maxRead;
    const std::size_t m_maxBytes;
    bool m_going;
    bool m_start = true;    // nothing fed yet
    bool m_afterLF = false; // the byte after the next one is an LF that ends a line
    bool m_differs = false; // the current line differs
    bool m_exceeded = false;
    std::size_t m_at = 0; // bytes of the current line come so far
    int m_read = 0;       // lines that differ
    std::size_t m_readBytes = 0;
    int m_pending = 0; // lines walked since the last one kept
    int m_kept = 0;
    off_t m_keptOffset = TLinesCompared::kEndOfFile;
};

} // namespace

TTableFile::TTableFile(const std::string& target, const std::string& shownPath) : m_shownPath(shownPath)
{
    // Non-blocking, so that a named pipe in place of the file cannot hang
    // the open; no link is followed here.
    TFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return;
        throw EFOpenError(shownPath, errno);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EFOpenError(shownPath, errno);
    if (S_ISDIR(st.st_mode))
        throw EFOpenError(shownPath, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(shownPath, "Not a regular file");
    if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0)
        throw EFOpenError(shownPath, errno);
    m_identity = TTableIdentity::Of(fd.Get());
    m_fd = TFd(fd.Take());
}

TByteBuffer TTableFile::Bytes() const
{
    TByteBuffer buffer;
    if (!Exists())
        return buffer;
    buffer.Resize(static_cast<std::size_t>(std::max<off_t>(TTableIdentity::Of(m_fd.Get()).size, 0)));
    buffer.Resize(ReadAt(m_fd.Get(), buffer.Data(), buffer.Size(), 0, m_shownPath));
    return buffer;
}

TByteBuffer TTableFile::BytesFrom(off_t offset, off_t end) const
{
    TByteBuffer buffer;
    if (!Exists())
        return buffer;
    const off_t size = std::min(TTableIdentity::Of(m_fd.Get()).size, end);
    buffer.Resize(static_cast<std::size_t>(std::max<off_t>(size - offset, 0)));
    buffer.Resize(ReadAt(m_fd.Get(), buffer.Data(), buffer.Size(), offset, m_shownPath));
    return buffer;
}

bool TTableFile::Holds(const TStringList& lines) const { return Exists() && Compare(lines).same; }

namespace {

// The file's lines from compared.restOffset up to compared.tailOffset (or
// its end), compared with those of `lines` at the same places from line
// compared.head on: the lines that differ, in order, and where they are.
// The walk stops when a NUL comes, or when more than `maxRead` lines or
// `maxBytes` bytes differ; then the lines from the first of the differences
// that follow each other there on are left out (lines inserted or deleted
// move all that follow: where they start, the lines stop agreeing).
struct TInPlaceWalk {
    TStringList read;
    std::vector<int> at;
    int end = 0;         // the line after the last one kept
    off_t endOffset = 0; // where it starts
    bool whole = false;  // all the lines were kept
    bool nul = false;
};

TInPlaceWalk WalkInPlace(int fd, const std::string& shownPath, const TStringList& lines,
                         const TLinesCompared& compared, int maxRead, std::size_t maxBytes)
{
    const int count = static_cast<int>(lines.Count());
    TInPlaceWalk walk;
    std::size_t readBytes = 0;
    int index = compared.head;
    // The lines that differ one after the other up to here: from which
    // line, starting where, after how many differences kept.
    int runIndex = index;
    off_t runOffset = compared.restOffset;
    std::size_t runKept = 0;
    // The current line starts at `lineOffset`; false once too much differs.
    off_t lineOffset = compared.restOffset;
    const auto take = [&](std::string_view line) {
        if (index < count && lines[index] == line) {
            ++index;
            runIndex = index;
            runKept = walk.at.size();
            return true;
        }
        if (runIndex == index)
            runOffset = lineOffset;
        readBytes += line.size();
        if (static_cast<int>(walk.at.size()) >= maxRead || readBytes > maxBytes)
            return false;
        walk.read.Add(line);
        walk.at.push_back(index++);
        return true;
    };
    // Keeps the lines before the run of differences that ends the walk.
    const auto stop = [&](bool nul) {
        walk.nul = nul;
        if (runIndex == index)
            runOffset = lineOffset;
        walk.end = runIndex;
        walk.endOffset = runOffset;
        walk.at.resize(runKept);
        return std::move(walk);
    };
    TByteBuffer piece;
    piece.Resize(kReadPiece);
    std::string partial; // a line that runs over pieces
    bool open = false;   // some of the current line has come
    bool afterCR = false;
    for (off_t offset = compared.restOffset; offset < compared.tailOffset;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(kReadPiece, compared.tailOffset - offset));
        const std::size_t got = ReadAt(fd, piece.Data(), want, offset, shownPath);
        const std::string_view bytes(piece.Data(), got);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t end = std::min(bytes.find_first_of(std::string_view("\r\n\0", 3), i), bytes.size());
            if (end == bytes.size()) {
                partial.append(bytes.substr(lineStart));
                open = open || end > lineStart;
                break;
            }
            const char c = bytes[end];
            if (c == '\0')
                return stop(true);
            if (afterCR && c == '\n' && end == i && end == lineStart && !open) {
                // The LF of a CR LF.
                afterCR = false;
                lineStart = i = end + 1;
                lineOffset = offset + static_cast<off_t>(lineStart);
                continue;
            }
            std::string_view line = bytes.substr(lineStart, end - lineStart);
            if (!partial.empty()) {
                partial.append(line);
                line = partial;
            }
            if (!take(line))
                return stop(false);
            partial.clear();
            open = false;
            afterCR = c == '\r';
            lineStart = i = end + 1;
            lineOffset = offset + static_cast<off_t>(lineStart);
        }
        if (got < want)
            break;
        offset += static_cast<off_t>(got);
    }
    if (open && !take(partial))
        return stop(false);
    walk.end = index;
    walk.whole = true;
    return walk;
}

// `lines` with the lines of `walk` in their places, up to the walk's end.
TStringList Onto(const TStringList& lines, const TInPlaceWalk& walk)
{
    const int count = static_cast<int>(lines.Count());
    TStringList result = lines.Head(std::min(count, walk.end));
    for (std::size_t j = 0; j < walk.at.size(); ++j) {
        if (walk.at[j] < count)
            result.SetStrings(walk.at[j], walk.read[static_cast<TLineIndex>(j)]);
        else
            result.Add(walk.read[static_cast<TLineIndex>(j)]);
    }
    return result;
}

} // namespace

TLinesCompared TTableFile::Compare(const TStringList& lines) const
{
    if (!Exists())
        return {};
    TLineComparer comparer(lines);
    TByteBuffer piece;
    piece.Resize(kReadPiece);
    for (off_t offset = 0;;) {
        const std::size_t got = ReadAt(m_fd.Get(), piece.Data(), kReadPiece, offset, m_shownPath);
        if (!comparer.Feed(std::string_view(piece.Data(), got)))
            return comparer.Result(false);
        if (got < kReadPiece)
            return comparer.Result(comparer.Finish());
        offset += static_cast<off_t>(got);
    }
}

namespace {

// Walks the file from `end` (or its end) back to `floor` with `aligner`, a
// piece at a time; false when the file turned out shorter.
bool WalkBack(int fd, const std::string& shownPath, TBackAligner& aligner, off_t floor, off_t end)
{
    TByteBuffer piece;
    piece.Resize(kReadPiece);
    for (end = std::min(end, TTableIdentity::Of(fd).size);;) {
        if (end <= floor) {
            aligner.Finish(floor);
            return true;
        }
        const off_t start = std::max<off_t>(floor, end - static_cast<off_t>(kReadPiece));
        const auto want = static_cast<std::size_t>(end - start);
        if (ReadAt(fd, piece.Data(), want, start, shownPath) < want)
            return false;
        if (!aligner.Feed(std::string_view(piece.Data(), want), start))
            return true;
        end = start;
    }
}

} // namespace

TLinesCompared TTableFile::CompareTail(const TStringList& lines, const TLinesCompared& compared) const
{
    TLinesCompared result = compared;
    result.tail = 0;
    result.tailOffset = TLinesCompared::kEndOfFile;
    if (!Exists() || compared.same)
        return result;
    TBackAligner aligner(lines, compared.head, static_cast<int>(lines.Count()) - 1, 0, 0);
    // A file that shrank meanwhile has no tail: its change shows later.
    if (!WalkBack(m_fd.Get(), m_shownPath, aligner, compared.restOffset, TLinesCompared::kEndOfFile))
        return result;
    result.tail = aligner.Kept();
    if (result.tail > 0)
        result.tailOffset = aligner.KeptOffset();
    return result;
}

std::optional<TTheirLines> TTableFile::LinesAround(const TStringList& lines, const TLinesCompared& compared,
                                                   int maxRead, std::size_t maxBytes) const
{
    if (!Exists())
        return std::nullopt;
    const int count = static_cast<int>(lines.Count());
    const int beforeTail = count - compared.tail;
    TTheirLines their;
    // Lines that agree with the table at the same places from its start.
    const TInPlaceWalk front = WalkInPlace(m_fd.Get(), m_shownPath, lines, compared, maxRead, maxBytes);
    if (front.whole && !front.nul) {
        their.lines = Onto(lines, front);
        their.after = lines.Mid(beforeTail, compared.tail);
        return their;
    }
    // And from its end, before the common tail.
    TBackAligner aligner(lines, 0, beforeTail - 1, maxRead, maxBytes);
    int back = 0;
    off_t backOffset = compared.tailOffset;
    if (WalkBack(m_fd.Get(), m_shownPath, aligner, front.endOffset, compared.tailOffset) && aligner.Kept() > 0) {
        TLinesCompared behind = compared;
        behind.head = beforeTail - aligner.Kept();
        behind.restOffset = aligner.KeptOffset();
        const TInPlaceWalk walk = WalkInPlace(m_fd.Get(), m_shownPath, lines, behind, maxRead, maxBytes);
        if (walk.whole && !walk.nul && walk.end == beforeTail) {
            back = aligner.Kept();
            backOffset = behind.restOffset;
            their.after = lines.Mid(behind.head, back + compared.tail);
            for (std::size_t j = 0; j < walk.at.size(); ++j)
                their.after.SetStrings(walk.at[j] - behind.head, walk.read[static_cast<TLineIndex>(j)]);
        }
    }
    if (back == 0)
        their.after = lines.Mid(beforeTail, compared.tail);
    // What is between is read whole, taken as the list's own buffer before
    // the lines changed in place are set.
    TByteBuffer middle = BytesFrom(front.endOffset, backOffset);
    if (middle.Size() > 0 && std::memchr(middle.Data(), '\0', middle.Size()) != nullptr)
        return std::nullopt;
    their.lines = lines.Head(std::min(count, front.end));
    their.lines.AppendText(std::move(middle));
    for (std::size_t j = 0; j < front.at.size(); ++j)
        their.lines.SetStrings(front.at[j], front.read[static_cast<TLineIndex>(j)]);
    return their;
}

bool OpenForWritingElsewhere(int fd, bool keep)
{
    // A program that opens the file while the lease is held makes the
    // system signal the holder; that signal is one whose default is to be
    // ignored, since nothing here waits for it (the lease is given back
    // at once, or when the descriptor closes right after a rename).
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN;
    if (!keep)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
}
