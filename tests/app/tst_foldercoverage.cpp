// The coverage of the whole folder in the real window: the file list's
// marks (counted in the background, following the table without reading a
// spool again, following spools that appear, change or go), the progress on
// the status line, and the " Caratteri" panel's folder scope: its figures,
// a row opening its first occurrence in another spool, F3 and Shift+F3 on
// across the spools, "Inserisci nella Tabella" on its rows.

#include "charactersmodel.h"
#include "characterspanel.h"
#include "foldercharactersmodel.h"
#include "foldercoverage.h"
#include "frmtab.h"
#include "labelledchoice.h"
#include "pagebreakchoice.h"
#include "sequencechoice.h"
#include "spooldocument.h"
#include "spoolsurvey.h"
#include "characterrows.h"
#include "findhelpers.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using TTone = TFileListBox::TBadgeTone;

// a.txt: nothing to convert. b.spool: è twice on page 2, é. c.spool: not a
// spool. d.txt: è on pages 1 and 2.
const QByteArray kA = "H=a\r\nsolo ascii\r\n";
const QByteArray kBText = "uno\f\r\ncaff\xE8 e t\xE8\r\n\xE9\r\n";
const QByteArray kD = "H=d\r\n\xE8 qui\f\r\naltro \xE8\r\n";

QString BadgeText(const TFrmTabConversion& w, const char* name) { return w.SpoolList->Badge(name).text; }

} // namespace

class TestFolderCoverage : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fx = std::make_unique<TAppFixture>(); }
    void cleanup() { m_fx.reset(); }

    void marksSayWhatIsLeftToConvert();
    void tableChangeReadsNoSpool();
    void marksFollowTheFolder();
    void countOfAnotherFileIsNeverShown();
    void spoolHeldForAMomentOpens();
    void progressOnTheStatusLine();
    void folderScopeFigures();
    void folderScopeTakesTheListsPlaceBesideSequences();
    void rowOpensItsFirstOccurrenceAndF3GoesAcrossSpools();
    void insertsFromTheFolderScope();
    void roundOfSpoolsWithoutAMatchEnds();
    void marksFollowTheReading();

private:
    TFrmTabConversion& OpenFolder(const QByteArray& table = {})
    {
        m_fx->MakeSpoolFolder();
        m_fx->Write(m_fx->Spool(QStringLiteral("a.txt")), kA);
        m_fx->Write(m_fx->Spool(QStringLiteral("b.spool")), SpoolContainer("H=b", kBText));
        m_fx->Write(m_fx->Spool(QStringLiteral("c.spool")), "SPL0\xFF\xFF\xFF\x7F");
        m_fx->Write(m_fx->Spool(QStringLiteral("d.txt")), kD);
        m_fx->Write(Table(), table);
        TFrmTabConversion& w = m_fx->Open();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000); }();
        return w;
    }
    TCharactersPanel& Panel() const { return *m_fx->window->PnlCaratteri; }
    QString Table() const { return m_fx->App(QStringLiteral("CvTable")); }

    std::unique_ptr<TAppFixture> m_fx;
};

