/*
 * Holds off the dialog's input for as long as a TSaveHold lives. The constructor sets the caller's
 * flag and filters the events of the whole application, since input goes to the dialog's child
 * controls as well; the destructor undoes both and restores the note.
 */
#include "savehold.h"

#include "frmtab.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

TSaveHold::TSaveHold(TFrmTab& dialog, bool& saving) : m_dialog(dialog), m_saving(saving), m_note(dialog.LblNota->text())
{
    m_saving = true;
    qApp->installEventFilter(this);
    m_cursorDelay.setSingleShot(true);
    // The cursor is created only when the timer fires: a save over in less than 300 ms destroys
    // the timer first and never shows it.
    connect(&m_cursorDelay, &QTimer::timeout, this, [this] { m_cursor.emplace(); });
    m_cursorDelay.start(kCursorDelayMs);
}

TSaveHold::~TSaveHold()
{
    qApp->removeEventFilter(this);
    m_saving = false;
    m_dialog.SetNote(m_note);
}

bool TSaveHold::eventFilter(QObject* watched, QEvent* event)
{
    // The widget test must come before the cast below, as the filter also sees objects that are
    // not widgets.
    if (!IsInput(event->type()) || !watched->isWidgetType())
        return false;
    return static_cast<QWidget*>(watched)->window() == &m_dialog;
}
