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
#include <cstring>
#include <thread>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The bytes of a source read forward from one offset, a piece at a time,
// up to `textEnd`: a NUL before it is a byte of the text (inside a control
// sequence); another ends the text.
class TForwardReader {
public:
    TForwardReader(const TSpoolDocument& document, std::uint64_t from, std::uint64_t nulsBefore)
        : m_document(document), m_limit(document.TextLimit()), m_nulsBefore(nulsBefore), m_pos(from), m_end(from)
    {
    }
    std::uint64_t Position() const { return m_pos; }
    // The next byte, or -1 where the text ends (its limit or a NUL).
    int Peek()
    {
        if (m_pos == m_end && !Fill())
            return -1;
        const auto b = static_cast<unsigned char>(m_buffer[m_pos - m_start]);
        return b == 0 && m_pos >= m_nulsBefore ? -1 : b;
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
    std::uint64_t m_nulsBefore;
    std::uint64_t m_pos;
    std::uint64_t m_start = 0;
    std::uint64_t m_end;
    std::vector<char> m_buffer;
};

constexpr int kHeldAttempts = 20;
constexpr std::chrono::milliseconds kHeldPause{10};

bool EndsLine(int b) { return b == '\r' || b == '\n'; }

// Up to kContext bytes of the line after the byte at `offset`; a form feed
// that ends the line, when the rule hides it, is not among them. A NUL
// before `nulsBefore` is a byte of the line.
std::string After(const TSpoolDocument& document, std::uint64_t offset, TPageRule rule, std::uint64_t nulsBefore)
{
    char bytes[TFirstOccurrence::kContext + 1];
    const std::uint64_t from = offset + 1;
    const std::uint64_t limit = document.TextLimit();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, limit > from ? limit - from : 0));
    const std::size_t got = want ? document.Source().ReadAt(from, bytes, want) : 0;
    if (got < want)
        throw ESpoolChanged(document.Path());
    std::size_t n = 0;
    while (n < got && (bytes[n] != 0 || from + n < nulsBefore) && !EndsLine(static_cast<unsigned char>(bytes[n])))
        ++n;
    // A form feed before the line's end (or the text's) ends its page; the
    // line holds the byte at `offset` too, so it is at least 2 bytes long.
    if (n && bytes[n - 1] == '\f' && (n < got || got < sizeof bytes) && rule.Ends(n + 1, '\f'))
        --n;
    return std::string(bytes, std::min(n, TFirstOccurrence::kContext));
}

// Finds the line, column and context of every first occurrence, reading
// each page that holds one from its start up to the last of them. The NULs
// before `nulsBefore` are bytes of the text.
void Locate(const TSpoolDocument& document, const TByteInventory& inventory, TSpoolCoverage& coverage,
            const std::function<bool()>& cancelled, TPageRule rule, std::uint64_t nulsBefore)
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
        TForwardReader reader(document, afterFormFeed ? pageStart - 1 : pageStart, nulsBefore);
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
        std::uint64_t hidden = 0; // 1 when the line's first byte is a form feed the rule hides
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
                    hidden = 0;
                    recent.clear();
                } else if (reader.Position() == lineStart + 1 && rule.HidesFirst(1, static_cast<char>(b))) {
                    hidden = 1;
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
            first.column = offset - lineStart + 1 - hidden;
            if (byte < 0x20 || byte > 0x7E) {
                first.before = recent.substr(recent.size() - std::min(recent.size(), TFirstOccurrence::kContext));
                first.after = After(document, offset, rule, nulsBefore);
            }
        }
    }
}

// Walks the text from its start, pages and lines as `rule` makes them and
// the control sequences of `set` told apart, until every byte in `wanted`
// has been met outside sequences, where it shows (not a line end, not a
// form feed that breaks a page). For each one met it sets, in `inventory`,
// its first offset, page and page start (the first byte of the page's
// first line) to that occurrence; a wanted byte never met is cleared from
// `wanted`.
class TOutsideFinder : private TSequenceTokenizer::TSink {
public:
    TOutsideFinder(TPageRule rule, TSequenceSet set) : m_rule(rule), m_tokenizer(set) {}