void TestFolderCoverage::marksSayWhatIsLeftToConvert()
{
    TFrmTabConversion& w = OpenFolder("\xE9=e\r\n");
    QCOMPARE(BadgeText(w, "a.txt"), QStringLiteral("✓"));
    QCOMPARE(w.SpoolList->Badge("a.txt").tone, TTone::Good);
    // è is left; é has an entry.
    QCOMPARE(BadgeText(w, "b.spool"), QStringLiteral("1"));
    QCOMPARE(w.SpoolList->Badge("b.spool").hint, QStringLiteral("1 carattere da convertire"));
    QCOMPARE(BadgeText(w, "c.spool"), QStringLiteral("?"));
    QCOMPARE(w.SpoolList->Badge("c.spool").tone, TTone::Problem);
    QVERIFY2(w.SpoolList->Badge("c.spool").hint.startsWith(QStringLiteral("Impossibile leggere lo spool: ")) &&
                 w.SpoolList->Badge("c.spool").hint.size() > 32,
             qPrintable(w.SpoolList->Badge("c.spool").hint));
    QCOMPARE(BadgeText(w, "d.txt"), QStringLiteral("1"));
    // Counting the folder opened nothing and asked nothing.
    QVERIFY(w.ShownPath().empty());
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestFolderCoverage::tableChangeReadsNoSpool()
{
    TFrmTabConversion& w = OpenFolder();
    QCOMPARE(BadgeText(w, "b.spool"), QStringLiteral("2"));
    Panel().SetFolderScope(true);
    QCOMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColInTable), QStringLiteral("no"));
    QSignalSpy counted(&w.FolderCoverage().Survey(), &TSpoolSurvey::Counted);
    WriteBytes(Table(), "\xE8=e'\r\n");
    QTRY_COMPARE(BadgeText(w, "b.spool"), QStringLiteral("1"));
    QCOMPARE(BadgeText(w, "d.txt"), QStringLiteral("✓"));
    QCOMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColInTable), QStringLiteral("sì"));
    QCOMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColReplacement), QStringLiteral("e'"));
    QCOMPARE(Panel().LblDaConvertire->text(), QStringLiteral("1 da convertire"));
    QTest::qWait(300);
    QCOMPARE(counted.count(), 0);
}

void TestFolderCoverage::marksFollowTheFolder()
{
    TFrmTabConversion& w = OpenFolder();
    Panel().SetFolderScope(true);
    // A spool that appears.
    m_fx->Write(m_fx->Spool(QStringLiteral("e.txt")), "H=e\r\nspagna \xF1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(BadgeText(w, "e.txt"), QStringLiteral("1"), 5000);
    QTRY_COMPARE(FolderCell(Panel(), 0xF1, TFolderCharactersModel::ColFirst), QStringLiteral("e.txt:1"));
    // A spool that changes: its count is new, never the old one.
    m_fx->Write(m_fx->Spool(QStringLiteral("a.txt")), "H=a\r\nora \xFC e \xF1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(BadgeText(w, "a.txt"), QStringLiteral("2"), 5000);
    QTRY_COMPARE(FolderCell(Panel(), 0xF1, TFolderCharactersModel::ColFirst), QStringLiteral("a.txt:1"));
    QCOMPARE(FolderCell(Panel(), 0xF1, TFolderCharactersModel::ColSpools), QStringLiteral("2"));
    // A spool that goes: its mark and its figures with it.
    QVERIFY(QFile::remove(m_fx->Spool(QStringLiteral("d.txt"))));
    QTRY_VERIFY_WITH_TIMEOUT(BadgeText(w, "d.txt").isEmpty(), 5000);
    QTRY_COMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColSpools), QStringLiteral("1"));
    QCOMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColCount), QStringLiteral("2"));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

// A count that comes back for a file that changed meanwhile (its identity
// is not the file's any more) is not shown: the spool is counted again.
void TestFolderCoverage::countOfAnotherFileIsNeverShown()
{
    TFrmTabConversion& w = OpenFolder();
    QCOMPARE(BadgeText(w, "b.spool"), QStringLiteral("2"));
    TFolderCoverage& coverage = w.FolderCoverage();
    auto stale = std::make_shared<TSpoolCoverage>(*coverage.CoverageOf("b.spool"));
    stale->identity.size += 1;
    for (int b = 0x80; b < 0x100; ++b)
        stale->count[b] = 1;
    const QByteArray path = QFile::encodeName(m_fx->Spool(QStringLiteral("b.spool")));
    QSignalSpy counted(&coverage.Survey(), &TSpoolSurvey::Counted);
    emit coverage.Survey().Counted(path, stale);
    QCOMPARE(BadgeText(w, "b.spool"), QStringLiteral("…"));
    QTRY_VERIFY(coverage.Complete());
    QCOMPARE(counted.count(), 2);
    QCOMPARE(BadgeText(w, "b.spool"), QStringLiteral("2"));
    QCOMPARE(coverage.CoverageOf("b.spool")->count[0x81], 0u);
}

