// Turning pages, the progress bar of a page build, and input that arrives
// while a page is being built.

#include "windowfixture.h"

#include "progresssteps.h"

#include <QProgressBar>
#include <QToolButton>

#include <thread>

namespace {

// Runs `action` once, from inside the window's progress start handler: the
// moment when the operator's input arrives while a page is being built.
// Nothing delivers events during a build, so the action posts its input;
// it is handled once the build has returned to the event loop.
class TMidBuildHook {
public:
    TMidBuildHook(TSpoolGrid& grid, std::function<void()> action) : m_grid(grid), m_action(std::move(action))
    {
        m_start = grid.OnProgressStart();
        m_end = grid.OnProgressEnd();
        grid.SetOnProgressStart([this](TSpoolGrid* s, int max) {
            log.append("start " + QString::number(max));
            m_start(s, max);
            if (m_action) {
                buildingDuringAction = m_grid.Building();
                std::exchange(m_action, {})();
            }
        });
        grid.SetOnProgressEnd([this](TSpoolGrid* s) {
            log.append("end");
            m_end(s);
        });
    }

    QStringList log;
    bool buildingDuringAction = false;

private:
    TSpoolGrid& m_grid;
    std::function<void()> m_action;
    TOnProgressStartEvent m_start;
    TOnProgressEndEvent m_end;
};

// Input that arrives now: it waits in the event queue for the event loop.
void Post(std::function<void()> input) { QMetaObject::invokeMethod(qApp, std::move(input), Qt::QueuedConnection); }

} // namespace

class TestPageBuild : public QObject {
    Q_OBJECT

private slots:
    void forwardAndBackThroughThreePages();
    void progressBarCountsEveryStepAndStopsFull();
    void progressBarShowsOnlyDuringABuild();
    void forwardClickDuringBuildWaitsForTheBuild();
    void fileChoicesDuringBuildAreLoadedAfterIt();
    void fileChoiceThenPageClickDuringBuild();
    void closeDuringBuildEndsOnceBuildReturns();
};

void TestPageBuild::forwardAndBackThroughThreePages()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("tre.spool"), SpoolContainer("Pagine=3", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);

    struct TStep {
        QToolButton* button;
        int page;
        bool back;
        bool forward;
    };
    const QList<TStep> steps = {
        {nullptr, 1, false, true},
        {w.BtnPageSpoolForward, 2, true, true},
        {w.BtnPageSpoolForward, 3, true, false},
        {w.BtnPageSpoolForward, 3, true, false}, // disabled: the click is ignored
        {w.BtnPageSpoolBack, 2, true, true},
        {w.BtnPageSpoolBack, 1, false, true},
        {w.BtnPageSpoolBack, 1, false, true}, // disabled: the click is ignored
        {w.BtnPageSpoolForward, 2, true, true},
    };
    for (int i = 0; i < steps.size(); ++i) {
        const TStep& step = steps[i];
        if (step.button)
            ClickButton(step.button);
        const QByteArray where = "step " + QByteArray::number(i);
        QVERIFY2(w.SGSpool->PageIndex() == step.page, where);
        QVERIFY2(RowText(*w.SGSpool, 0) == "Pagina " + QByteArray::number(step.page) + " riga 1", where);
        QVERIFY2(w.BtnPageSpoolBack->isEnabled() == step.back, where);
        QVERIFY2(w.BtnPageSpoolForward->isEnabled() == step.forward, where);
    }
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// The bar is redrawn at most every 16 ms and the clock read every few
// hundred steps; once that much time has passed, the bar shows the count,
// which stops at the maximum.
void TestPageBuild::progressBarCountsEveryStepAndStopsFull()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    QProgressBar& bar = *w.ProgressBar1;

    const int stride = TProgressSteps::kClockStride;
    const int maximum = stride + 44;

    w.SGSpoolProgressStart(maximum);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), maximum);
    QCOMPARE(bar.value(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < maximum - 1; ++i)
        w.SGSpoolProgressEvent();
    QCOMPARE(bar.value(), stride);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < stride; ++i)
        w.SGSpoolProgressEvent();
    QCOMPARE(bar.value(), maximum);

    w.SGSpoolProgressEnd();
    QVERIFY(!bar.isVisible());
    // Steps while hidden are undone by the next start.
    for (int i = 0; i < 10; ++i)
        w.SGSpoolProgressEvent();
    w.SGSpoolProgressStart(5);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.maximum(), 5);
}

