/*
 * Moves table entries between the open dialog and files in other forms. Both commands ask for a
 * path, work on the editor's current rows, saved or not, and report through the dialog's note,
 * with a warning box for what could not be carried over. Import only appends rows, through the
 * callbacks in TInterchangeDialog; export only reads them and writes the chosen file. Errors leave
 * as EError, so the caller has to catch them.
 */
#include "tableinterchange.h"

#include "codepage.h"
#include "conversiontable.h"
#include "cp1252.h"
#include "errors.h"
#include "filechoice.h"
#include "filesaver.h"
#include "lockedfile.h"
#include "operatorbox.h"
#include "tableentries.h"
#include "tableexport.h"
#include "tableimport.h"
#include "valuelisteditor.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A box names this many messages, then how many more there are.
constexpr int kNamedInBox = 15;

// Paths go to the system calls as bytes in the platform's file name encoding, not as UTF-16.
std::string FileBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

void Warn(const TInterchangeDialog& dialog, const QString& caption, const QString& text)
{
    TOperatorBox box;
    box.icon = TBoxIcon::Warning;
    box.caption = caption;
    box.text = text;
    // The single button has index 0, so both Enter and Escape lead to it.
    box.buttons = {{TBoxRole::Ok, {}}};
    box.defaultButton = 0;
    box.escapeButton = 0;
    box.owner = dialog.owner;
    AskOperator(box);
}

// The messages one a line, the first kNamedInBox of the `all` there are.
QString Listed(const std::vector<QString>& messages, std::size_t all)
{
    // `messages` may hold fewer than `all`, since a caller can stop collecting at the limit: for
    // 20 in all, 15 are listed and the last line says "… e altre 5."
    QStringList lines;
    for (std::size_t i = 0; i < messages.size() && i < std::size_t(kNamedInBox); ++i)
        lines << messages[i];
    if (all > std::size_t(kNamedInBox))
        lines << QStringLiteral("… e altre %1.").arg(all - kNamedInBox);
    return lines.join(u'\n');
}

// Whether the two paths lead to one file (links followed).
bool SameFile(const std::string& a, const std::string& b)
{
    // Device and inode are compared rather than the path text, so a link or another spelling of
    // the path still matches. If either file can't be examined the answer is false, which lets an
    // export create a new file.
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The forms in the order of the export's filters.
constexpr TTableFormat kExportForms[] = {TTableFormat::Tbl, TTableFormat::Mapping, TTableFormat::Json};

} // namespace

void ImportIntoDialog(const TInterchangeDialog& dialog)
{
    TFileChoice choice;
    choice.mode = TFileChoiceMode::Open;
    choice.caption = QStringLiteral("Importa nella tabella");
    choice.filters = {QStringLiteral("Tabelle (*.tbl *.txt *.map *.json)"), QStringLiteral("Tutti i file (*)")};
    choice.owner = dialog.owner;
    const TFileChosen chosen = ChooseFile(choice);
    if (chosen.path.isEmpty())
        return;
    const QString name = QFileInfo(chosen.path).fileName();
    const TByteBuffer bytes = ReadWholeFile(FileBytes(chosen.path));
    const std::string_view text(bytes.Data(), bytes.Size());
    // The form comes from the bytes alone; neither the file's extension nor the filter chosen
    // plays a part.
    const std::optional<TTableFormat> format = GuessTableFormat(text);
    if (!format)
        throw EError(QStringLiteral("Il file \"%1\" non sembra una tabella tbl, un file di mappatura o una tabella JSON")
                         .arg(chosen.path)
                         .toStdString());
    TImportedTable imported;
    try {
        imported = ReadTableFile(text, *format);
    } catch (const EError& e) {
        // Raised again with the path in front, because the parser is given only the text and can't
        // name the file.
        throw EError(QStringLiteral("Impossibile leggere il file \"%1\": %2").arg(chosen.path, QString::fromUtf8(e.what())).toStdString());
    }
    TValueListEditor& editor = *dialog.editor;
    const TImportPlan plan = PlanImport(editor.Strings(), imported);
    // Taken before the appends, the row count is the index of the first new row: with 40 rows
    // present, the new ones start at 40.
    const int first = editor.Strings().Count();
    for (const std::string& line : plan.appended)
        dialog.appendEntry(line);
    if (!plan.appended.empty())
        dialog.openEntry(first);
    dialog.setNote(plan.appended.empty()
                       ? QStringLiteral("Nessuna voce nuova da %1").arg(name)
                       : QStringLiteral("%1 da %2: da rivedere, «Salva» le scrive")
                             .arg(plan.appended.size() == 1 ? QStringLiteral("1 voce nuova")
                                                            : QStringLiteral("%1 voci nuove").arg(plan.appended.size()),
                                  name));
    // The first messages, and how many there are.
    std::vector<QString> messages;
    // Returns false once 15 messages are held, so their number can't serve as the total; that is
    // summed from the plan's two lists below.
    ForEachImportMessage(plan, [&messages](const std::string& message) {
        messages.push_back(QString::fromStdString(message));
        return messages.size() < std::size_t(kNamedInBox);
    });
    const std::size_t all = plan.refusals.size() + plan.conflicts.size();
    if (!messages.empty())
        Warn(dialog, QStringLiteral("Importa"),
             QStringLiteral("Da %1 non si aggiunge tutto: una chiave già in tabella tiene la sua voce.\n\n%2")
                 .arg(name, Listed(messages, all)));
}

