// The file readers themselves: the input is written to a file and read as
// the program reads it, as a ".spool" container (fuzz_spoolreader) or as a
// ".txt" spool (fuzz_textreader): header, page index, every page's rows,
// compared with the text-to-lines rule read byte by byte, under the default
// page rule and one other that the input chooses, read with the control
// sequences the input chooses too (a NUL inside one is a byte of the text,
// which ends at the first NUL outside them). The index is
// scanned here, not on a worker, so that an input costs what it holds. A
// refused container gives ESpoolFormatError and nothing else, its header
// items when only the text block is refused; no file is left open.

#include "errors.h"
#include "fuzzcheck.h"
#include "inventoryscan.h"
#include "lockedfile.h"
#include "pagerecord.h"
#include "pagescanner.h"
#include "referencelines.h"
#include "referencepages.h"
#include "spool/sequencespans.h"
#include "spooldocument.h"
#include "spoolformat.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "stringlist.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

std::string TempPath()
{
    static const std::string path = [] {
        std::string name = ScratchTemplate("fuzz_" FUZZ_READER);
        const int fd = ::mkstemp(name.data());
        if (fd >= 0)
            ::close(fd);
        return name;
    }();
    return path;
}

// Besides the default, each input is read by one of the other page rules,
// which its bytes choose: every rule is fuzzed at half the cost of all four.
TPageRule OtherRule(std::string_view bytes)
{
    const std::size_t pick = std::hash<std::string_view>{}(bytes) % 3;
    return TPageRule(TPageRule::All()[1 + pick]);
}

// The control sequences that the other rule's reading follows, which the
// input's bytes choose as well.
TSequenceSet OtherSequences(std::string_view bytes)
{
    const std::size_t pick = std::hash<std::string_view>{}(bytes) / 3 % 3;
    return pick == 0 ? TSequenceSet::None : pick == 1 ? TSequenceSet::Pcl : TSequenceSet::Escp;
}

// Where `text` ends when read with `set`: its first NUL, or the first
// outside those sequences.
std::size_t TextEndOf(std::string_view text, TSequenceSet set)
{
    return set == TSequenceSet::None ? std::min(text.find('\0'), text.size()) : SequenceTextEnd(set, text);
}

int OpenFiles()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

bool SameRecord(const TPageRecord& a, const TPageRecord& b)
{
    return a.number == b.number && a.offset == b.offset && a.endOffset == b.endOffset &&
           a.linesBefore == b.linesBefore && a.lineCount == b.lineCount && a.longest == b.longest &&
           a.endsWithFormFeed == b.endsWithFormFeed;
}

// Every page in order, walked from page 1 by one scan of `text` (which
// starts where page 1 does) by `rule`: asking each page by number would
// scan again from the index's nearest record for every page, quadratic in
// many tiny pages.
std::vector<TPageRecord> WalkPages(const TPageRecord& first, std::string_view text, TPageRule rule,
                                   std::size_t end)
{
    std::vector<TPageRecord> pages{first};
    TPageScanner scanner(first, [&pages](const TPageRecord& page) { pages.push_back(page); }, rule);
    const std::uint64_t start = first.offset;
    // The NULs before the text's end, which the reference found, are bytes of it.
    scanner.SetTextThrough(start + end);
    const std::uint64_t from = std::min<std::uint64_t>(first.endOffset - start, text.size());
    scanner.Feed(text.data() + from, text.size() - from, start + from);
    scanner.Finish(start + text.size());
    return pages;
}

