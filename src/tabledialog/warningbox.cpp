#include "warningbox.h"

#include <QMessageBox>

namespace {

TWarningBoxHandler& Handler()
{
    static TWarningBoxHandler handler;
    return handler;
}

} // namespace

void SetWarningBoxHandler(TWarningBoxHandler handler) { Handler() = std::move(handler); }

void ShowWarningBox(const QString& text)
{
    if (Handler()) {
        Handler()(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}