void ExportFromDialog(const TInterchangeDialog& dialog)
{
    TFileChoice choice;
    choice.mode = TFileChoiceMode::Save;
    choice.caption = QStringLiteral("Esporta la tabella");
    // The order of these filters must match kExportForms, which is indexed by the filter chosen.
    choice.filters = {QStringLiteral("Tabella per editor esadecimali (*.tbl)"),
                      QStringLiteral("File di mappatura (*.txt)"), QStringLiteral("Tabella JSON (*.json)")};
    choice.owner = dialog.owner;
    const TFileChosen chosen = ChooseFile(choice);
    if (chosen.path.isEmpty())
        return;
    // Checked before anything is written: replacing the program's own table here would bypass the
    // merge that "Salva" does.
    if (SameFile(FileBytes(chosen.path), ConversionTablePath()))
        throw EError(QStringLiteral("\"Esporta…\" non scrive sopra la tabella \"%1\": scegliere un altro file")
                         .arg(chosen.path)
                         .toStdString());
    // A filter index outside 0 to 2 falls back to the first form, Tbl.
    const TTableFormat format = kExportForms[chosen.filter >= 0 && chosen.filter < 3 ? chosen.filter : 0];
    const TTableEntries entries(dialog.editor->Strings());
    const TTableExport exported = ExportTable(entries, format);
    WriteFileAtomically(FileBytes(chosen.path), exported.bytes);
    const QString name = QFileInfo(chosen.path).fileName();
    // Reached only when the write didn't throw, so the note never announces a failed export.
    dialog.setNote(QStringLiteral("Tabella esportata in %1").arg(name));
    if (exported.leftOut.empty())
        return;
    std::vector<QString> messages;
    // Each key is shown as two uppercase hex digits, so key 10 reads 0x0A, followed by its name
    // and the replacement that was left out.
    for (const unsigned char key : exported.leftOut)
        messages.push_back(QStringLiteral("0x%1 «%2»: «%3»")
                               .arg(QString::number(key, 16).toUpper().rightJustified(2, u'0'),
                                    QString(TCodePage::Windows1252().Named(key)), Cp1252ToString(entries.Replacement(key))));
    Warn(dialog, QStringLiteral("Esporta"),
         QStringLiteral("Un file di mappatura tiene solo le sostituzioni di un carattere: %1 non sono in %2.\n\n%3")
             .arg(messages.size() == 1 ? QStringLiteral("1 voce") : QStringLiteral("%1 voci").arg(messages.size()), name,
                  Listed(messages, messages.size())));
}