// The pages' rows as the document gives them, against the reference pages
// of its rule (by default a page ends at a line whose last byte is a form
// feed, which no row shows).
void CheckPages(TSpoolDocument& document, std::string_view text)
{
    document.IndexNow();
    const std::size_t end = TextEndOf(text, document.Sequences());
    const std::vector<std::string_view> lines = ReferenceLineViews(text, end);
    const TReferencePages reference = ReferencePagesByRule(text, document.PageRule().Kind(), end);
    FUZZ_REQUIRE(document.Progress().textEnd == document.TextStart() + end, "where the text ends");
    const std::optional<TPageRecord> first = document.PageNow(1);
    const std::vector<TPageRecord> pages =
        first ? WalkPages(*first, text, document.PageRule(), end) : std::vector<TPageRecord>{};
    // The walk and the index agree: on page 1, the last page and a few
    // between them, looked up by number as the window does.
    const std::uint64_t n = pages.size();
    for (std::uint64_t k = 0; k < 8 && k < n; ++k) {
        const std::uint64_t number = k == 7 ? n : 1 + k * (n - 1) / 7;
        const std::optional<TPageRecord> found = document.PageNow(number);
        FUZZ_REQUIRE(found && SameRecord(*found, pages[number - 1]), "a page looked up by number is the one walked");
    }
    FUZZ_REQUIRE(!document.PageNow(n + 1), "no page after the last");
    FUZZ_REQUIRE(n == reference.size(), "the reference's pages");
    std::size_t line = 0;
    for (std::uint64_t p = 0; p < n; ++p) {
        const TPageRecord& record = pages[p];
        FUZZ_REQUIRE(record.linesBefore == line, "lines before a page");
        FUZZ_REQUIRE(record.lineCount == reference[p].size(), "the page's lines");
        auto page = document.OpenPage(record);
        for (std::uint64_t r = 0; r < page->RowCount(); ++r, ++line) {
            FUZZ_REQUIRE(line < lines.size(), "no more rows than lines");
            const TReferenceRow& row = reference[p][r];
            const std::string_view expected = row.shown;
            FUZZ_REQUIRE(row.line == lines[line], "the page's line");
            FUZZ_REQUIRE(page->RowText(r) == lines[line], "the whole line");
            FUZZ_REQUIRE(page->Row(r, 0, expected.size() + 8) == expected, "row bytes");
            if (expected.size() > 2)
                FUZZ_REQUIRE(page->Row(r, 1, 1) == expected.substr(1, 1), "a cell in the row");
        }
        FUZZ_REQUIRE(document.HasTextAt(record.endOffset) == (line < lines.size()), "a line follows the page");
    }
    FUZZ_REQUIRE(line == lines.size(), "every line in a page");
    FUZZ_REQUIRE(document.PageCount() == n && document.LineCount() == lines.size(), "counts");
    // Counted alone, without lines, the bytes fall on the same pages.
    const TByteInventory indexed = document.Inventory();
    const TByteInventory alone = ScanInventory(document, document.Sequences());
    FUZZ_REQUIRE(alone.count == indexed.count && alone.firstPage == indexed.firstPage, "the inventory counted alone");
    // Every byte a row shows is counted, on the first page that shows it.
    TByteInventory shown;
    for (std::size_t p = 0; p < reference.size(); ++p) {
        for (const TReferenceRow& row : reference[p]) {
            for (const char c : row.shown) {
                const auto b = static_cast<unsigned char>(c);
                if (shown.count[b]++ == 0)
                    shown.firstPage[b] = p + 1;
            }
        }
    }
    FUZZ_REQUIRE(indexed.count == shown.count && indexed.firstPage == shown.firstPage, "the inventory of the rows");
}

// As a ".spool" container.
void CheckContainer(const std::string& path, std::string_view bytes)
{
    std::optional<TSpoolBlocks> blocks;
    try {
        blocks = ParseSpoolContainer(bytes);
    } catch (const ESpoolFormatError&) {
    }
    // The header block is read before the text block is looked at: its
    // items stand when the text block is refused.
    std::optional<std::string> headerBlock;
    try {
        TMemorySpoolSource source(bytes);
        headerBlock = ReadSpoolHeader(source);
    } catch (const ESpoolFormatError&) {
    }
    try {
        const TSpoolRead read = ReadSpoolContainer(OpenSpoolFile(path));
        FUZZ_REQUIRE(headerBlock.has_value(), "a refused header block is refused by the reader too");
        TStringList header;
        header.SetCommaText(*headerBlock);
        FUZZ_REQUIRE(read.Header().ToVector() == header.ToVector(), "header items");
        try {
            const auto& document = read.Document();
            FUZZ_REQUIRE(blocks.has_value(), "a refused container is refused by the reader too");
            FUZZ_REQUIRE(document->Header().ToVector() == header.ToVector(), "the document's header items");
            CheckPages(*document, blocks->text.View());
        } catch (const ESpoolFormatError&) {
            FUZZ_REQUIRE(!blocks.has_value(), "a good container is read");
        }
    } catch (const ESpoolFormatError&) {
        FUZZ_REQUIRE(!headerBlock.has_value(), "a good header block is read");
    }
    // And by another page rule, the file no longer held by the read above.
    if (blocks)
        CheckPages(*ReadSpoolContainer(OpenSpoolFile(path), OtherRule(bytes), OtherSequences(bytes)).Document(),
                   blocks->text.View());
}

// As a ".txt" spool: the first line is the header.
void CheckTextFile(const std::string& path, std::string_view bytes, TPageRule rule, TSequenceSet sequences)
{
    auto document = ReadTextFile(path, rule, sequences);
    const std::vector<std::string_view> lines = ReferenceLineViews(bytes);
    FUZZ_REQUIRE(!document == lines.empty(), "no document exactly for a file without lines");
    if (document) {
        TStringList header;
        header.SetCommaText(lines[0]);
        FUZZ_REQUIRE(document->Header().ToVector() == header.ToVector(), "header line");
        const std::size_t nul = std::min(bytes.find('\0'), bytes.size());
        std::size_t textStart = lines[0].size();
        if (textStart < nul && bytes[textStart] == '\r')
            ++textStart;
        if (textStart < nul && bytes[textStart] == '\n')
            ++textStart;
        // The rest of the file: where its text ends is for CheckPages to say.
        CheckPages(*document, bytes.substr(std::min(textStart, nul)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = TempPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    } else {
        return 0;
    }
    const int filesBefore = OpenFiles();
    if (std::string_view(FUZZ_READER) == "spoolreader")
        CheckContainer(path, bytes);
    else
    {
        CheckTextFile(path, bytes, TPageRule(), TSequenceSet::None);
        CheckTextFile(path, bytes, OtherRule(bytes), OtherSequences(bytes));
    }
    FUZZ_REQUIRE(OpenFiles() == filesBefore, "no file left open");
    return 0;
}


