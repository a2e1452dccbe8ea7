/*
 * Turns an exception into a message box titled with the program's name. HandleException rethrows
 * the stored exception to find its type and passes the matching text to ShowErrorBox.
 */
#include "errorbox.h"

#include "errors.h"
#include "operatorbox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <new>

QString ApplicationTitleFor(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const auto dot = name.indexOf(u'.');
    // Cuts at the first dot, not the last: "SPOOL.tab.exe" becomes "SPOOL", then "Spool". A name
    // starting with a dot gives an empty title.
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitleFor(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                            : QStringLiteral("spooltab"));
}

void ShowErrorBox(const QString& message)
{
    TOperatorBox box;
    box.icon = TBoxIcon::Critical;
    box.caption = ApplicationTitle();
    box.text = ErrorBoxText(message);
    box.buttons = {{TBoxRole::Ok, {}}};
    AskOperator(box);
}

// error must not be null, as rethrow_exception requires. The outer try is needed because an
// exception leaving a noexcept function ends the program.
void HandleException(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            ShowErrorBox(QStringLiteral("Out of memory"));
        } catch (const std::exception& e) {
            ShowErrorBox(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowErrorBox(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // Showing the box itself failed; there is nobody left to tell.
    }
}
