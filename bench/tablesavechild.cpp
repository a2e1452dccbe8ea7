#include "tablesavechild.h"

#include "appfolder.h"
#include "childprocess.h"
#include "codepage.h"
#include "conversiontable.h"
#include "figures.h"
#include "frmtab.h"
#include "insertcharacter.h"
#include "operatorbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// How long the dialog is left to paint and settle before Salva.
constexpr int kSettleMs = 500;

void Print(const std::string& name, double value) { std::printf("%s %.0f\n", name.c_str(), value); }

} // namespace

int RunTableSaveChild(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s %s APPFOLDER [%s | %s]\n", argv[0], kTableSaveChildFlag, kChangedFlag,
                     kChangedInPlaceFlag);
        return 1;
    }
    const bool added = argc > 3 && std::string(argv[3]) == kChangedFlag;
    const bool inPlace = argc > 3 && std::string(argv[3]) == kChangedInPlaceFlag;
    SetApplicationFolderOverride(QString::fromLocal8Bit(argv[2]));
    const std::string table = ConversionTablePath();
    // The operator: an error ends the run; the question about the new entry,
    // which deletes its character, is answered "Salva".
    QString failure;
    SetOperatorBoxHandler([&](const TOperatorBox& box) {
        if (box.icon == TBoxIcon::Critical) {
            failure = box.text;
            return box.escapeButton;
        }
        return box.text.startsWith(QStringLiteral("Salvare ")) ? 0 : box.escapeButton;
    });
    const double idleRss = StatusBytes("VmRSS");

    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFrmTab*>(QApplication::activeModalWidget());
        if (!dialog) {
            failure = QStringLiteral("Tabella did not open");
            return;
        }
        // As an operator: the dialog painted and idle before Salva.
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
        if (added || inPlace) {
            if (added) {
                std::ofstream(table, std::ios::app) << "w=1\r\n";
            } else {
                // The first line is a byte, "=" and its replacement.
                std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
                file.seekp(2);
                file.put('S');
            }
            // Past the moment a file must keep still before it is merged.
            std::this_thread::sleep_for(TStillTiming{}.still + std::chrono::milliseconds(100));
        }
        const double openRss = StatusBytes("VmRSS");
        const double openPeak = StatusBytes("VmHWM");
        ResetPeakResidentSize();
        // How long the dialog's events wait while it saves: the longest
        // pause between the ticks of a timer that wants to run every 5 ms.
        QElapsedTimer sinceTick;
        double longestGapMs = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        tick.start(5);
        sinceTick.start();
        const auto start = TClock::now();
        dialog->BtnSalvaClick();
        const auto end = TClock::now();
        longestGapMs = std::max(longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        tick.stop();
        saved = !dialog->isVisible();
        Print(TableSaveCounter::SaveMs, std::chrono::duration<double, std::milli>(end - start).count());
        Print(TableSaveCounter::GapMs, longestGapMs);
        Print(TableSaveCounter::IdleRss, idleRss);
        Print(TableSaveCounter::OpenRss, openRss);
        Print(TableSaveCounter::OpenPeakRss, openPeak);
        Print(TableSaveCounter::SavePeakRss, StatusBytes("VmHWM"));
        if (dialog->isVisible())
            dialog->close();
    });
    InsertCharacterIntoTable(nullptr, "\x7F", TCodePage::Windows1252());
    if (!failure.isEmpty() || !saved) {
        std::fprintf(stderr, "%s\n", failure.isEmpty() ? "the table was not saved" : qPrintable(failure));
        return 1;
    }
    return 0;
}
