#include "windowchild.h"

#include "appfolder.h"
#include "childprocess.h"
#include "filelistbox.h"
#include "frmtabconversion.h"
#include "operatorbox.h"
#include "pagecursor.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "windowstate.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidgetItem>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

// Nothing the child waits for may take longer: a hang fails the run.
constexpr int kTimeoutMs = 180000;

double MsBetween(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The moment a paint of the window that passes a test has ended: a paint
// event is seen before it is delivered, so a marker is posted behind it,
// and the marker runs once the paint (and the flush that follows it) is
// over.
class TPaintWatch : public QObject {
public:
    TPaintWatch() { qApp->installEventFilter(this); }

    // From now on, watches for a paint of a widget for which `test` is true.
    void Expect(std::function<bool(QWidget*)> test)
    {
        m_test = std::move(test);
        m_marked = false;
        m_done = false;
    }

    // Runs the event loop until the paint expected has ended, unless it has
    // already; returns when it ended.
    TClock::time_point Wait(const char* what)
    {
        if (!m_done) {
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        m_test = {};
        if (!m_done)
            throw std::runtime_error(std::string("no paint of ") + what);
        return m_at;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_test && !m_marked && watched->isWidgetType() &&
            m_test(static_cast<QWidget*>(watched))) {
            m_marked = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_at = TClock::now();
                    m_done = true;
                    if (m_loop)
                        m_loop->quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_test;
    bool m_marked = false;
    bool m_done = false;
    TClock::time_point m_at;
    QEventLoop* m_loop = nullptr;
};

// The moment the window reports the index of the document shown complete,
// watched from before the choice: a small spool is indexed before page 1 is
// painted.
class TIndexWatch {
public:
    explicit TIndexWatch(TFrmTabConversion& window) : m_window(window)
    {
        QObject::connect(&window.PageCursor(), &TPageCursor::IndexProgressed, &m_context, [this] { Look(); });
    }

    // Runs the event loop until the index is complete; returns when the
    // window reported it so.
    TClock::time_point Wait()
    {
        Look();
        if (!m_done) {
            QEventLoop loop;
            QObject::connect(&m_window.PageCursor(), &TPageCursor::IndexProgressed, &loop, [this, &loop] {
                if (m_done)
                    loop.quit();
            });
            QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (m_changed)
            throw std::runtime_error("the spool changed while it was indexed");
        if (!m_done)
            throw std::runtime_error("the index did not complete");
        return m_at;
    }

private:
    void Look()
    {
        const auto& document = m_window.SGSpool->Document();
        if (m_done || !document)
            return;
        const TSpoolDocument::TProgress progress = document->Progress();
        m_changed = progress.changed;
        if (progress.complete || progress.changed) {
            m_at = TClock::now();
            m_done = true;
        }
    }

    TFrmTabConversion& m_window;
    QObject m_context;
    bool m_done = false;
    bool m_changed = false;
    TClock::time_point m_at;
};

void Print(const char* name, double value)
{
    std::printf("%s %.6f\n", name, value);
    std::fflush(stdout);
}

// Whether the grid shows page `page` of `file`.
bool ShowsPage(const TSpoolGrid& grid, const std::string& file, int page)
{
    const auto& document = grid.Document();
    return grid.PageShown() && grid.PageIndex() == page && document &&
           document->Path().size() >= file.size() &&
           document->Path().compare(document->Path().size() - file.size(), file.size(), file) == 0;
}

int Run(const QString& folder, const std::string& file, bool lastPage)
{
    SetApplicationFolderOverride(folder);
    // No modal box may wait for an operator who is not there: an error, or
    // the question whether to read a spool that changed while it was shown.
    SetOperatorBoxHandler([](const TOperatorBox& box) -> int {
        std::fprintf(stderr, "window child: %s\n", box.text.toLocal8Bit().constData());
        std::_Exit(1);
    });
    TPaintWatch paints;
    TFrmTabConversion window;
    paints.Expect([&window](QWidget* w) { return w == window.SGSpool->viewport(); });
    window.show();
    ApplyFirstRunGeometry(window, QRect(0, 0, 1280, 800));
    const TClock::time_point idle = paints.Wait("the idle window");
    Print("idle_at_ns", static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                idle.time_since_epoch())
                                                .count()));
    Print("idle_rss", StatusBytes("VmRSS"));

    const auto items = window.SpoolList->findItems(QString::fromStdString(file), Qt::MatchExactly);
    if (items.size() != 1)
        throw std::runtime_error("the file list does not list " + file);
    window.SpoolList->scrollToItem(items.front());
    const QPoint entry = window.SpoolList->visualItemRect(items.front()).center();

    TSpoolGrid& grid = *window.SGSpool;
    TIndexWatch index(window);
    paints.Expect([&](QWidget* w) { return w == grid.viewport() && ShowsPage(grid, file, 1); });
    const TClock::time_point chosen = TClock::now();
    QTest::mouseClick(window.SpoolList->viewport(), Qt::LeftButton, {}, entry);
    const TClock::time_point page1 = paints.Wait("page 1");
    Print("page1_ms", MsBetween(chosen, page1));
    Print("page1_rows", grid.RowCount() - 1);
    Print("index_ms", MsBetween(chosen, index.Wait()));
    const std::uint64_t pages = grid.Document()->PageCount();
    Print("pages", static_cast<double>(pages));

    if (lastPage) {
        const int last = static_cast<int>(pages);
        paints.Expect([&](QWidget* w) { return w == grid.viewport() && ShowsPage(grid, file, last); });
        const TClock::time_point asked = TClock::now();
        // As Ctrl+Shift+PgDn asks for it.
        window.PageCursor().GoToLast();
        const TClock::time_point shown = paints.Wait("the last page");
        if (!grid.IsLastPage())
            throw std::runtime_error("the page shown is not the last one");
        Print("last_ms", MsBetween(asked, shown));
    }
    Print("peak_rss", StatusBytes("VmHWM"));
    return 0;
}

} // namespace

int RunWindowChild(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], kLastPageFlag) != 0)) {
        std::fprintf(stderr, "usage: %s %s APPFOLDER FILE [%s]\n", argv[0], kWindowChildFlag, kLastPageFlag);
        return 1;
    }
    try {
        return Run(QString::fromLocal8Bit(argv[2]), argv[3], argc == 5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window child: %s\n", e.what());
        return 1;
    }
}