// The folder's count holds a ".spool" unshared while it reads its header,
// as another copy of spooltab may: the operator's choice of it in that
// moment opens it all the same.
void TestFolderCoverage::spoolHeldForAMomentOpens()
{
    TFrmTabConversion& w = OpenFolder();
    const int fd = ::open(QFile::encodeName(m_fx->Spool(QStringLiteral("b.spool"))).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::close(fd);
    });
    ClickEntry(w.SpoolList, 1);
    release.join();
    QVERIFY2(m_fx->boxes.Errors().isEmpty(), qPrintable(m_fx->boxes.Errors().join(u'\n')));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=b"});
}

void TestFolderCoverage::progressOnTheStatusLine()
{
    m_fx->MakeSpoolFolder();
    for (int i = 0; i < 3; ++i)
        m_fx->Write(m_fx->Spool(QStringLiteral("s%1.txt").arg(i)), kA);
    // Made, not yet run: the count has just started.
    m_fx->window = std::make_unique<TFrmTabConversion>();
    TFrmTabConversion& w = *m_fx->window;
    QCOMPARE(w.LblAnalisi->text(), QStringLiteral("Analisi di MSpool: 0 di 3"));
    QVERIFY(w.LblAnalisi->isVisibleTo(&w));
    QCOMPARE(BadgeText(w, "s0.txt"), QStringLiteral("…"));
    QCOMPARE(w.SpoolList->Badge("s0.txt").hint, QStringLiteral("Analisi in corso…"));
    QCOMPARE(Panel().LblCaratteri->text(), QStringLiteral(" Caratteri"));
    Panel().SetFolderScope(true);
    QCOMPARE(Panel().LblCaratteri->text(), QStringLiteral(" Caratteri (analisi in corso: 0 di 3)"));
    w.show();
    QTRY_VERIFY(w.FolderCoverage().Complete());
    QVERIFY(!w.LblAnalisi->isVisibleTo(&w));
    QCOMPARE(Panel().LblCaratteri->text(), QStringLiteral(" Caratteri"));
    QCOMPARE(BadgeText(w, "s2.txt"), QStringLiteral("✓"));
}

void TestFolderCoverage::folderScopeFigures()
{
    OpenFolder();
    QVERIFY(Panel().GrdCaratteri->isVisible());
    QVERIFY(!Panel().GrdCartella->isVisible());
    QSignalSpy scope(&Panel(), &TCharactersPanel::ScopeChanged);
    Panel().CbAmbito->setCurrentIndex(1);
    QCOMPARE(scope.count(), 1);
    QVERIFY(Panel().GrdCartella->isVisible());
    QVERIFY(!Panel().GrdCaratteri->isVisible());
    using M = TFolderCharactersModel;
    // è: twice in b.spool, twice in d.txt; first on b.spool's page 2.
    QCOMPARE(FolderCell(Panel(), 0xE8, M::ColCount), QStringLiteral("4"));
    QCOMPARE(FolderCell(Panel(), 0xE8, M::ColSpools), QStringLiteral("2"));
    QCOMPARE(FolderCell(Panel(), 0xE8, M::ColFirst), QStringLiteral("b.spool:2"));
    QCOMPARE(FolderCell(Panel(), 0xE8, M::ColCharacter), QStringLiteral("è"));
    QCOMPARE(FolderCell(Panel(), 0xE8, M::ColHex), QStringLiteral("E8"));
    QCOMPARE(FolderCell(Panel(), 'q', M::ColFirst), QStringLiteral("d.txt:1"));
    // 'o' of a.txt, b.spool and d.txt.
    QCOMPARE(FolderCell(Panel(), 'o', M::ColSpools), QStringLiteral("3"));
    // The spool of the refused file counts for nothing.
    QCOMPARE(Panel().LblDaConvertire->text(), QStringLiteral("2 da convertire"));
    // "Solo da convertire" and sorting, as in the spool's scope.
    Panel().ChkSoloDaConvertire->setChecked(true);
    QCOMPARE(Panel().GrdCartella->model()->rowCount(), 2);
    Panel().GrdCartella->sortByColumn(M::ColCount, Qt::DescendingOrder);
    QCOMPARE(Panel().GrdCartella->model()->index(0, 0).data(TCharactersModel::kByteRole).toInt(), 0xE8);
    // Back to the spool shown: nothing is shown, so nothing is listed.
    Panel().CbAmbito->setCurrentIndex(0);
    QCOMPARE(Panel().LblDaConvertire->text(), QStringLiteral("0 da convertire"));
    QCOMPARE(Panel().GrdCaratteri->model()->rowCount(), 0);
}

