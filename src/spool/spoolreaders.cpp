#include "spoolreaders.h"

#include "lockedfile.h"
#include "spoolformat.h"
#include "spoolgrid.h"
#include "stringlist.h"
#include "valuelisteditor.h"
#include "waitcursor.h"

#include <QFile>
#include <QString>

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

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

TStringList HeaderItems(std::string_view commaText)
{
    TStringList items;
    items.SetCommaText(commaText);
    return items;
}

} // namespace

void LoadSpoolFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    LoadSpoolFile(LocalPath(path), header, grid, pageRows);
}

bool LoadTextFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    return LoadTextFile(LocalPath(path), header, grid, pageRows);
}

void LoadSpoolFile(const std::string& file, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    header.ClearStrings();
    // Opened unshared: nobody else may read or write the file while we do.
    TLockedFile spool(file, TShare::None);
    TWaitCursor waitCursor;
    try {
        TFileSpoolSource source(spool);
        header.SetStrings(HeaderItems(ReadSpoolHeader(source)));
        TStringList lines;
        lines.ReadText(ReadSpoolTextLength(source), [&source](char* into, std::size_t count) {
            source.ReadExact(into, count);
            return count;
        });
        grid.LoadSpool(std::move(lines), pageRows);
        grid.ShowPage(1);
    } catch (const ESpoolFormatError& e) {
        throw ESpoolFormatError("Il file \"" + file + "\" non è un file di spool valido: " + e.Reason());
    }
}

bool LoadTextFile(const std::string& file, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    TStringList lines;
    lines.LoadFromFile(file);
    if (lines.Count() == 0)
        return true;
    header.SetStrings(HeaderItems(lines[0]));
    lines.Delete(0);
    grid.LoadSpool(std::move(lines), pageRows);
    grid.ShowPage(1);
    return true;
}
