/*
 * Puts a described question to the operator and returns the index of the chosen button.
 * AskOperator uses the installed handler if there is one; otherwise ShowBox translates the
 * description into a modal QMessageBox and the clicked button back into an index.
 */
#include "operatorbox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

TOperatorBoxHandler& Handler()
{
    // Created at first use, so a handler can be installed at any time, even during static
    // initialisation.
    static TOperatorBoxHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(TBoxIcon icon)
{
    switch (icon) {
    case TBoxIcon::Critical:
        return QMessageBox::Critical;
    case TBoxIcon::Warning:
        return QMessageBox::Warning;
    case TBoxIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole RoleOf(TBoxRole role)
{
    switch (role) {
    case TBoxRole::Ok:
    case TBoxRole::Accept:
        return QMessageBox::AcceptRole;
    case TBoxRole::Reject:
        return QMessageBox::RejectRole;
    case TBoxRole::Yes:
        return QMessageBox::YesRole;
    case TBoxRole::No:
        return QMessageBox::NoRole;
    }
    return QMessageBox::InvalidRole;
}

int ShowBox(const TOperatorBox& description)
{
    QMessageBox box(IconOf(description.icon), description.caption, description.text, QMessageBox::NoButton,
                    description.owner);
    // Holds the buttons in the order of the description, whatever order the platform shows them
    // in, so positions here are the indexes callers use.
    QList<QPushButton*> buttons;
    for (const TBoxButton& button : description.buttons)
        buttons.append(button.role == TBoxRole::Ok ? box.addButton(QMessageBox::Ok)
                                                   : box.addButton(button.text, RoleOf(button.role)));
    if (description.defaultButton >= 0 && description.defaultButton < buttons.size())
        box.setDefaultButton(buttons[description.defaultButton]);
    if (description.escapeButton >= 0 && description.escapeButton < buttons.size())
        box.setEscapeButton(buttons[description.escapeButton]);
    box.exec();
    // A null button, or one that is not from the description, is not found and gives -1.
    return static_cast<int>(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

} // namespace

void SetOperatorBoxHandler(TOperatorBoxHandler handler) { Handler() = std::move(handler); }

int AskOperator(const TOperatorBox& box)
{
    if (Handler())
        return Handler()(box);
    return ShowBox(box);
}
