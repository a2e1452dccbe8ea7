#include "coveragecount.h"

#include "bytesource.h"
#include "errors.h"
#include "inventoryscan.h"
#include "readfailure.h"
#include "spooldocument.h"
#include "spoolreaders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <memory>
#include <vector>

namespace {

// The bytes of a source read forward from one offset, a piece at a time.
class TForwardReader {
public:
    TForwardReader(const TSpoolDocument& document, std::uint64_t from)
        : m_document(document), m_limit(document.TextLimit()), m_pos(from), m_end(from)
    {
    }
    std::uint64_t Position() const { return m_pos; }
    // The next byte, or -1 where the text ends (its limit or a NUL).
    int Peek()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        const auto b = static_cast<unsigned char>(m_buffer[m_pos - m_start]);
        return b == 0 ? -1 : b;
    }
    void Skip() { ++m_pos; }

private:
    bool Fill()
    {
        if (m_pos >= m_limit)
            return false;
        // Most pages are a few KB: the first read is small, and they grow for a long page.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(m_piece, m_limit - m_pos));
        m_piece = std::min(m_piece * 4, kPiece);
        if (m_buffer.size() < want)
            m_buffer.resize(want);
        const std::size_t got = m_document.Source().ReadAt(m_pos, m_buffer.data(), want);
        if (got < want)
            throw ESpoolChanged(m_document.Path());
        m_start = m_pos;
        m_end = m_pos + got;
        return true;
    }

    static constexpr std::size_t kPiece = 256 * 1024;
    std::size_t m_piece = 16 * 1024;
    const TSpoolDocument& m_document;
    std::uint64_t m_limit;
    std::uint64_t m_pos;
    std::uint64_t m_start = 0;
    std::uint64_t m_end;
    std::vector<char> m_buffer;
};

constexpr int kHeldAttempts = 20;
constexpr std::chrono::milliseconds kHeldPause{10};

bool EndsLine(int b) { return b == '\r' || b == '\n'; }

// Up to kContext bytes of the line after the byte at `offset`; a form feed
// that ends the line is not shown, so it is not among them.
std::string After(const TSpoolDocument& document, std::uint64_t offset)
{
    char bytes[TFirstOccurrence::kContext + 1];
    const std::uint64_t from = offset + 1;
    const std::uint64_t limit = document.TextLimit();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, limit > from ? limit - from : 0));
    const std::size_t got = want ? document.Source().ReadAt(from, bytes, want) : 0;
    if (got < want)
        throw ESpoolChanged(document.Path());
    std::size_t n = 0;
    while (n < got && bytes[n] != 0 && !EndsLine(static_cast<unsigned char>(bytes[n])))
        ++n;
    // A form feed before the line's end (or the text's) ends its page.
    if (n && bytes[n - 1] == '\f' && (n < got || got < sizeof bytes))
        --n;
    return std::string(bytes, std::min(n, TFirstOccurrence::kContext));
}

