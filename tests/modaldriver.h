#pragma once

// Drives a modal dialog in a test: the command that shows it runs in the
// test, the driver runs inside the dialog's modal loop once it is shown. A
// dialog or box still open when the driver is done, or still open after a
// time limit (a forgotten modal box), is closed and reported, so a test fails
// instead of hanging.

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <QWidget>

struct TModalRun {
    bool shown = false;     // the driver ran on a modal dialog of the expected type
    bool leftOpen = false;  // something modal had to be closed for the command to return
};

template <class TDialog>
TModalRun RunModal(const std::function<void()>& command, const std::function<void(TDialog&)>& drive,
                   int limitMs = 10000)
{
    TModalRun run;
    QTimer start;
    start.setSingleShot(true);
    start.setInterval(0);
    QObject::connect(&start, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        run.shown = true;
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the dialog never became the active window");
        drive(*dialog);
        if (dialog->isVisible()) {
            run.leftOpen = true;
            dialog->close();
        }
    });
    QTimer watchdog;
    watchdog.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (clock.elapsed() < limitMs)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            run.leftOpen = true;
            modal->close();
        }
    });
    start.start();
    watchdog.start();
    command();
    return run;
}
