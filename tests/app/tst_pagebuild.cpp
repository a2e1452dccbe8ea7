// Turning pages, the progress bar of a page build, and input that arrives
// while a page is being built.

#include "windowfixture.h"

#include "progresspump.h"

#include <QProgressBar>
#include <QToolButton>

#include <thread>

namespace {

// Runs `action` once, from inside the window's progress start handler (after
// it has pumped), the way a pumped event reaches the window mid-build.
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

} // namespace

class TestPageBuild : public QObject {
    Q_OBJECT

private slots:
    void forwardAndBackThroughThreePages();
    void progressBarCountsEveryStepAndStopsFull();
    void progressBarShowsOnlyDuringABuild();
    void forwardClickDuringBuildWaitsForTheBuild();
    void fileChoicesDuringBuildLoadTheLastOneAfterIt();
    void pageClickDoesNotDisplaceWaitingFileChoice();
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

    const int stride = TProgressPump::kClockStride;
    const int maximum = stride + 44;

    w.SGSpoolProgressStart(w.SGSpool, maximum);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), maximum);
    QCOMPARE(bar.value(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < maximum - 1; ++i)
        w.SGSpoolProgressEvent(w.SGSpool);
    QCOMPARE(bar.value(), stride);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < stride; ++i)
        w.SGSpoolProgressEvent(w.SGSpool);
    QCOMPARE(bar.value(), maximum);

    w.SGSpoolProgressEnd(w.SGSpool);
    QVERIFY(!bar.isVisible());
    // Steps while hidden are undone by the next start.
    for (int i = 0; i < 10; ++i)
        w.SGSpoolProgressEvent(w.SGSpool);
    w.SGSpoolProgressStart(w.SGSpool, 5);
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

// A Forward click delivered in the middle of a build is not carried out
// inside it (the grid would refuse, and the refusal reach the error box);
// it runs once the build has returned.
void TestPageBuild::forwardClickDuringBuildWaitsForTheBuild()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("tre.spool"), SpoolContainer("Pagine=3", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    TMidBuildHook hook(*w.SGSpool, [&] {
        ClickButton(w.BtnPageSpoolForward);
        QCOMPARE(w.SGSpool->PageIndex(), 1);
    });

    ClickButton(w.BtnPageSpoolForward);

    QVERIFY(hook.buildingDuringAction);
    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(hook.log, (QStringList{"start 68", "end", "start 69", "end"}));
    QCOMPARE(w.SGSpool->PageIndex(), 3);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 3 riga 1"));
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
}

// Browsing with the arrow keys during a build: the choices in between are
// dropped, and the file that the selection ends on is loaded.
void TestPageBuild::fileChoicesDuringBuildLoadTheLastOneAfterIt()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    for (const char* name : {"a", "b", "c", "d"})
        fx.Write(fx.Spool(QString::fromLatin1(name) + ".spool"),
                 SpoolContainer(QByteArray("File=") + name, PagedText(2)));
    TFrmTabConversion& w = fx.Open();
    w.SpoolList->setFocus();
    TMidBuildHook hook(*w.SGSpool, [&] {
        QTest::keyClick(w.SpoolList, Qt::Key_Down);
        QTest::keyClick(w.SpoolList, Qt::Key_Down);
        QTest::keyClick(w.SpoolList, Qt::Key_Down);
    });

    ClickEntry(w.SpoolList, 0);

    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(hook.log, (QStringList{"start 67", "end", "start 67", "end"}));
    QCOMPARE(w.SpoolList->ItemIndex(), 3);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=d"});
    QVERIFY(w.SpoolList->hasFocus());
}

// A file choice then a page click during one build: the list's selection
// must end on the file shown, so the file choice runs and the page click,
// aimed at the document it replaces, is dropped.
void TestPageBuild::pageClickDoesNotDisplaceWaitingFileChoice()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolContainer("File=a", PagedText(3)));
    fx.Write(fx.Spool("b.spool"), SpoolContainer("File=b", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    TMidBuildHook hook(*w.SGSpool, [&] {
        QTest::keyClick(w.SpoolList, Qt::Key_Down);
        ClickButton(w.BtnPageSpoolForward);
    });

    ClickButton(w.BtnPageSpoolForward);

    QVERIFY(fx.boxes.Errors().isEmpty());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"File=b"});
    QCOMPARE(w.SGSpool->PageIndex(), 1);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
}

void TestPageBuild::closeDuringBuildEndsOnceBuildReturns()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("tre.spool"), SpoolContainer("Pagine=3", PagedText(3)));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    bool visibleAfterClose = false;
    TMidBuildHook hook(*w.SGSpool, [&] {
        ClickButton(w.BtnPageSpoolForward); // dropped: the window is closing
        w.close();
        visibleAfterClose = w.isVisible();
    });

    ClickButton(w.BtnPageSpoolForward);

    QVERIFY(visibleAfterClose);
    QVERIFY(!w.isVisible());
    QCOMPARE(hook.log, (QStringList{"start 68", "end"}));
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

QTEST_MAIN(TestPageBuild)
#include "tst_pagebuild.moc"
