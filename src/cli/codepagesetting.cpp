/*
 * Keeps the display code page in the settings by its name, and falls back to Windows-1252 when the
 * stored name matches no code page.
 */
#include "codepagesetting.h"

#include "codepage.h"

#include <QSettings>

namespace {

const QString kCodePage = QStringLiteral("display/codePage");

} // namespace

const TCodePage& StoredCodePage(const QSettings& settings)
{
    const TCodePage* stored = TCodePage::ByName(settings.value(kCodePage).toString().toStdString());
    return stored ? *stored : TCodePage::Windows1252();
}

void StoreCodePage(QSettings& settings, const TCodePage& codePage)
{
    settings.setValue(kCodePage, QString::fromLatin1(codePage.Name()));
}