void TestPageBuild::progressBarShowsOnlyDuringABuild()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("due.spool"), SpoolContainer("Pagine=2", PagedText(2, 400)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    bool shownDuringBuild = false;
    TMidBuildHook hook(*w.SGSpool, [&] { shownDuringBuild = w.ProgressBar1->isVisible(); });

    ClickButton(w.BtnPageSpoolForward);

    QVERIFY(shownDuringBuild);
    QVERIFY(!w.ProgressBar1->isVisible());
    QCOMPARE(hook.log, (QStringList{"start 68", "end"}));
}

// A Forward click that arrives in the middle of a build is not carried out
// inside it: it waits for the build to return, then runs.
void TestPageBuild::forwardClickDuringBuildWaitsForTheBuild()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("tre.spool"), SpoolContainer("Pagine=3", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    TMidBuildHook hook(*w.SGSpool, [&] {
        Post([&] { ClickButton(w.BtnPageSpoolForward); });
        QCOMPARE(w.SGSpool->PageIndex(), 1);
    });

    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(hook.log, (QStringList{"start 68", "end"}));
    QCOMPARE(w.SGSpool->PageIndex(), 2);

    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QVERIFY(hook.buildingDuringAction);
    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(hook.log, (QStringList{"start 68", "end", "start 69", "end"}));
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 3 riga 1"));
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
}

// Browsing with the arrow keys during a build: each file the selection
// reaches is loaded once the build has returned, in turn, and the list ends
// on the file shown.
void TestPageBuild::fileChoicesDuringBuildAreLoadedAfterIt()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    for (const char* name : {"a", "b", "c", "d"})
        fx.Write(fx.Spool(QString::fromLatin1(name) + ".spool"),
                 SpoolContainer(QByteArray("File=") + name, PagedText(2)));
    TFrmTabConversion& w = fx.Open();
    w.SpoolList->setFocus();
    TMidBuildHook hook(*w.SGSpool, [&] {
        for (int i = 0; i < 3; ++i)
            Post([&] { QTest::keyClick(w.SpoolList, Qt::Key_Down); });
    });

    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=a"});

    QTRY_COMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=d"});
    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(hook.log, (QStringList{"start 67", "end", "start 67", "end", "start 67", "end", "start 67", "end"}));
    QCOMPARE(w.SpoolList->ItemIndex(), 3);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
    QVERIFY(w.SpoolList->hasFocus());
}

// A file choice, then a page click, during one build: both wait for it and
// then run in the order they came. The list's selection ends on the file
// shown, and the click turns that file's page.
void TestPageBuild::fileChoiceThenPageClickDuringBuild()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolContainer("File=a", PagedText(3)));
    fx.Write(fx.Spool("b.spool"), SpoolContainer("File=b", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    TMidBuildHook hook(*w.SGSpool, [&] {
        Post([&] { QTest::keyClick(w.SpoolList, Qt::Key_Down); });
        Post([&] { ClickButton(w.BtnPageSpoolForward); });
    });

    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));

    QTRY_COMPARE(hook.log.size(), 6);
    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(w.SpoolList->ItemIndex(), 1);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=b"});
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));
    QCOMPARE(w.ShownPath(), w.SpoolList->FilePath());
}

// A close request during a build closes the window once the build has
// returned, after the input that came before it.
void TestPageBuild::closeDuringBuildEndsOnceBuildReturns()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("tre.spool"), SpoolContainer("Pagine=3", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    bool visibleAfterClose = false;
    TMidBuildHook hook(*w.SGSpool, [&] {
        Post([&] { ClickButton(w.BtnPageSpoolForward); });
        Post([&] { w.close(); });
        visibleAfterClose = w.isVisible();
    });

    ClickButton(w.BtnPageSpoolForward);
    QVERIFY(w.isVisible());

    QTRY_VERIFY(!w.isVisible());
    QVERIFY(visibleAfterClose);
    QCOMPARE(hook.log, (QStringList{"start 68", "end", "start 69", "end"}));
    QCOMPARE(w.SGSpool->PageIndex(), 3);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

QTEST_MAIN(TestPageBuild)
#include "tst_pagebuild.moc"