// With control sequences chosen the list stands in the "Caratteri" tab
// beside "Sequenze": the folder's list takes that tab's room, not a strip
// below an empty one.
void TestFolderCoverage::folderScopeTakesTheListsPlaceBesideSequences()
{
    TFrmTabConversion& w = OpenFolder();
    w.CbSequenze->Choose(TSequenceSet::Pcl);
    QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
    QVERIFY(Panel().Tabs() && Panel().Tabs()->count() == 2);
    QTRY_VERIFY(Panel().GrdCaratteri->isVisible());
    const int height = Panel().GrdCaratteri->height();
    Panel().SetFolderScope(true);
    QTRY_VERIFY(Panel().GrdCartella->isVisible());
    QVERIFY(Panel().Tabs()->isAncestorOf(Panel().GrdCartella));
    QTRY_COMPARE(Panel().GrdCartella->height(), height);
    QCOMPARE(Panel().Tabs()->tabText(0), QStringLiteral("Caratteri"));
    // "Sequenze" still lists the sequences of the spool shown.
    Panel().Tabs()->setCurrentIndex(1);
    QTRY_VERIFY(!Panel().GrdCartella->isVisible());
    Panel().Tabs()->setCurrentIndex(0);
    QTRY_VERIFY(Panel().GrdCartella->isVisible());
    // Back to the spool's scope, and to no sequences: the list has its room.
    Panel().SetFolderScope(false);
    QTRY_COMPARE(Panel().GrdCaratteri->height(), height);
    w.CbSequenze->Choose(TSequenceSet::None);
    Panel().SetFolderScope(true);
    QTRY_VERIFY(Panel().GrdCartella->isVisible());
    QTRY_VERIFY(Panel().GrdCartella->height() >= height);
}

void TestFolderCoverage::rowOpensItsFirstOccurrenceAndF3GoesAcrossSpools()
{
    TFrmTabConversion& w = OpenFolder();
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(w.SpoolList->SelectedName(), std::string("a.txt"));
    Panel().SetFolderScope(true);
    QTableView* view = Panel().GrdCartella;
    view->setFocus();
    QSignalSpy chosen(&Panel(), &TCharactersPanel::FolderByteChosen);
    view->setCurrentIndex(view->model()->index(FolderRowOf(Panel(), 0xE8), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    // b.spool, page 2, "caffè": the è framed.
    QTRY_COMPARE(w.SpoolList->SelectedName(), std::string("b.spool"));
    QTRY_COMPARE(w.SGSpool->PageIndex(), 2);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 4, 1}));

    struct TStep {
        Qt::KeyboardModifiers modifiers;
        const char* spool;
        int page;
        TFrame frame;
        QString status;
    };
    const TStep steps[] = {
        {Qt::NoModifier, "b.spool", 2, {0, 9, 1}, {}},
        {Qt::NoModifier, "d.txt", 1, {0, 0, 1}, QStringLiteral("Continua in d.txt")},
        {Qt::NoModifier, "d.txt", 2, {0, 6, 1}, {}},
        {Qt::NoModifier, "b.spool", 2, {0, 4, 1}, QStringLiteral("Ricominciata dal primo spool: b.spool")},
        {Qt::ShiftModifier, "d.txt", 2, {0, 6, 1}, QStringLiteral("Ricominciata dall'ultimo spool: d.txt")},
        {Qt::ShiftModifier, "d.txt", 1, {0, 0, 1}, {}},
        {Qt::ShiftModifier, "b.spool", 2, {0, 9, 1}, QStringLiteral("Continua in b.spool")},
    };
    for (const TStep& step : steps) {
        QTest::keyClick(w.SGSpool, Qt::Key_F3, step.modifiers);
        QVERIFY(Settled(w));
        QTRY_COMPARE(w.SpoolList->SelectedName(), std::string(step.spool));
        QTRY_COMPARE(w.SGSpool->PageIndex(), step.page);
        QTRY_COMPARE(Framed(*w.SGSpool), step.frame);
        QCOMPARE(w.FindBar->Status(), step.status);
    }

    // A character that one spool alone holds: round within it.
    view->setCurrentIndex(view->model()->index(FolderRowOf(Panel(), 0xE9), 0));
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 0, 1}));
    QTest::keyClick(w.SGSpool, Qt::Key_F3);
    QVERIFY(Settled(w));
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dall'inizio"));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("b.spool"));
    QCOMPARE(Framed(*w.SGSpool), (TFrame{1, 0, 1}));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

