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

#include <algorithm>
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

// Rewrites `table` a line at a time, as another program that inserts or
// deletes lines does, without holding it in memory: each line (with its
// line end) goes through `edit(index, line, out)`, which writes what takes
// its place. The new file replaces the old one by a rename.
template <class TEdit>
void RewriteTable(const std::string& table, TEdit edit)
{
    const std::string written = table + ".other";
    {
        std::ifstream in(table, std::ios::binary);
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        std::string line;
        for (long long index = 0; std::getline(in, line); ++index) {
            if (!in.eof())
                line += '\n';
            edit(index, line, out);
        }
        if (!out.flush())
            throw std::runtime_error("cannot write " + written);
    }
    if (std::rename(written.c_str(), table.c_str()) != 0)
        throw std::runtime_error("cannot replace " + table);
}

long long LineCount(const std::string& table)
{
    std::ifstream in(table, std::ios::binary);
    long long count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

// The change another program makes to the table before "Salva".
void ChangeTable(const std::string& table, const std::string& change)
{
    if (change == kChangedFlag) {
        std::ofstream(table, std::ios::app) << "w=1\r\n";
    } else if (change == kChangedInPlaceFlag) {
        // The first line is a byte, "=" and its replacement.
        std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2);
        file.put('S');
    } else if (change == kInsertedAtTopFlag) {
        RewriteTable(table, [](long long index, const std::string& line, std::ofstream& out) {
            if (index == 0)
                out << "v=1\r\n";
            out << line;
        });
    } else if (change == kDeletedInMiddleFlag) {
        const long long middle = LineCount(table) / 2;
        RewriteTable(table, [middle](long long index, const std::string& line, std::ofstream& out) {
            if (index != middle)
                out << line;
        });
    } else if (change == kChangedAtEndsAndMiddleFlag) {
        const long long count = LineCount(table);
        RewriteTable(table, [count](long long index, const std::string& line, std::ofstream& out) {
            if (index == count / 2)
                out << "v=1\r\n";
            if (index == 0 || index == count - 1)
                out << line.substr(0, 2) << 'S' << line.substr(std::min<std::size_t>(3, line.size()));
            else
                out << line;
        });
    } else {
        throw std::runtime_error("unknown change " + change);
    }
}

} // namespace

int RunTableSaveChild(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s %s APPFOLDER [CHANGE]\n", argv[0], kTableSaveChildFlag);
        return 1;
    }
    const std::string change = argc > 3 ? argv[3] : "";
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
        if (!change.empty()) {
            try {
                ChangeTable(table, change);
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
                dialog->close();
                return;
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
