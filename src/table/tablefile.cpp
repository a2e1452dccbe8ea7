#include "tablefile.h"

#include "errors.h"
#include "stringlist.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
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
// with the last lines of a list, by the text-to-lines rule, down to the
// list's line `head` at most. A NUL byte counts as a difference.
class TTailComparer {
public:
    TTailComparer(const TStringList& lines, int head)
        : m_lines(lines), m_head(head), m_line(lines.Count() - 1), m_going(m_line >= head)
    {
    }

    // `piece`, at byte `at` of the file, comes right before the bytes fed
    // so far. False once the text differs or the tail has reached the head.
    bool Feed(std::string_view piece, off_t at)
    {
        for (std::size_t i = piece.size(); i > 0 && m_going;) {
            const char c = piece[i - 1];
            if (m_first) {
                // The text's last line end adds no line.
                m_first = false;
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
            if (m_at + run.size() > line.size() || line.substr(line.size() - m_at - run.size(), run.size()) != run) {
                m_going = false;
                break;
            }
            m_at += run.size();
            i = begin;
        }
        return m_going;
    }

    // Nothing comes before the bytes fed, which start at byte `at`.
    void Finish(off_t at)
    {
        if (m_going && !m_first)
            EndLine(at);
    }

    int Tail() const { return m_tail; }
    off_t TailOffset() const { return m_tailOffset; }

private:
    // The line being compared starts at `start`.
    void EndLine(off_t start)
    {
        if (m_at != m_lines[m_line].size()) {
            m_going = false;
            return;
        }
        ++m_tail;
        m_tailOffset = start;
        m_at = 0;
        m_going = --m_line >= m_head;
    }

    const TStringList& m_lines;
    const int m_head;
    int m_line;           // the line compared now
    bool m_going;         // the text is the same so far
    bool m_first = true;  // nothing fed yet
    bool m_afterLF = false; // the byte after the next one is an LF that ends a line
    std::size_t m_at = 0; // bytes of the end of line m_line matched so far
    int m_tail = 0;
    off_t m_tailOffset = TLinesCompared::kEndOfFile;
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

std::optional<TStringList> TTableFile::LinesOnto(const TStringList& lines, const TLinesCompared& compared,
                                                 int maxRead, std::size_t maxBytes) const
{
    if (!Exists())
        return std::nullopt;
    const int count = static_cast<int>(lines.Count());
    // The lines that differ, in order, and where they are.
    TStringList read;
    std::vector<int> at;
    std::size_t readBytes = 0;
    int index = compared.head;
    // False once too much differs.
    const auto take = [&](std::string_view line) {
        if (index < count && lines[index] == line) {
            ++index;
            return true;
        }
        readBytes += line.size();
        if (static_cast<int>(at.size()) >= maxRead || readBytes > maxBytes)
            return false;
        read.Add(line);
        at.push_back(index++);
        return true;
    };
    TByteBuffer piece;
    piece.Resize(kReadPiece);
    std::string partial; // a line that runs over pieces
    bool open = false;   // some of the current line has come
    bool afterCR = false;
    for (off_t offset = compared.restOffset; offset < compared.tailOffset;) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(kReadPiece, compared.tailOffset - offset));
        const std::size_t got = ReadAt(m_fd.Get(), piece.Data(), want, offset, m_shownPath);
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
                return std::nullopt; // refused by the caller
            if (afterCR && c == '\n' && end == i && end == lineStart && !open) {
                // The LF of a CR LF.
                afterCR = false;
                lineStart = i = end + 1;
                continue;
            }
            std::string_view line = bytes.substr(lineStart, end - lineStart);
            if (!partial.empty()) {
                partial.append(line);
                line = partial;
            }
            if (!take(line))
                return std::nullopt;
            partial.clear();
            open = false;
            afterCR = c == '\r';
            lineStart = i = end + 1;
        }
        if (got < want)
            break;
        offset += static_cast<off_t>(got);
    }
    if (open && !take(partial))
        return std::nullopt;
    const int fileLines = index;
    TStringList result = lines.Head(std::min(count, fileLines));
    for (std::size_t j = 0; j < at.size(); ++j) {
        if (at[j] < count)
            result.SetStrings(at[j], read[static_cast<TLineIndex>(j)]);
        else
            result.Add(read[static_cast<TLineIndex>(j)]);
    }
    return result;
}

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

TLinesCompared TTableFile::CompareTail(const TStringList& lines, const TLinesCompared& compared) const
{
    TLinesCompared result = compared;
    result.tail = 0;
    result.tailOffset = TLinesCompared::kEndOfFile;
    if (!Exists() || compared.same)
        return result;
    TTailComparer comparer(lines, compared.head);
    TByteBuffer piece;
    piece.Resize(kReadPiece);
    for (off_t end = TTableIdentity::Of(m_fd.Get()).size;;) {
        if (end <= compared.restOffset) {
            comparer.Finish(compared.restOffset);
            break;
        }
        const off_t start = std::max<off_t>(compared.restOffset, end - static_cast<off_t>(kReadPiece));
        const auto want = static_cast<std::size_t>(end - start);
        // A file that shrank meanwhile has no tail: its change shows later.
        if (ReadAt(m_fd.Get(), piece.Data(), want, start, m_shownPath) < want)
            return result;
        if (!comparer.Feed(std::string_view(piece.Data(), want), start))
            break;
        end = start;
    }
    result.tail = comparer.Tail();
    if (result.tail > 0)
        result.tailOffset = comparer.TailOffset();
    return result;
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