// A byte that the spools hold but a search of them does not meet (a NUL
// inside PCL raster data) ends after one round of the spools that hold it,
// "Non trovato", instead of going from spool to spool for ever.
void TestFolderCoverage::roundOfSpoolsWithoutAMatchEnds()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("p.spool")), SpoolContainer("H=p", QByteArray("\x1B*b2W\0\xFCok\r\n", 11)));
    m_fx->Write(m_fx->Spool(QStringLiteral("q.txt")), QByteArray("H=q\r\n\x1B*b2W\0\xFC\r\n", 14));
    m_fx->Write(Table(), {});
    TFrmTabConversion& w = m_fx->Open();
    w.CbSequenze->Choose(TSequenceSet::Pcl);
    QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
    QCOMPARE(FolderCell(Panel(), 0x00, TFolderCharactersModel::ColSpools), QStringLiteral("2"));
    Panel().SetFolderScope(true);
    QTableView* view = Panel().GrdCartella;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(FolderRowOf(Panel(), 0x00), 0));
    QSignalSpy read(w.SpoolList, &TFileListBox::FolderRead);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w.FindBar->Status(), QStringLiteral("Non trovato"), 5000);
    // And it stays so: no spool is opened again.
    const int opened = read.count();
    QTest::qWait(300);
    QCOMPARE(read.count(), opened);
    QVERIFY(!w.Find().Finder().Running());
}

