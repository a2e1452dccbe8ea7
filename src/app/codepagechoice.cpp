/*
 * Fills a combo box with the code pages' names and keeps each page's id as item data, so that
 * reading and selecting go by id, not by position.
 */
#include "codepagechoice.h"

#include "codepage.h"
#include "guardedconnect.h"

#include <QSignalBlocker>

TCodePageChoice::TCodePageChoice(QWidget* parent) : TLabelledChoice(parent)
{
    for (const TCodePageId id : TCodePage::All())
        addItem(QString::fromLatin1(TCodePage::Get(id).Name()), static_cast<int>(id));
    setToolTip(QStringLiteral("La code page in cui mostrare i caratteri dello spool: i byte non cambiano"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the operator's choice alone, not from setCurrentIndex.
    ConnectGuarded(this, &QComboBox::activated, this, [this] { emit CodePageChosen(CodePage()); });
}

const TCodePage& TCodePageChoice::CodePage() const
{
    return TCodePage::Get(static_cast<TCodePageId>(currentData().toInt()));
}

void TCodePageChoice::SetCodePage(const TCodePage& codePage)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(static_cast<int>(codePage.Id())));
}
