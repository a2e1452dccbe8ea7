#include "insertcharacter.h"

#include "conversiontable.h"
#include "frmtab.h"
#include "valuelisteditor.h"
#include "warningbox.h"

#include <QPointer>

void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText, const TCodePage& codePage)
{
    if (selectedText.empty()) {
        ShowWarningBox(QStringLiteral("Selezionare un carattere valido."));
        return;
    }
    InsertCharactersIntoTable(owner, selectedText.substr(0, 1), codePage);
}

void InsertCharactersIntoTable(QWidget* owner, const std::string& bytes, const TCodePage& codePage)
{
    if (bytes.empty())
        return;
    // Freed on every path; the owner may already have freed it while it ran.
    struct TDialogHolder {
        QPointer<TFrmTab> dialog;
        ~TDialogHolder() { delete dialog.data(); }
    } holder{new TFrmTab(owner)};
    TFrmTab& dialog = *holder.dialog;

    dialog.ValueListEditor1->Model()->SetKeyCodePage(&codePage);
    dialog.LoadTable(ReadConversionTableSnapshot(ConversionTablePath()));
    // The first new entry is the one open for typing.
    dialog.AppendEntry(bytes.substr(0, 1) + "=");
    for (std::size_t i = 1; i < bytes.size(); ++i)
        dialog.ValueListEditor1->AppendLine(bytes.substr(i, 1) + "=");
    dialog.exec();
}
