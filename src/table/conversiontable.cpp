#include "conversiontable.h"

#include "appfolder.h"
#include "errors.h"
#include "filesaver.h"
#include "lockedfile.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

TStringList TableLines(TByteBuffer&& bytes, const std::string& path, const char* consequence)
{
    const void* nul = bytes.Size() ? std::memchr(bytes.Data(), '\0', bytes.Size()) : nullptr;
    if (nul) {
        const auto offset = static_cast<const char*>(nul) - bytes.Data();
        throw EError("Il file \"" + path + "\" contiene un byte nullo (0x00) all'offset " + std::to_string(offset) +
                     ": " + consequence);
    }
    TStringList lines;
    lines.AdoptText(std::move(bytes));
    return lines;
}

// The table as the file holds it now; a file that has gone away gives the
// loaded table back, so that the editor's table is written whole.
TStringList CurrentTable(const std::string& target, const TStringList& loaded)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 && errno == ENOENT)
        return loaded;
    return TableLines(ReadWholeFile(target), target,
                      "la tabella non viene salvata, perché le righe che seguono andrebbero perse.");
}

} // namespace

std::string ConversionTablePath() { return (ApplicationFolder() + QStringLiteral("CvTable")).toStdString(); }

TStringList ReadConversionTable(const std::string& path)
{
    return TableLines(ReadWholeFile(path), path,
                      "la tabella non viene aperta, perché salvandola si perderebbero le righe che seguono.");
}

bool SaveConversionTable(const std::string& path, const TStringList& loaded, const TStringList& mine,
                         const std::vector<int>& origins, const TConflictQuestion& ask)
{
    // The file as it was when the operator settled its conflicts, and how.
    std::optional<TStringList> settledFile;
    std::vector<bool> keepMine;
    for (;;) {
        std::vector<TTableConflict> conflicts;
        {
            TFileSaver saver(path);
            const TStringList now = CurrentTable(saver.Target(), loaded);
            const TTableMerge merge(loaded, mine, origins, now);
            if (merge.Conflicts().empty() || (settledFile && *settledFile == now)) {
                saver.Write(merge.Result(keepMine).Text());
                return true;
            }
            settledFile = now;
            conflicts = merge.Conflicts();
        }
        // The operator answers with the lock released, so that another copy
        // of the program can save meanwhile.
        keepMine.clear();
        for (const TTableConflict& conflict : conflicts) {
            const TConflictChoice choice = ask ? ask(conflict) : TConflictChoice::Cancel;
            if (choice == TConflictChoice::Cancel)
                return false;
            keepMine.push_back(choice == TConflictChoice::KeepMine);
        }
    }
}