// Finds the line, column and context of every first occurrence, reading
// each page that holds one from its start up to the last of them.
void Locate(const TSpoolDocument& document, const TByteInventory& inventory, TSpoolCoverage& coverage,
            const std::function<bool()>& cancelled)
{
    std::vector<unsigned char> bytes;
    for (int b = 0; b < 256; ++b)
        if (inventory.count[b] && inventory.firstPage[b])
            bytes.push_back(static_cast<unsigned char>(b));
    coverage.first.Reserve(bytes.size());
    std::sort(bytes.begin(), bytes.end(), [&](unsigned char a, unsigned char b) {
        return inventory.firstOffset[a] < inventory.firstOffset[b];
    });
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (cancelled && cancelled())
            return;
        const std::uint64_t pageStart = inventory.firstPageStart[bytes[i]];
        // A page after the first starts after the form feed that ended the
        // page before: right after it, where its line end comes first, or
        // after that line end.
        const bool afterFormFeed = pageStart > document.TextStart();
        TForwardReader reader(document, afterFormFeed ? pageStart - 1 : pageStart);
        if (afterFormFeed && reader.Peek() == '\f') {
            reader.Skip();
            const int b = reader.Peek();
            if (b == '\r') {
                reader.Skip();
                if (reader.Peek() == '\n')
                    reader.Skip();
            } else if (b == '\n') {
                reader.Skip();
            }
        } else if (afterFormFeed) {
            reader.Skip();
        }
        std::uint64_t line = 1;
        std::uint64_t lineStart = reader.Position();
        std::string recent; // the line's last bytes read
        for (; i < bytes.size() && inventory.firstPageStart[bytes[i]] == pageStart; ++i) {
            const unsigned char byte = bytes[i];
            const std::uint64_t offset = inventory.firstOffset[byte];
            while (reader.Position() < offset) {
                const int b = reader.Peek();
                if (b < 0)
                    throw ESpoolChanged(document.Path());
                reader.Skip();
                if (b == '\r' && reader.Peek() == '\n')
                    reader.Skip();
                if (EndsLine(b)) {
                    ++line;
                    lineStart = reader.Position();
                    recent.clear();
                } else {
                    recent += static_cast<char>(b);
                    if (recent.size() > 4 * TFirstOccurrence::kContext)
                        recent.erase(0, recent.size() - TFirstOccurrence::kContext);
                }
            }
            if (reader.Peek() != byte)
                throw ESpoolChanged(document.Path()); // not the byte the count saw
            TFirstOccurrence& first = coverage.first.Set(byte);
            first.page = inventory.firstPage[byte];
            first.line = line;
            first.column = offset - lineStart + 1;
            if (byte < 0x20 || byte > 0x7E) {
                first.before = recent.substr(recent.size() - std::min(recent.size(), TFirstOccurrence::kContext));
                first.after = After(document, offset);
            }
        }
    }
}

// The spool read as ReadSpool does; a ".spool" that another copy of
// spooltab holds for a moment (the window opening it) is tried again for a
// while before it counts as in use.
std::shared_ptr<TSpoolDocument> ReadHeld(const std::string& path, const std::function<bool()>& cancelled)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return ReadSpool(path);
        } catch (const EFOpenError& e) {
            if (e.OsError() != EWOULDBLOCK || attempt == kHeldAttempts || (cancelled && cancelled()))
                throw;
        }
        std::this_thread::sleep_for(kHeldPause);
    }
}

} // namespace

TSpoolCoverage CountCoverage(const std::string& path, const std::function<bool()>& cancelled)
{
    TSpoolCoverage coverage;
    try {
        const std::shared_ptr<TSpoolDocument> document = ReadHeld(path, cancelled);
        if (!document) {
            // A ".txt" without lines: no text.
            if (const auto identity = IdentityOfPath(path))
                coverage.identity = *identity;
            return coverage;
        }
        // As the window does once a reader returns: the file stays open, and
        // other copies of spooltab (the window among them) may open it.
        document->Unlock();
        if (const auto identity = document->Source().Identity())
            coverage.identity = *identity;
        const TSpoolDocument::TProgress progress = document->Progress();
        if (progress.changed)
            throw ESpoolChanged(path);
        // Reading the file counted page 1: when that was the whole text, the count is done.
        const TByteInventory inventory = progress.complete ? document->Inventory() : ScanInventory(*document);
        if (cancelled && cancelled())
            return coverage;
        coverage.count = inventory.count;
        Locate(*document, inventory, coverage, cancelled);
        document->Source().CheckUnchanged();
    } catch (const std::exception& e) {
        const TFileIdentity identity = coverage.identity;
        coverage = TSpoolCoverage();
        coverage.identity = identity;
        coverage.error = ReadFailureMessage(e);
        if (coverage.error.empty())
            coverage.error = "errore di lettura";
    }
    return coverage;
}
