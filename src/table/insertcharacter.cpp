#include "insertcharacter.h"

#include "conversiontable.h"
#include "frmtab.h"
#include "warningbox.h"

#include <QPointer>

void InsertCharacterIntoTable(QWidget* owner, const std::string& selectedText)
{
    if (selectedText.empty()) {
        ShowWarningBox(QStringLiteral("Selezionare un carattere valido."));
        return;
    }
    // Freed on every path; the owner may already have freed it while it ran.
    struct TDialogHolder {
        QPointer<TFrmTab> dialog;
        ~TDialogHolder() { delete dialog.data(); }
    } holder{new TFrmTab(owner)};
    TFrmTab& dialog = *holder.dialog;

    dialog.LoadTable(ReadConversionTable(ConversionTablePath()));
    dialog.AppendEntry(selectedText.substr(0, 1) + "=");
    dialog.exec();
}
