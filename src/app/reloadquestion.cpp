#include "reloadquestion.h"

#include "errorbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TReloadQuestionHandler& Handler()
{
    static TReloadQuestionHandler handler;
    return handler;
}

} // namespace

void SetReloadQuestionHandler(TReloadQuestionHandler handler) { Handler() = std::move(handler); }

bool AskReload(const QString& text)
{
    if (Handler())
        return Handler()(text);
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text);
    QPushButton* yes = box.addButton(QStringLiteral("Sì"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}
