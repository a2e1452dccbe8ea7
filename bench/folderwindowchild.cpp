/*
 * Builds the program's main window in this process, runs its event loop by hand and reads times
 * and memory from it. Run drives everything: it arms paint watchers, pumps events through WaitFor
 * until a watcher or a coverage signal flips a flag, then prints the figure. The order matters,
 * because a watcher has to be in place before the paint it is meant to catch. A wait that runs out
 * throws, and RunFolderWindowChild turns the exception into exit status 1.
 */
#include "folderwindowchild.h"

#include "appfolder.h"
#include "characterspanel.h"
#include "filelistbox.h"
#include "foldercoverage.h"
#include "frmtabconversion.h"
#include "operatorbox.h"
#include "stringlist.h"
#include "tableentries.h"
#include "windowstate.h"

#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Ten minutes, counted anew for each WaitFor call, not for the whole run.
constexpr int kTimeoutMs = 600000;
constexpr int kTableChanges = 9;

double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        // The colon in the key keeps a field from matching a longer name that begins the same way.
        // stod skips the padding and stops at the unit: "VmRSS:   2048 kB" gives 2048 * 1024 =
        // 2097152 bytes.
        if (line.compare(0, key.size(), key) == 0)
            return std::stod(line.substr(key.size())) * 1024.0;
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

void Print(const char* name, double value)
{
    std::printf("%s %.6f\n", name, value);
    // Flushed line by line because the operator box handler ends the process with _Exit, which
    // need not write out buffered output.
    std::fflush(stdout);
}

double AtNs(TClock::time_point at)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
}

// The end of the next paint of `widget`: a marker posted behind the paint
// event runs once the paint is over.
class TPaintEnd : public QObject {
public:
    // Starts out armed, so the first paint after construction is caught without a call to Expect.
    explicit TPaintEnd(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    void Expect() { m_marked = m_done = false; }
    bool Done() const { return m_done; }
    TClock::time_point At() const { return m_at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Paint && !m_marked) {
            m_marked = true;
            // Queued, not called directly: the filter sees the event before the widget does, so a
            // time taken here would be the paint's start.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_at = TClock::now();
                    m_done = true;
                },
                Qt::QueuedConnection);
        }
        // False passes the event on; true would swallow the paint.
        return false;
    }

private:
    QWidget& m_widget;
    bool m_marked = false;
    bool m_done = false;
    TClock::time_point m_at;
};

// Runs the event loop until `done`, for kTimeoutMs at most.
template <class F>
void WaitFor(F done, const char* what)
{
    const auto limit = TClock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!done()) {
        if (TClock::now() > limit)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        // Events are handled in slices of about 50 ms, so a steady stream of them cannot keep the
        // condition and the deadline from being checked again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// A table with an entry for every byte from 0x80 on, or for none.
TTableEntries Table(bool entries)
{
    TStringList lines;
    if (entries)
        for (int b = 0x80; b < 0x100; ++b)
            lines.Add(std::string(1, static_cast<char>(b)) + "=x");
    return TTableEntries(lines);
}

int Run(const QString& folder, const char* cacheDir)
{
    qputenv("XDG_CACHE_HOME", cacheDir);
    SetApplicationFolderOverride(folder);
    SetOperatorBoxHandler([](const TOperatorBox& box) -> int {
        std::fprintf(stderr, "folder window child: %s\n", box.text.toLocal8Bit().constData());
        std::_Exit(1);
    });
    TFrmTabConversion window;
    TFolderCoverage& coverage = window.FolderCoverage();
    // Coverage may already be complete here, so the state is read as well as the signal connected.
    bool complete = coverage.Complete();
    TClock::time_point completed;
    if (complete)
        completed = TClock::now();
    QObject::connect(&coverage, &TFolderCoverage::Completed, &window, [&] {
        // Keeps the first completion time; a later signal, such as one after a table change,
        // leaves it alone.
        if (!complete)
            completed = TClock::now();
        complete = true;
    });
    TPaintEnd listPaint(*window.SpoolList->viewport());
    window.show();
    ApplyFirstRunGeometry(window, QRect(0, 0, 1280, 800));
    WaitFor([&] { return listPaint.Done(); }, "the idle window");
    Print("idle_at_ns", AtNs(listPaint.At()));
    Print("idle_rss", StatusBytes("VmRSS"));
    WaitFor([&] { return complete; }, "every spool's mark");
    Print("badges_at_ns", AtNs(completed));
    Print("spools", static_cast<double>(window.SpoolList->count()));

    // Without spools no table_change_ms line is printed.
    if (window.SpoolList->count() == 0) {
        Print("peak_rss", StatusBytes("VmHWM"));
        return 0;
    }
    // A table change: every mark and the folder scope's rows.
    TCharactersPanel& panel = *window.PnlCaratteri;
    panel.SetFolderScope(true);
    TPaintEnd panelPaint(*panel.GrdCartella->viewport());
    QCoreApplication::processEvents();
    std::vector<double> changes;
    for (int i = 0; i < kTableChanges; ++i) {
        listPaint.Expect();
        panelPaint.Expect();
        // Even rounds fill the table and odd ones empty it, so each SetTable differs from the one
        // before. It is built before the clock starts.
        const TTableEntries table = Table(i % 2 == 0);
        const TClock::time_point asked = TClock::now();
        coverage.SetTable(table);
        WaitFor([&] { return listPaint.Done() && panelPaint.Done(); }, "the marks painted after a table change");
        // The later paint counts: a list done after 12 ms and a panel after 20 ms give 20.
        changes.push_back(
            std::chrono::duration<double, std::milli>(std::max(listPaint.At(), panelPaint.At()) - asked).count());
    }
    std::sort(changes.begin(), changes.end());
    // Nine sorted values, so index 4 is the true median.
    Print("table_change_ms", changes[changes.size() / 2]);
    Print("peak_rss", StatusBytes("VmHWM"));
    return 0;
}

} // namespace

int RunFolderWindowChild(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s %s APPFOLDER CACHEDIR\n", argv[0], kFolderWindowChildFlag);
        return 1;
    }
    try {
        return Run(QString::fromLocal8Bit(argv[2]), argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folder window child: %s\n", e.what());
        return 1;
    }
}
