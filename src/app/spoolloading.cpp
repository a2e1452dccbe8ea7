#include "spoolloading.h"

#include "bytesource.h"
#include "lockedfile.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "spoolreaders.h"
#include "stringlist.h"
#include "valuelisteditor.h"
#include "waitcursor.h"

#include <QFile>
#include <QString>

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Whatever ends the reader, the file is no longer held: another copy of
// spooltab may open it once the reader has returned. The document keeps it
// open, so a file replaced by a rename goes on showing what was read.
struct TUnlockOnExit {
    TSpoolDocument* document = nullptr;
    ~TUnlockOnExit()
    {
        if (document)
            const_cast<TByteSource&>(document->Source()).Unlock();
    }
};

} // namespace

void LoadSpoolFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    LoadSpoolFile(LocalPath(path), header, grid, pageRows);
}

bool LoadTextFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    return LoadTextFile(LocalPath(path), header, grid, pageRows);
}

void LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    header.ClearStrings();
    auto file = OpenSpoolFile(path);
    TWaitCursor waitCursor;
    const auto document =
        ReadSpoolFile(std::move(file), [&header](const TStringList& items) { header.SetStrings(items); });
    TUnlockOnExit unlock{document.get()};
    grid.LoadSpool(document, pageRows);
    grid.ShowPage(1);
}

bool LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    const auto document = ReadTextFile(path);
    if (!document)
        return true;
    TUnlockOnExit unlock{document.get()};
    header.SetStrings(document->Header());
    grid.LoadSpool(document, pageRows);
    grid.ShowPage(1);
    return true;
}
