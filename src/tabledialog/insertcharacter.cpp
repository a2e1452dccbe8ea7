#include "insertcharacter.h"

#include "codepage.h"
#include "conversiontable.h"
#include "frmtab.h"
#include "valuelisteditor.h"
#include "warningbox.h"

#include <QPointer>
#include <QStringList>

#include <array>

namespace {

// Characters named in the note before "…".
constexpr int kNamedInNote = 3;

// The note for characters the table already had: what they are and where.
QString AlreadyThereNote(const QStringList& characters, const QList<int>& rows)
{
    if (characters.size() == 1)
        return QStringLiteral("%1 è già nella tabella alla riga %2").arg(characters.front(), QString::number(rows.front() + 1));
    QStringList shown = characters.mid(0, kNamedInNote);
    QStringList lines;
    for (const int row : rows.mid(0, kNamedInNote))
        lines << QString::number(row + 1);
    if (characters.size() > kNamedInNote) {
        shown << QStringLiteral("…");
        lines << QStringLiteral("…");
    }
    return QStringLiteral("%1 sono già nella tabella (righe %2)")
        .arg(shown.join(QStringLiteral(", ")), lines.join(QStringLiteral(", ")));
}

} // namespace

void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText, const TCodePage& codePage,
                              const std::string& spoolBytes)
{
    if (selectedText.empty()) {
        ShowWarningBox(QStringLiteral("Selezionare un carattere valido."));
        return;
    }
    InsertCharactersIntoTable(owner, selectedText.substr(0, 1), codePage, spoolBytes);
}

void InsertCharactersIntoTable(QWidget* owner, const std::string& given, const TCodePage& codePage,
                               const std::string& spoolBytes)
{
    if (given.empty())
        return;
    // A NUL (a byte of a control sequence) would end the table where it
    // stands, and every entry after it with it: it gets none.
    std::string bytes = given;
    std::erase(bytes, '\0');
    if (bytes.empty()) {
        ShowWarningBox(QStringLiteral("Il byte nullo (NUL) non può entrare nella tabella di conversione."));
        return;
    }
    // Freed on every path; the owner may already have freed it while it ran.
    struct TDialogHolder {
        QPointer<TFrmTab> dialog;
        ~TDialogHolder() { delete dialog.data(); }
    } holder{new TFrmTab(owner)};
    TFrmTab& dialog = *holder.dialog;
    TKeyValueModel& model = *dialog.ValueListEditor1->Model();

    model.SetKeyCodePage(&codePage);
    dialog.LoadTable(ReadConversionTableSnapshot(ConversionTablePath()));
    if (!spoolBytes.empty())
        dialog.SetProposalSource(spoolBytes, codePage);
    // A character that has an entry already gets no second one, which the
    // first would hide: its entry is the one to type into.
    std::array<int, 256> entryRow;
    entryRow.fill(-1);
    for (int row = model.Strings().Count() - 1; row >= 0; --row) {
        const std::string_view key = model.Split(row).first;
        if (key.size() == 1)
            entryRow[static_cast<unsigned char>(key[0])] = row;
    }
    int open = -1;
    QStringList present;
    QList<int> presentRows;
    for (const char byte : bytes) {
        const std::string key(1, byte);
        int row = entryRow[static_cast<unsigned char>(byte)];
        if (row >= 0) {
            present << QString(codePage.Named(static_cast<unsigned char>(byte)));
            presentRows << row;
        } else {
            dialog.ValueListEditor1->AppendLine(key + "=");
            row = model.Strings().Count() - 1;
        }
        if (open < 0)
            open = row;
    }
    dialog.OpenEntry(open);
    if (!present.isEmpty())
        dialog.SetNote(AlreadyThereNote(present, presentRows));
    dialog.exec();
}
