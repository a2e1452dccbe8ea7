#include "spoolreaders.h"

#include "bytesource.h"
#include "lockedfile.h"
#include "pagescanner.h"
#include "spooldocument.h"
#include "spoolformat.h"
#include "stringlist.h"

#include <algorithm>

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
            throw ESpoolFormatError("il file termina all'offset " + std::to_string(m_pos));
    }

private:
    TLockedFile& m_file;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
};

TStringList HeaderItems(std::string_view commaText)
{
    TStringList items;
    items.SetCommaText(commaText);
    return items;
}

} // namespace

std::unique_ptr<TLockedFile> OpenSpoolFile(const std::string& path)
{
    return std::make_unique<TLockedFile>(path, TShare::None);
}

std::shared_ptr<TSpoolDocument> ReadSpoolFile(std::unique_ptr<TLockedFile> file,
                                              const std::function<void(const TStringList&)>& onHeader)
{
    const std::string path = file->Path();
    try {
        TFileSpoolSource container(*file);
        TStringList header = HeaderItems(ReadSpoolHeader(container));
        if (onHeader)
            onHeader(header);
        const std::size_t textLength = ReadSpoolTextLength(container);
        const std::uint64_t textStart = container.Offset();
        auto source = std::make_unique<TFileByteSource>(std::move(file));
        // The text block was there in full when its length was read; a file
        // that shrinks after that is a file that changed.
        auto document =
            std::make_shared<TSpoolDocument>(std::move(source), std::move(header), textStart, textStart + textLength);
        document->ScanFirstPage();
        return document;
    } catch (const ESpoolFormatError& e) {
        throw ESpoolFormatError("Il file \"" + path + "\" non è un file di spool valido: " + e.Reason());
    }
}

std::shared_ptr<TSpoolDocument> ReadTextFile(const std::string& path)
{
    auto file = std::make_unique<TLockedFile>(path, TShare::Readers);
    auto source = std::make_unique<TFileByteSource>(std::move(file));
    const std::uint64_t size = source->Size();

    // No lines at all: an empty file, or one whose text ends at once.
    char first = '\0';
    if (source->ReadAt(0, &first, 1) != 1 || first == '\0')
        return nullptr;

    // The header is the first line: read until its line end.
    std::string header;
    std::string piece(64 * 1024, '\0');
    std::uint64_t textStart = size;
    for (std::uint64_t pos = 0; pos < size;) {
        const std::size_t got = source->ReadAt(pos, piece.data(), piece.size());
        if (got == 0)
            break;
        const std::size_t stop = FindLineStop(piece.data(), got);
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
                                                     std::max(textStart, size));
    document->ScanFirstPage();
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

std::shared_ptr<TSpoolDocument> ReadSpool(const std::string& path)
{
    if (IsSpoolContainerName(path))
        return ReadSpoolFile(OpenSpoolFile(path));
    return ReadTextFile(path);
}