    void Find(const TSpoolDocument& document, std::array<bool, 256>& wanted, TByteInventory& inventory,
              const std::function<bool()>& cancelled)
    {
        m_wanted = &wanted;
        m_inventory = &inventory;
        m_left = static_cast<std::size_t>(std::count(wanted.begin(), wanted.end(), true));
        const std::uint64_t limit = document.TextLimit();
        std::uint64_t pos = document.TextStart();
        m_lineStart = m_pageStart = pos;
        // No larger than the text: a small spool costs a small buffer.
        std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, limit - pos)));
        bool ended = false;
        while (m_left && pos < limit && !ended) {
            if (cancelled && cancelled())
                return;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(limit - pos, kPiece));
            const std::size_t got = document.Source().ReadAt(pos, buffer.data(), want);
            if (got < want)
                throw ESpoolChanged(document.Path());
            m_ranges.clear();
            m_tokenizer.Feed(buffer.data(), got, pos, *this);
            if (m_tokenizer.InSequence())
                m_ranges.push_back({m_tokenizer.Start(), UINT64_MAX});
            // The text ends at the first NUL outside the sequences.
            std::size_t count = got;
            m_range = 0;
            for (const char* at = buffer.data(); (at = static_cast<const char*>(
                                                      std::memchr(at, 0, got - static_cast<std::size_t>(at - buffer.data()))));
                 ++at) {
                if (!Inside(pos + static_cast<std::uint64_t>(at - buffer.data()))) {
                    count = static_cast<std::size_t>(at - buffer.data());
                    ended = true;
                    break;
                }
            }
            m_range = 0;
            for (std::size_t i = 0; i < count && m_left; ++i)
                Step(static_cast<unsigned char>(buffer[i]), pos + i);
            pos += count;
        }
        if (m_pendingFormFeed)
            ResolveFormFeed(true);
        for (int b = 0; b < 256; ++b)
            if (!m_found[b])
                wanted[b] = false;
    }

private:
    struct TRange {
        std::uint64_t start;
        std::uint64_t end;
    };
    struct TMet {
        std::uint64_t offset = 0;
        std::uint64_t page = 0;
        std::uint64_t pageStart = 0;
    };
    static constexpr std::size_t kPiece = 256 * 1024;

    void Ended(const TSequenceTokenizer&, std::uint64_t start, std::uint64_t end) override
    {
        m_ranges.push_back({start, end});
    }

    bool Inside(std::uint64_t pos)
    {
        while (m_range < m_ranges.size() && m_ranges[m_range].end <= pos)
            ++m_range;
        return m_range < m_ranges.size() && m_ranges[m_range].start <= pos;
    }

    // A line begins (its first byte `first`, or empty): its page.
    void LineBegins(std::size_t length, char first)
    {
        if (m_pageEnded || (m_rule.Begins(length, first) && m_pageLines)) {
            ++m_page;
            m_pageStart = m_lineStart;
            m_pageLines = 0;
        }
        m_pageEnded = false;
        ++m_pageLines;
    }

    void Met(unsigned char byte, const TMet& met)
    {
        if (!(*m_wanted)[byte] || m_found[byte])
            return;
        m_found[byte] = true;
        m_inventory->firstOffset[byte] = met.offset;
        m_inventory->firstPage[byte] = met.page;
        m_inventory->firstPageStart[byte] = met.pageStart;
        --m_left;
    }

    // The form feed met last is the last byte of its line (`atLineEnd`) or not.
    void ResolveFormFeed(bool atLineEnd)
    {
        m_pendingFormFeed = false;
        if (!(atLineEnd && m_rule.Ends(m_lineLength, '\f')) && m_formFeedOutside)
            Met('\f', m_formFeed);
    }

    void Step(unsigned char b, std::uint64_t pos)
    {
        if (b == '\n' && m_afterCR) {
            m_afterCR = false;
            m_lineStart = pos + 1;
            return;
        }
        m_afterCR = b == '\r';
        if (b == '\r' || b == '\n') {
            if (m_pendingFormFeed)
                ResolveFormFeed(true);
            if (!m_lineLength)
                LineBegins(0, 0);
            if (m_rule.Ends(m_lineLength, m_lineLast))
                m_pageEnded = true;
            m_lineLength = 0;
            m_lineStart = pos + 1;
            return;
        }
        if (m_pendingFormFeed)
            ResolveFormFeed(false);
        const bool first = m_lineLength == 0;
        if (first)
            LineBegins(1, static_cast<char>(b));
        ++m_lineLength;
        m_lineLast = static_cast<char>(b);
        if (first && m_rule.HidesFirst(1, static_cast<char>(b)))
            return;
        const bool outside = !Inside(pos);
        if (b == '\f' && m_rule.Ends(2, '\f')) {
            // Shown unless it is the last byte of its line.
            m_pendingFormFeed = true;
            m_formFeedOutside = outside;
            m_formFeed = {pos, m_page, m_pageStart};
            return;
        }
        if (outside)
            Met(b, {pos, m_page, m_pageStart});
    }

    TPageRule m_rule;
    TSequenceTokenizer m_tokenizer;
    std::array<bool, 256>* m_wanted = nullptr;
    TByteInventory* m_inventory = nullptr;
    std::array<bool, 256> m_found{};
    std::size_t m_left = 0;
    std::vector<TRange> m_ranges; // the sequences met in the piece, in order
    std::size_t m_range = 0;
    std::uint64_t m_page = 1;
    std::uint64_t m_pageStart = 0;
    std::uint64_t m_pageLines = 0;
    bool m_pageEnded = false;
    std::uint64_t m_lineStart = 0;
    std::uint64_t m_lineLength = 0;
    char m_lineLast = 0;
    bool m_afterCR = false;
    bool m_pendingFormFeed = false;
    bool m_formFeedOutside = false;
    TMet m_formFeed;
};

