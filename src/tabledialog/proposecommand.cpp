#include "proposecommand.h"

#include "conversiontable.h"
#include "frmtab.h"
#include "valuelisteditor.h"

#include <QPointer>

void ProposeIntoTable(QWidget* owner, const std::string& bytes, const std::string& spoolBytes,
                      const TCodePage& codePage)
{
    // Freed on every path; the owner may already have freed it while it ran.
    struct TDialogHolder {
        QPointer<TFrmTab> dialog;
        ~TDialogHolder() { delete dialog.data(); }
    } holder{new TFrmTab(owner)};
    TFrmTab& dialog = *holder.dialog;
    dialog.ValueListEditor1->Model()->SetKeyCodePage(&codePage);
    dialog.LoadTable(ReadConversionTableSnapshot(ConversionTablePath()));
    dialog.SetProposalSource(spoolBytes, codePage);
    if (!dialog.Propose(bytes))
        return;
    dialog.exec();
}
