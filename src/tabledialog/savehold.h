#pragma once

#include "waitcursor.h"

#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;
class TFrmTab;

// The dialog while its save runs aside: `saving` is set, the dialog takes
// no input (keys and clicks meant for it are dropped; the questions of the
// save are windows of their own and take theirs), it keeps painting, the
// wait cursor shows once the save takes longer than a moment, and the
// dialog's note comes back as it was.
class TSaveHold : public QObject {
public:
    TSaveHold(TFrmTab& dialog, bool& saving);
    ~TSaveHold() override;

    static constexpr int kCursorDelayMs = 300;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrmTab& m_dialog;
    bool& m_saving;
    QString m_note;
    QTimer m_cursorDelay;
    std::optional<TWaitCursor> m_cursor;
};
