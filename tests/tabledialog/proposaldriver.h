#pragma once

// Drives the two dialogs of "Proponi…" in a test: "Proponi" (the target)
// and "Tabella" (the proposed rows), each from the modal loop it runs.

#include "frmproponi.h"
#include "frmtab.h"
#include "proposaltarget.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

struct TRuns {
    bool proponi = false;
    bool tabella = false;
    bool leftOpen = false;
};

// Runs `command` and drives each modal dialog it shows once: "Proponi"
// with `proponi`, "Tabella" with `tabella`. Anything left open is closed
// and reported.
inline TRuns Drive(const std::function<void()>& command, const std::function<void(TFrmProponi&)>& proponi,
            const std::function<void(TFrmTab&)>& tabella)
{
    TRuns runs;
    QTimer timer;
    timer.setInterval(10);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* ask = qobject_cast<TFrmProponi*>(modal); ask && !runs.proponi) {
            runs.proponi = true;
            proponi(*ask);
        } else if (auto* table = qobject_cast<TFrmTab*>(modal); table && !runs.tabella) {
            runs.tabella = true;
            table->activateWindow();
            if (!QTest::qWaitForWindowActive(table))
                qWarning("the dialog never became the active window");
            tabella(*table);
        } else {
            return;
        }
        if (modal->isVisible() || clock.elapsed() > 10000) {
            runs.leftOpen = true;
            modal->close();
        }
    });
    timer.start();
    command();
    return runs;
}

// Drives the next "Proponi" to show, from a timer of its own: the one of
// Drive is busy in the driver that opened it.
inline void DriveNextProponi(const std::function<void(TFrmProponi&)>& drive)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (auto* ask = qobject_cast<TFrmProponi*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            drive(*ask);
        }
    });
    timer->start();
}

inline void ChooseTarget(TFrmProponi& ask, TProposalTarget target)
{
    // From the keyboard, as an operator picks it: first entry, then down.
    ask.CmbDestinazione->setFocus();
    QTest::keyClick(ask.CmbDestinazione, Qt::Key_Home);
    for (const TProposalTarget each : AllProposalTargets()) {
        if (each == target)
            break;
        QTest::keyClick(ask.CmbDestinazione, Qt::Key_Down);
    }
    QCOMPARE(ask.Target(), target);
}

