#pragma once

// Driving the find bar of the real window, and reading what a search framed.

#include "findbar.h"
#include "findcommands.h"
#include "frmtabconversion.h"
#include "spoolfinder.h"
#include "spoolgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

// Opens the find bar with Ctrl+F and types `text` into it.
inline void Type(TFrmTabConversion& w, const QString& text, bool matchCase = false)
{
    QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_F));
    QVERIFY(w.FindBar->isVisible());
    QTRY_VERIFY(w.FindBar->EdtFind->hasFocus());
    w.FindBar->ChkMatchCase->setChecked(matchCase);
    // Key by key, as typed: QTest types only Latin-1 by key codes.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w.FindBar->EdtFind, &press);
    }
    QCOMPARE(w.FindBar->EdtFind->text(), text);
}

// The cells framed as found: row, first column, length; or {-1, -1, 0}.
struct TFrame {
    int row = -1;
    int col = -1;
    int length = 0;
    bool operator==(const TFrame&) const = default;
};

inline TFrame Framed(const TSpoolGrid& grid)
{
    TGridRect cells;
    if (!grid.Found(cells))
        return {};
    return {cells.Top, cells.Left, cells.Right - cells.Left + 1};
}

// Waits for the search under way to end.
inline bool Settled(TFrmTabConversion& w)
{
    return QTest::qWaitFor([&] { return !w.Find().Finder().Running(); }, 5000);
}
