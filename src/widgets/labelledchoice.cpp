/*
 * Filters the events of its label so that the label's mnemonic opens the list instead of moving
 * the focus.
 */
#include "labelledchoice.h"

#include <QEvent>
#include <QLabel>

TLabelledChoice::TLabelledChoice(QWidget* parent) : QComboBox(parent) {}

void TLabelledChoice::SetLabel(QLabel* label)
{
    m_label = label;
    label->setBuddy(this);
    label->installEventFilter(this);
}

bool TLabelledChoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Shortcut && isEnabled()) {
        showPopup();
        // Returning true keeps the label from handling the shortcut itself.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}