// The spool read as ReadSpool does; a ".spool" that another copy of
// spooltab holds for a moment (the window opening it) is tried again for a
// while before it counts as in use.
std::shared_ptr<TSpoolDocument> ReadHeld(const std::string& path, const std::function<bool()>& cancelled,
                                         TCoverageReading reading)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return ReadSpool(path, reading.rule, reading.sequences);
        } catch (const EFOpenError& e) {
            if (e.OsError() != EWOULDBLOCK || attempt == kHeldAttempts || (cancelled && cancelled()))
                throw;
        }
        std::this_thread::sleep_for(kHeldPause);
    }
}

} // namespace

TSpoolCoverage CountCoverage(const std::string& path, const std::function<bool()>& cancelled,
                             TCoverageReading reading)
{
    TSpoolCoverage coverage;
    // Taken before the read, so that a file refused is known by the identity
    // of the file refused, not of one put in its place meanwhile.
    const std::optional<TFileIdentity> before = IdentityOfPath(path);
    try {
        const std::shared_ptr<TSpoolDocument> document = ReadHeld(path, cancelled, reading);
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
        TByteInventory inventory =
            progress.complete ? document->Inventory() : ScanInventory(*document, reading.sequences);
        if (cancelled && cancelled())
            return coverage;
        coverage.count = inventory.count;
        if (reading.sequences != TSequenceSet::None) {
            // The first occurrences outside sequences of the bytes that show there.
            std::array<bool, 256> wanted{};
            // (The form feeds inside sequences are counted as the rule hides
            // them, so this holds for them too under every rule.)
            for (int b = 0; b < 256; ++b)
                wanted[b] = inventory.count[b] > inventory.inSequences[b];
            const std::array<bool, 256> counted = wanted;
            TOutsideFinder(reading.rule, reading.sequences).Find(*document, wanted, inventory, cancelled);
            if (cancelled && cancelled())
                return coverage;
            for (int b = 0; b < 256; ++b) {
                // Not met outside sequences after all: every occurrence lies inside.
                coverage.inSequences[b] = counted[b] && !wanted[b] ? inventory.count[b] : inventory.inSequences[b];
            }
        }
        // Under a reading of sequences, the counted text ends where its
        // sequences were scanned to: the NULs before that lie inside them.
        const std::uint64_t nulsBefore =
            reading.sequences == TSequenceSet::None ? 0 : inventory.sequencesScannedTo;
        Locate(*document, inventory, coverage, cancelled, reading.rule, nulsBefore);
        document->Source().CheckUnchanged();
    } catch (const std::exception& e) {
        TFileIdentity identity = coverage.identity;
        // A file the readers refused keeps its identity, so that it is
        // counted again when it changes and not each time it is looked at;
        // one that another program held is no trait of the file, and is
        // counted again whatever its identity.
        const auto* open = dynamic_cast<const EFOpenError*>(&e);
        const bool held = open && open->OsError() == EWOULDBLOCK;
        if (identity == TFileIdentity{} && before && !held)
            identity = *before;
        coverage = TSpoolCoverage();
        coverage.identity = identity;
        coverage.error = ReadFailureMessage(e);
        if (coverage.error.empty())
            coverage.error = "errore di lettura";
    }
    return coverage;
}