void TestFolderCoverage::insertsFromTheFolderScope()
{
    TFrmTabConversion& w = OpenFolder("a=A\r\n");
    Panel().SetFolderScope(true);
    QTableView* view = Panel().GrdCartella;
    view->selectionModel()->clearSelection();
    view->selectRow(FolderRowOf(Panel(), 0xE8));
    QCOMPARE(Panel().SelectedBytes(), std::string("\xE8"));
    const auto [run, keys] = InsertSelectedAndSave(Panel());
    QVERIFY(run.shown);
    QCOMPARE(keys, (QStringList{"a", QStringLiteral("è")}));
    QCOMPARE(ReadBytes(Table()), QByteArray("a=A\r\n\xE8=\r\n"));
    QTRY_COMPARE(FolderCell(Panel(), 0xE8, TFolderCharactersModel::ColInTable), QStringLiteral("sì"));
    QTRY_COMPARE(BadgeText(w, "d.txt"), QStringLiteral("✓"));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

// The marks, the folder scope and its first occurrences follow the page
// rule and the control sequences chosen, and agree with " Caratteri" of
// the spool shown; the folder is counted again for a new reading, "…"
// meanwhile, and a reading already counted comes back with no spool read.
void TestFolderCoverage::marksFollowTheReading()
{
    m_fx->MakeSpoolFolder();
    // è, on page 2 once pages begin at a form feed.
    m_fx->Write(m_fx->Spool(QStringLiteral("d.txt")), "H=d\r\nuno\r\n\fdue \xE8\r\n");
    // Form feeds at the start of lines: characters to convert unless they begin pages.
    m_fx->Write(m_fx->Spool(QStringLiteral("f.txt")), "H=f\r\n\funo\r\n\fdue\r\n");
    // ESC and ü, both inside a PCL raster row only.
    m_fx->Write(m_fx->Spool(QStringLiteral("p.spool")), SpoolContainer("H=p", "\x1B*b2W\xFC\xFCok\r\n"));
    m_fx->Write(Table(), {});
    TFrmTabConversion& w = m_fx->Open();
    QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
    using M = TFolderCharactersModel;
    struct TSeen {
        const char* d;
        const char* f;
        const char* p;
        int folderToConvert;
        const char* firstE8;
    };
    const auto expect = [&](const TSeen& seen) {
        QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
        QCOMPARE(BadgeText(w, "d.txt"), QString::fromUtf8(seen.d));
        QCOMPARE(BadgeText(w, "f.txt"), QString::fromUtf8(seen.f));
        QCOMPARE(BadgeText(w, "p.spool"), QString::fromUtf8(seen.p));
        QCOMPARE(Panel().FolderModel().ToConvertCount(), seen.folderToConvert);
        QCOMPARE(FolderCell(Panel(), 0xE8, M::ColFirst), QString::fromUtf8(seen.firstE8));
        // Each mark says what " Caratteri" says of its spool once shown.
        for (int row = 0; row < 3; ++row) {
            ClickEntry(w.SpoolList, row);
            QVERIFY(Settled(w));
            const std::string name = w.SpoolList->SelectedName();
            const QString badge = BadgeText(w, name.c_str());
            QTRY_VERIFY(w.SGSpool->Document() && w.SGSpool->Document()->Inventory().complete);
            QTRY_COMPARE(Panel().Model().ToConvertCount(), badge == QStringLiteral("✓") ? 0 : badge.toInt());
        }
    };
    expect({"2", "1", "2", 4, "d.txt:1"});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(Panel().GrdCartella->isColumnHidden(M::ColInSequences));

    w.CbSequenze->setFocus();
    QTest::keyClick(w.CbSequenze, Qt::Key_Down);
    QCOMPARE(w.Sequences(), TSequenceSet::Pcl);
    QCOMPARE(BadgeText(w, "p.spool"), QStringLiteral("…"));
    expect({"2", "1", "✓", 2, "d.txt:1"});
    if (QTest::currentTestFailed())
        return;
    // ü twice, both inside the raster row.
    QVERIFY(!Panel().GrdCartella->isColumnHidden(M::ColInSequences));
    QCOMPARE(FolderCell(Panel(), 0xFC, M::ColInSequences), QStringLiteral("2"));
    QCOMPARE(FolderCell(Panel(), 0xFC, M::ColCount), QStringLiteral("2"));

    w.CbSaltoPagina->Choose(TPageRule(TPageBreak::Start));
    expect({"1", "✓", "✓", 1, "d.txt:2"});
    if (QTest::currentTestFailed())
        return;

    // Back to readings already counted: remembered, so a spool that
    // another program holds is known all the same.
    ClickEntry(w.SpoolList, 0);
    QVERIFY(Settled(w));
    const int fd = ::open(QFile::encodeName(m_fx->Spool(QStringLiteral("p.spool"))).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    w.CbSaltoPagina->Choose(TPageRule());
    QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
    QCOMPARE(BadgeText(w, "p.spool"), QStringLiteral("✓"));
    w.CbSequenze->Choose(TSequenceSet::None);
    QTRY_VERIFY_WITH_TIMEOUT(w.FolderCoverage().Complete(), 10000);
    QCOMPARE(BadgeText(w, "p.spool"), QStringLiteral("2"));
    QCOMPARE(BadgeText(w, "f.txt"), QStringLiteral("1"));
    ::close(fd);
    QVERIFY2(m_fx->boxes.Errors().isEmpty(), qPrintable(m_fx->boxes.Errors().join(u'\n')));
}

QTEST_MAIN(TestFolderCoverage)
#include "tst_foldercoverage.moc"
