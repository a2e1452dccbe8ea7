/*
 * Runs the export and the import of the conversion table and turns their failures into a message
 * and an exit status. Both start from a snapshot of the table: export formats it for `out`, import
 * plans its additions against it, then either prints them or saves them. Errors travel as
 * exceptions up to RunTableCommand, so text already sent to a sink before a failure stays sent.
 */
#include "tablecommands.h"

#include "argumentbytes.h"
#include "codepage.h"
#include "commandline.h"
#include "commandtable.h"
#include "conversiontable.h"
#include "cp1252.h"
#include "errors.h"
#include "errortext.h"
#include "lockedfile.h"
#include "readfailure.h"
#include "tableentries.h"
#include "tableexport.h"
#include "tableimport.h"

#include <new>

namespace {

// For messages only: bytes that are not UTF-8 are lost here, so files must be opened with the
// original path.
QString ShownPath(const std::string& path) { return ShownArgument(ArgumentText(path)); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void Export(const TCommandLine& command, const std::string& tablePath, const TOutputSink& out, const TOutputSink& err)
{
    const TTableEntries entries(ReadCommandTableSnapshot(tablePath).lines);
    const TTableExport exported = ExportTable(entries, *TableFormatByName(command.TableFormat().toStdString()));
    out(exported.bytes);
    // Entries left out are only reported: the export still counts as done and the exit status
    // stays 0.
    for (const unsigned char key : exported.leftOut) {
        err(Utf8(QStringLiteral("0x%1 «%2»: la sostituzione «%3» non è un solo carattere, non esportata.\n")
                     .arg(QString::number(key, 16).toUpper().rightJustified(2, u'0'),
                          QString(TCodePage::Windows1252().Named(key)), Cp1252ToString(entries.Replacement(key)))));
    }
}

void Import(const TCommandLine& command, const std::string& tablePath, const TOutputSink& out,
            const TOutputSink& err)
{
    // This one snapshot serves twice: the plan is made against it, and the save receives it again
    // as the state the additions started from.
    const TTableSnapshot loaded = ReadCommandTableSnapshot(tablePath);
    const std::string filePath = command.ImportFilePath();
    const TByteBuffer bytes = ReadWholeFile(filePath);
    // A view into `bytes`, which must stay alive while the text is guessed at and parsed.
    const std::string_view text(bytes.Data(), bytes.Size());
    std::optional<TTableFormat> format = TableFormatByName(command.TableFormat().toStdString());
    // The content is guessed at only when the command gives no known format name; a named format
    // is used even if the text looks like another.
    if (!format)
        format = GuessTableFormat(text);
    if (!format)
        throw EError(Utf8(QStringLiteral("Il file \"%1\" non sembra una tabella tbl, un file di mappatura o una "
                                         "tabella JSON: indicarne la forma con --format")
                              .arg(ShownPath(filePath))));
    TImportedTable imported;
    try {
        imported = ReadTableFile(text, *format);
    } catch (const EError& e) {
        // Thrown again with the path, so that the operator learns which file the reader's
        // complaint is about.
        throw EError(Utf8(QStringLiteral("Impossibile leggere il file \"%1\": %2")
                              .arg(ShownPath(filePath), QString::fromUtf8(e.what()))));
    }
    const TImportPlan plan = PlanImport(loaded.lines, imported);
    // Told in pieces: a file may refuse every one of its lines.
    std::string told;
    ForEachImportMessage(plan, [&](const std::string& message) {
        told += message + '\n';
        // Tested after appending, so a piece may exceed 65536 bytes by part of a message, but
        // memory stays bounded without a call of `err` for each message.
        if (told.size() >= 1 << 16) {
            err(told);
            told.clear();
        }
        return true;
    });
    err(told);
    // Only 1 takes the singular: "1 voce aggiunta", but "0 voci aggiunte".
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    const std::string also = " (" + count(static_cast<std::size_t>(plan.alreadyThere), "già presente", "già presenti") +
                             ", " + count(plan.conflicts.size(), "in conflitto", "in conflitto") + ", " +
                             count(plan.refusals.size(), "riga rifiutata", "righe rifiutate") + ")";
    // A dry run returns before anything is saved. Only table lines go to `out`; the counts go to
    // `err`, so the output can be redirected as it is.
    if (command.DryRun()) {
        std::string lines;
        for (const std::string& line : plan.appended)
            lines += line + "\r\n";
        out(lines);
        err(count(plan.appended.size(), "voce da aggiungere", "voci da aggiungere") + also +
            "; --dry-run: la tabella non è stata scritta.\n");
        return;
    }
    // With nothing to add the save is skipped altogether, and the closing message reports 0
    // entries.
    if (!plan.appended.empty()) {
        TStringList mine = loaded.lines;
        // Parallel to `mine`: for each line its index in the snapshot, or -1 for a new one. Three
        // loaded lines and two additions give 0, 1, 2, -1, -1, so both lists must grow together.
        std::vector<int> origins;
        for (int i = 0; i < loaded.lines.Count(); ++i)
            origins.push_back(i);
        for (const std::string& line : plan.appended) {
            mine.Add(line);
            origins.push_back(-1);
        }
        // Nobody can answer here: a question of the merge (the file lost
        // entries meanwhile) leaves the table as it is.
        TSaveQuestions questions;
        questions.conflict = [](const TTableConflict&) { return TConflictChoice::Cancel; };
        questions.deletions = [](const TTableDeletions&) { return TConflictChoice::Cancel; };
        // A save that was cancelled becomes an error, so the exit status is 1 and the success
        // message below is not reached.
        if (!SaveConversionTable(tablePath, loaded, mine, origins, questions))
            throw EError(Utf8(QStringLiteral("La tabella \"%1\" ha perso delle voci mentre si importava il file: "
                                             "non è stata scritta. Riprovare")
                                  .arg(ShownPath(tablePath))));
    }
    err(count(plan.appended.size(), "voce aggiunta", "voci aggiunte") + " alla tabella \"" +
        Utf8(ShownPath(tablePath)) + "\"" + also + ".\n");
}

} // namespace

int RunTableCommand(const TCommandLine& command, const std::string& defaultTable, const TOutputSink& out,
                    const TOutputSink& err)
{
    QString message;
    try {
        const std::string tablePath = command.Table().isEmpty() ? defaultTable : command.TablePath();
        // Any action but ExportTable runs as an import, so callers must pass only the two table
        // commands.
        if (command.Action() == TCommandLine::TAction::ExportTable)
            Export(command, tablePath, out, err);
        else
            Import(command, tablePath, out, err);
        return 0;
    } catch (const std::bad_alloc&) {
        // This handler has to precede the one for std::exception, from which bad_alloc derives.
        message = QStringLiteral("Out of memory");
    } catch (const EFOpenError& e) {
        message = QStringLiteral("Impossibile aprire il file \"%1\": %2")
                      .arg(ShownPath(e.Path()), QString::fromStdString(OpenFailureReason(e)));
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    err(Utf8(ErrorBoxText(message)) + '\n');
    return 1;
}
