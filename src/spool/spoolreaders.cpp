#include "spoolreaders.h"

#include "bytesource.h"
#include "lockedfile.h"
#include "pagescanner.h"
#include "spooldocument.h"
#include "spoolformat.h"
#include "stringlist.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

class TFileSpoolSource : public TSpoolSource {
public:
    explicit TFileSpoolSource(TLockedFile& file) : m_file(file), m_size(file.Size()) {}
    std::uint64_t Offset() const override { return m_pos; }
    std::uint64_t Remaining() const override { return m_size - m_pos; }
    void ReadExact(void* into, std::size_t count) override
    {
        const std::size_t got = m_file.Read(into, count);
        m_pos += got;
        if (got != count) // the file shrank since we measured it
            throw ESpoolFormatError("il file termina all'offset " + WithThousands(m_pos));
    }

private:
    TLockedFile& m_file;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};

// Why `path` is not a spool, naming the file as the operator knows it: by
// its name, whatever folder it was given with.
ESpoolFormatError NotASpool(const std::string& path, const std::string& reason)
{
    return ESpoolFormatError("Il file \"" + std::filesystem::path(path).filename().string() +
                             "\" non è uno spool valido: " + reason);
}

TStringList HeaderItems(std::string_view commaText)
{
    TStringList items;
    items.SetCommaText(commaText);
    return items;
}

// Finds page 1. When that has read the text to its end (a spool of a few
// hundred kilobytes), the index is completed here too, with no further
// read: every page of a small spool is known as soon as it is open.
void ScanFirstPage(TSpoolDocument& document)
{
    document.ScanFirstPage();
    const TSpoolDocument::TProgress progress = document.Progress();
    if (!progress.complete && progress.bytesScanned == progress.bytesTotal)
        document.IndexNow();
}

} // namespace

TSpoolRead::TSpoolRead(std::shared_ptr<TSpoolDocument> document) : m_document(std::move(document)) {}

TSpoolRead::TSpoolRead(TStringList header, ESpoolFormatError refusal)
    : m_refusedHeader(std::move(header)), m_refusal(std::move(refusal))
{
}

const TStringList& TSpoolRead::Header() const { return m_document ? m_document->Header() : m_refusedHeader; }

const std::shared_ptr<TSpoolDocument>& TSpoolRead::Document() const
{
    if (m_refusal)
        throw *m_refusal;
    return m_document;
}

std::unique_ptr<TLockedFile> OpenSpoolFile(const std::string& path)
{
    return std::make_unique<TLockedFile>(path, TShare::None);
}

TSpoolRead ReadSpoolContainer(std::unique_ptr<TLockedFile> file, TPageRule rule, TSequenceSet sequences)
{
    const std::string path = file->Path();
    auto refused = [&path](const ESpoolFormatError& e) {
        return NotASpool(path, e.Reason());
    };
    TFileSpoolSource container(*file);
    TStringList header;
    try {
        header = HeaderItems(ReadSpoolHeader(container));
    } catch (const ESpoolFormatError& e) {
        throw refused(e);
    }
    std::size_t textLength = 0;
    try {
        textLength = ReadSpoolTextLength(container);
    } catch (const ESpoolFormatError& e) {
        return TSpoolRead(std::move(header), refused(e));
    }
    const std::uint64_t textStart = container.Offset();
    auto source = std::make_unique<TFileByteSource>(std::move(file));
    // The text block was there in full when its length was read; a file
    // that shrinks after that is a file that changed.
    auto document =
        std::make_shared<TSpoolDocument>(std::move(source), std::move(header), textStart, textStart + textLength, rule);
    document->CountSequences(sequences);
    ScanFirstPage(*document);
    return TSpoolRead(std::move(document));
}

std::shared_ptr<TSpoolDocument> ReadSpoolFile(std::unique_ptr<TLockedFile> file, TPageRule rule,
                                              TSequenceSet sequences)
{
    return ReadSpoolContainer(std::move(file), rule, sequences).Document();
}

std::shared_ptr<TSpoolDocument> ReadTextFile(const std::string& path, TPageRule rule, TSequenceSet sequences)
{
    auto file = std::make_unique<TLockedFile>(path, TShare::Readers);
    auto source = std::make_unique<TFileByteSource>(std::move(file));
    const std::uint64_t size = source->Size();

    // No lines at all: an empty file, or one whose text ends at once.
    char first = '\0';
    if (source->ReadAt(0, &first, 1) != 1 || first == '\0')
        return nullptr;

    // The header is the first line: read until its line end, and no
    // further than the header's limit.
    std::string header;
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, 64 * 1024)), '\0');
    std::uint64_t textStart = size;
    for (std::uint64_t pos = 0; pos < size;) {
        const std::size_t got = source->ReadAt(pos, piece.data(), piece.size());
        if (got == 0)
            break;
        const std::size_t stop = FindLineStop(piece.data(), got);
        if (header.size() + stop > kHeaderLimit)
            throw NotASpool(path, HeaderLimitReason() + " (la prima riga non termina entro il limite)");
        header.append(piece.data(), stop);
        if (stop < got) {
            textStart = pos + stop;
            if (piece[stop] != '\0') { // a NUL ends the text: nothing follows
                ++textStart;
                char next = '\0';
                if (piece[stop] == '\r' && source->ReadAt(textStart, &next, 1) == 1 && next == '\n')
                    ++textStart;
            }
            break;
        }
        pos += got;
    }
    auto document = std::make_shared<TSpoolDocument>(std::move(source), HeaderItems(header), textStart,
                                                     std::max(textStart, size), rule);
    document->CountSequences(sequences);
    ScanFirstPage(*document);
    return document;
}

bool IsSpoolContainerName(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (path.rfind('/') != std::string_view::npos && dot < path.rfind('/')))
        return false;
    constexpr std::string_view kSpool = ".SPOOL";
    const std::string_view extension = path.substr(dot);
    return extension.size() == kSpool.size() &&
           std::equal(extension.begin(), extension.end(), kSpool.begin(),
                      [](char c, char upper) { return (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) == upper; });
}

std::shared_ptr<TSpoolDocument> ReadSpool(const std::string& path, TPageRule rule, TSequenceSet sequences)
{
    if (IsSpoolContainerName(path))
        return ReadSpoolFile(OpenSpoolFile(path), rule, sequences);
    return ReadTextFile(path, rule, sequences);
}
