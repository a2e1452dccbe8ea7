// The table's coverage in the real window: the "Caratteri" panel (figures,
// sorting, "Solo da convertire"), going to a byte's first occurrence across
// pages, adding several bytes to the table from the panel, the table read
// again after "Salva" and after another program's change, the preview and
// the display code page.

#include "cellmarks.h"
#include "charactersmodel.h"
#include "characterspanel.h"
#include "codepage.h"
#include "codepagechoice.h"
#include "elidedlabel.h"
#include "frmtab.h"
#include "pagepreview.h"
#include "spoolgrid.h"
#include "tablecoverage.h"
#include "tablewatcher.h"
#include "valuelisteditor.h"
#include "characterrows.h"
#include "findhelpers.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Page 1: ten a's, nine b's; page 2 ends with a line of a form feed alone;
// page 3 holds É twice; page 4 escape and é.
const QByteArray kSpool = "H=1\r\naaaaaaaaaa\r\nbbbbbbbbb\f\r\n"
                          "xyz\r\n\f\r\n"
                          "uno \xC9 due\r\nfine \xC9\f\r\n"
                          "\x1B\xE9\r\n";

// Where to click on a row, scrolled into view first.
QPoint RowCenter(const TCharactersPanel& panel, int row)
{
    const QModelIndex index = panel.GrdCaratteri->model()->index(row, 1);
    panel.GrdCaratteri->scrollTo(index);
    return panel.GrdCaratteri->visualRect(index).center();
}

// Replaces the file by a rename, as an editor that saves safely does.
void ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    WriteBytes(temporary, bytes);
    QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
}

// The colour most pixels inside a cell of the grid have: its background.
QColor CellBackground(TSpoolGrid& grid, int col, int row)
{
    const QImage image = grid.viewport()->grab().toImage();
    const QRect area = grid.CellRect(col, row).adjusted(1, 1, -1, -1);
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// A double click as the window system delivers it: press, release, then
// the double click and its release.
void DoubleClickRow(const TCharactersPanel& panel, unsigned char byte)
{
    QWidget* viewport = panel.GrdCaratteri->viewport();
    const QPoint at = RowCenter(panel, RowOf(panel, byte));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

} // namespace

class TestTableCoverage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelCountsEveryShownByte();
    void sortsByAnyColumnAsNumbers();
    void onlyToConvert();
    void goesToTheFirstOccurrenceAcrossPages();
    void f3RepeatsWhicheverSearchCameLast();
    void insertsSeveralCharactersAndReadsTheTableAgain();
    void tableChangedByAnotherProgram();
    void marksTintCellsByTheirEntry();
    void marksShowWithATableWithoutEntries_data();
    void marksShowWithATableWithoutEntries();
    void previewShowsThePageAsItWillComeOut();
    void codePageChangesWhatIsShownNotTheBytes();
    void headerFollowsTheCodePage();
    void tableAbsenceIsSaidAndFollowed();
    void toConvertCountFollowsTheTable();
    void insertWithNoRowSaysWhy();

private:
    TFrmTabConversion& ShowSpool(const QByteArray& table = {});
    TCharactersPanel& Panel() const { return *m_fx->window->PnlCaratteri; }
    QString Table() const { return m_fx->App(QStringLiteral("CvTable")); }

    std::unique_ptr<TAppFixture> m_fx;
};

void TestTableCoverage::init() { m_fx = std::make_unique<TAppFixture>(); }

void TestTableCoverage::cleanup() { m_fx.reset(); }

TFrmTabConversion& TestTableCoverage::ShowSpool(const QByteArray& table)
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("prova.txt")), kSpool);
    m_fx->Write(Table(), table);
    TFrmTabConversion& window = m_fx->Open();
    ClickEntry(window.SpoolList, 0);
    // The figures are complete once the background scan is.
    [&] { QTRY_VERIFY(window.PnlCaratteri->Model().Inventory().complete); }();
    return window;
}

void TestTableCoverage::panelCountsEveryShownByte()
{
    ShowSpool("\xE9=e'\r\n");
    // Line ends and the form feeds that end pages are not shown, so not listed.
    QCOMPARE(ShownBytes(Panel()),
             (QList<int>{0x1B, ' ', 'a', 'b', 'd', 'e', 'f', 'i', 'n', 'o', 'u', 'x', 'y', 'z', 0xC9, 0xE9}));
    using M = TCharactersModel;
    QCOMPARE(Cell(Panel(), 0xC9, M::ColCharacter), QStringLiteral("É"));
    QCOMPARE(Cell(Panel(), 0xC9, M::ColDecimal), QStringLiteral("201"));
    QCOMPARE(Cell(Panel(), 0xC9, M::ColHex), QStringLiteral("C9"));
    QCOMPARE(Cell(Panel(), 0xC9, M::ColCount), QStringLiteral("2"));
    QCOMPARE(Cell(Panel(), 0xC9, M::ColFirstPage), QStringLiteral("3"));
    QCOMPARE(Cell(Panel(), 0xC9, M::ColInTable), QStringLiteral("no"));
    QCOMPARE(Cell(Panel(), 0xE9, M::ColInTable), QStringLiteral("sì"));
    QCOMPARE(Cell(Panel(), 0xE9, M::ColReplacement), QStringLiteral("e'"));
    QCOMPARE(Cell(Panel(), 0x1B, M::ColCharacter), QString(QChar(0x241B)));
    // A blank alone would hide the space.
    QCOMPARE(Cell(Panel(), ' ', M::ColCharacter), QStringLiteral("␠"));
    QCOMPARE(Panel().LblCaratteri->text(), QStringLiteral(" Caratteri"));
}

void TestTableCoverage::sortsByAnyColumnAsNumbers()
{
    ShowSpool();
    QHeaderView* header = Panel().GrdCaratteri->horizontalHeader();
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    clickHeader(TCharactersModel::ColCount);
    // Ascending counts: 1 before 2 before 9 before 10, as numbers.
    const QList<int> byCount = ShownBytes(Panel());
    QCOMPARE(byCount.indexOf('b') + 1, byCount.indexOf('a'));
    QCOMPARE(byCount.last(), int('a'));
    QVERIFY(byCount.indexOf(0xC9) < byCount.indexOf('b'));
    clickHeader(TCharactersModel::ColCount);
    QCOMPARE(ShownBytes(Panel()).first(), byCount.last());
    clickHeader(TCharactersModel::ColFirstPage);
    const QList<int> byPage = ShownBytes(Panel());
    QVERIFY(byPage.indexOf('a') < byPage.indexOf('x'));
    QVERIFY(byPage.indexOf('x') < byPage.indexOf(0xC9));
    QVERIFY(byPage.indexOf(0xC9) < byPage.indexOf(0x1B));
}

void TestTableCoverage::onlyToConvert()
{
    ShowSpool("\xE9=e'\r\n\x1B\r\n");
    QTest::mouseClick(Panel().ChkSoloDaConvertire, Qt::LeftButton);
    // É has no entry; é has one; "\x1B" alone on a line is no entry, so
    // escape still needs one.
    QCOMPARE(ShownBytes(Panel()), (QList<int>{0x1B, 0xC9}));
    QTest::mouseClick(Panel().ChkSoloDaConvertire, Qt::LeftButton);
    QCOMPARE(ShownBytes(Panel()).size(), 16);
}

void TestTableCoverage::goesToTheFirstOccurrenceAcrossPages()
{
    TFrmTabConversion& w = ShowSpool();
    QCOMPARE(w.SGSpool->PageIndex(), 1);

    // A double click on É's row: page 3, "uno É due", the É framed.
    QSignalSpy chosen(&Panel(), &TCharactersPanel::ByteChosen);
    DoubleClickRow(Panel(), 0xC9);
    QCOMPARE(chosen.count(), 1);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 4, 1}));
    QCOMPARE(w.SGSpool->CurrentCell().X, 4);
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
    QVERIFY(w.BtnPageSpoolForward->isEnabled());

    // Enter on é's row: page 4, the second cell of its only line.
    Panel().GrdCaratteri->setFocus();
    Panel().GrdCaratteri->setCurrentIndex(Panel().GrdCaratteri->model()->index(RowOf(Panel(), 0xE9), 0));
    QTest::keyClick(Panel().GrdCaratteri, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 4);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 1, 1}));
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    QCOMPARE(w.SGSpool->Cells(1, 0), std::string("\xE9"));

    // Back to the first page for 'b', on its second line.
    DoubleClickRow(Panel(), 'b');
    QTRY_COMPARE(w.SGSpool->PageIndex(), 1);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 0, 1}));
    QVERIFY(!w.BtnPageSpoolBack->isEnabled());
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestTableCoverage::f3RepeatsWhicheverSearchCameLast()
{
    TFrmTabConversion& w = ShowSpool();
    // A character chosen in the panel, then F3 right there: its next
    // occurrence, then round to the first again, and back with Shift+F3.
    DoubleClickRow(Panel(), 0xC9);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 4, 1}));
    QTest::keyClick(Panel().GrdCaratteri, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 5, 1}));
    QCOMPARE(w.SGSpool->PageIndex(), 3);
    QTest::keyClick(Panel().GrdCaratteri, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 4, 1}));
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dall'inizio"));
    QTest::keyClick(w.SGSpool, Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 5, 1}));
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dalla fine"));

    // The find bar's text, then F3: that text again, across pages.
    Type(w, QStringLiteral("b"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 1);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 0, 1}));
    w.SGSpool->setFocus();
    QTest::keyClick(w.SGSpool, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 1, 1}));

    // A character of the panel again: F3 follows it, not the bar's text.
    DoubleClickRow(Panel(), 'a');
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 0, 1}));
    QTest::keyClick(Panel().GrdCaratteri, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 1, 1}));
    QVERIFY(Settled(w));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestTableCoverage::insertsSeveralCharactersAndReadsTheTableAgain()
{
    TFrmTabConversion& w = ShowSpool("a=A\r\n");
    QTableView* view = Panel().GrdCaratteri;
    view->selectionModel()->clearSelection();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowCenter(Panel(), RowOf(Panel(), 0xC9)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(Panel(), RowOf(Panel(), 0x1B)));
    QCOMPARE(Panel().SelectedBytes(), std::string("\x1B\xC9"));

    const auto [run, keys] = InsertSelectedAndSave(Panel());
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    // One new entry per character, in code order, after the table's own.
    QCOMPARE(keys, (QStringList{"a", QString(QChar(0x241B)), QStringLiteral("É")}));
    QCOMPARE(ReadBytes(Table()), QByteArray("a=A\r\n\x1B=\r\n\xC9=\r\n"));
    // Read again as soon as the dialog is gone, not only when the watcher notices.
    QCOMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColInTable), QStringLiteral("sì"));
    QCOMPARE(Cell(Panel(), 0x1B, TCharactersModel::ColInTable), QStringLiteral("sì"));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
    Q_UNUSED(w);
}

void TestTableCoverage::tableChangedByAnotherProgram()
{
    TFrmTabConversion& w = ShowSpool("\xC9=E\r\n");
    QCOMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("E"));

    // Rewritten in place.
    WriteBytes(Table(), "\xC9=E1\r\n");
    QTRY_COMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("E1"));
    // Replaced by a rename: the new file is watched in turn.
    ReplaceFile(Table(), "\xC9=E2\r\n");
    QTRY_COMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("E2"));
    WriteBytes(Table(), "\xC9=E3\r\n");
    QTRY_COMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("E3"));
    // Removed: no entries, and the panel says why; back again: read again.
    QVERIFY(QFile::remove(Table()));
    QTRY_COMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColInTable), QStringLiteral("no"));
    QVERIFY(w.Coverage().Watcher().Problem().contains(QStringLiteral("Cannot open file")));
    QVERIFY(Panel().toolTip().contains(QStringLiteral("CvTable non letta")));
    WriteBytes(Table(), "\xC9=E4\r\n");
    QTRY_COMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("E4"));
    QVERIFY(Panel().toolTip().isEmpty());
}

// Nothing has an entry yet: every byte outside printable ASCII is marked
// from the start, although the table never changed.
void TestTableCoverage::marksShowWithATableWithoutEntries_data()
{
    QTest::addColumn<bool>("tableThere");
    QTest::newRow("empty CvTable") << true;
    QTest::newRow("no CvTable") << false;
}

void TestTableCoverage::marksShowWithATableWithoutEntries()
{
    QFETCH(bool, tableThere);
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("prova.txt")), kSpool);
    if (tableThere)
        m_fx->Write(Table(), {});
    TFrmTabConversion& w = m_fx->Open();
    ClickEntry(w.SpoolList, 0);
    QTest::mouseClick(w.BtnPageSpoolForward, Qt::LeftButton);
    QTest::mouseClick(w.BtnPageSpoolForward, Qt::LeftButton);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    // "uno É due": É is to convert, the blank beside it is not.
    QCOMPARE(CellBackground(*w.SGSpool, 4, 0), kMarkToConvert);
    QCOMPARE(CellBackground(*w.SGSpool, 3, 0), w.SGSpool->Color());
}

void TestTableCoverage::marksTintCellsByTheirEntry()
{
    TFrmTabConversion& w = ShowSpool("a=A\r\n");
    QVERIFY(w.ChkEvidenzia->isChecked());
    const QColor plain = w.SGSpool->Color();
    // Page 1: a has an entry, b is printable ASCII and needs none.
    QTRY_COMPARE(CellBackground(*w.SGSpool, 1, 0), kMarkInTable);
    QCOMPARE(CellBackground(*w.SGSpool, 1, 1), plain);
    QTest::mouseClick(w.BtnPageSpoolForward, Qt::LeftButton);
    QTest::mouseClick(w.BtnPageSpoolForward, Qt::LeftButton);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    // "uno É due": É has no entry, the blank beside it needs none.
    QCOMPARE(CellBackground(*w.SGSpool, 4, 0), kMarkToConvert);
    QCOMPARE(CellBackground(*w.SGSpool, 3, 0), plain);

    QTest::mouseClick(w.ChkEvidenzia, Qt::LeftButton);
    QCOMPARE(CellBackground(*w.SGSpool, 4, 0), plain);
    QTest::mouseClick(w.ChkEvidenzia, Qt::LeftButton);
    QCOMPARE(CellBackground(*w.SGSpool, 4, 0), kMarkToConvert);

    // Another program gives É an entry: its cells change colour.
    WriteBytes(Table(), "a=A\r\n\xC9=E\r\n");
    QTRY_COMPARE(CellBackground(*w.SGSpool, 4, 0), kMarkInTable);
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestTableCoverage::previewShowsThePageAsItWillComeOut()
{
    TFrmTabConversion& w = ShowSpool("a=A\r\n\xE9=e'\r\n\f=<FF>\r\n");
    QTest::mouseClick(w.ChkAnteprima, Qt::LeftButton);
    QVERIFY(w.MemAnteprima->isVisible());
    QVERIFY(!w.SGSpool->isVisible());
    // The form feed that ends the page is replaced too.
    QCOMPARE(w.MemAnteprima->toPlainText(), QStringLiteral("AAAAAAAAAA\nbbbbbbbbb<FF>"));

    // It follows the pages: on page 4, escape has no entry and is marked.
    DoubleClickRow(Panel(), 0xE9);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 4);
    QCOMPARE(w.MemAnteprima->toPlainText(), QString(QChar(0x241B)) + QStringLiteral("e'"));
    const QTextBlock line = w.MemAnteprima->document()->firstBlock();
    const auto formats = line.textFormats();
    QCOMPARE(formats.size(), 2);
    QCOMPARE(formats[0].length, 1);
    QCOMPARE(formats[0].format.background().color(), QColor(0xFF, 0xDC, 0xB4));
    QCOMPARE(formats[1].format.background().style(), Qt::NoBrush);
    QTest::mouseClick(w.BtnPageSpoolBack, Qt::LeftButton);
    QTRY_COMPARE(w.MemAnteprima->toPlainText(), QStringLiteral("uno É due\nfine É<FF>"));

    // Another table shows at once; without an entry the final form feed shows nothing.
    WriteBytes(Table(), "\xC9=E\r\n");
    QTRY_COMPARE(w.MemAnteprima->toPlainText(), QStringLiteral("uno E due\nfine E"));

    QTest::mouseClick(w.ChkAnteprima, Qt::LeftButton);
    QVERIFY(!w.MemAnteprima->isVisible());
    QVERIFY(w.SGSpool->isVisible());
}

void TestTableCoverage::codePageChangesWhatIsShownNotTheBytes()
{
    TFrmTabConversion& w = ShowSpool("\xC9=+\r\n");
    QCOMPARE(w.Coverage().DisplayCodePage().Id(), TCodePageId::Windows1252);
    const int cp437 = w.CbCodePage->findText(QStringLiteral("CP437"));
    QVERIFY(cp437 > 0);
    w.CbCodePage->setCurrentIndex(cp437);
    emit w.CbCodePage->activated(cp437);
    QCOMPARE(w.Coverage().DisplayCodePage().Id(), TCodePageId::Cp437);
    QCOMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColCharacter), QStringLiteral("╔"));
    QCOMPARE(Cell(Panel(), 0xE9, TCharactersModel::ColCharacter), QStringLiteral("Θ"));
    QCOMPARE(Cell(Panel(), 0xC9, TCharactersModel::ColReplacement), QStringLiteral("+"));
    // The grid draws and names the bytes the same way.
    QCOMPARE(w.SGSpool->ByteCharacters()[0xC9].character, u'╔');
    QVERIFY(!w.SGSpool->ByteCharacters()[0xC9].dim);

    // The find bar: what is typed is the byte the code page shows it as.
    Type(w, QStringLiteral("╔"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 4, 1}));
    // É is byte 0x90 in CP437, which the spool does not hold.
    Type(w, QStringLiteral("É"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Non trovato"));

    // The key column of "Tabella" too; the bytes written stay the bytes.
    DoubleClickRow(Panel(), 0xE9);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 4);
    QCOMPARE(w.SGSpool->Hint(1, 0), QStringLiteral("Carattere: Θ — codice 233 (0xE9)"));
    QCOMPARE(w.SGSpool->Cells(1, 0), std::string("\xE9"));
    Panel().GrdCaratteri->selectionModel()->clearSelection();
    Panel().GrdCaratteri->setCurrentIndex(Panel().GrdCaratteri->model()->index(RowOf(Panel(), 0xE9), 0));
    const auto [run, keys] = InsertSelectedAndSave(Panel());
    QVERIFY(run.shown);
    QCOMPARE(keys, (QStringList{QStringLiteral("╔"), QStringLiteral("Θ")}));
    QCOMPARE(ReadBytes(Table()), QByteArray("\xC9=+\r\n\xE9=\r\n"));
}


// The header items are bytes too: the list shows them in the code page
// chosen, and keeps them as they were.
void TestTableCoverage::headerFollowsTheCodePage()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("forli.txt")), "CITTA=Forl\xEC\r\nriga\r\n");
    m_fx->Write(Table(), {});
    TFrmTabConversion& w = m_fx->Open();
    ClickEntry(w.SpoolList, 0);
    const QModelIndex value = w.vlsSpool->model()->index(0, 1);
    QCOMPARE(value.data().toString(), QStringLiteral("Forlì"));
    w.CbCodePage->setFocus();
    QTest::keyClick(w.CbCodePage, Qt::Key_Down); // CP437
    QTest::keyClick(w.CbCodePage, Qt::Key_Down); // CP850
    QCOMPARE(w.CbCodePage->currentText(), QStringLiteral("CP850"));
    QCOMPARE(value.data().toString(), QStringLiteral("Forlý"));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"CITTA=Forl\xEC"});
}

// No CvTable: the strip says where it is missing and how to make one; the
// table coming, emptied and going is followed within a second, an empty
// table included. The window never makes the table itself.
void TestTableCoverage::tableAbsenceIsSaidAndFollowed()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("prova.txt")), kSpool);
    TFrmTabConversion& w = m_fx->Open();
    ClickEntry(w.SpoolList, 0);
    const TElidedLabel& note = *Panel().LblNota;
    QVERIFY(note.isVisible());
    QCOMPARE(note.FullText(), QStringLiteral("CvTable non esiste in %1: per crearne una vuota, touch \"%2\"")
                                  .arg(m_fx->App(), Table()));
    QVERIFY(!QFile::exists(Table()));

    m_fx->Write(Table(), {});
    QTRY_VERIFY_WITH_TIMEOUT(note.FullText().isEmpty(), 1000);
    m_fx->Write(Table(), "\xC9=E\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Cell(Panel(), 0xC9, TCharactersModel::ColInTable), QStringLiteral("sì"), 1000);
    m_fx->Write(Table(), {});
    QTRY_COMPARE_WITH_TIMEOUT(Cell(Panel(), 0xC9, TCharactersModel::ColInTable), QStringLiteral("no"), 1000);
    QVERIFY(note.FullText().isEmpty());
    QVERIFY(QFile::remove(Table()));
    QTRY_VERIFY_WITH_TIMEOUT(note.FullText().startsWith(QStringLiteral("CvTable non esiste in ")), 1000);
    QVERIFY(!QFile::exists(Table()));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

// "N da convertire" beside the filter counts the rows it would keep, and
// follows the table.
void TestTableCoverage::toConvertCountFollowsTheTable()
{
    TFrmTabConversion& w = ShowSpool();
    QTest::mouseClick(Panel().ChkSoloDaConvertire, Qt::LeftButton);
    const int kept = Panel().GrdCaratteri->model()->rowCount();
    QVERIFY(kept >= 3); // É, escape, é at least
    QCOMPARE(Panel().LblDaConvertire->text(), QStringLiteral("%1 da convertire").arg(kept));
    WriteBytes(Table(), "\xC9=E\r\n");
    QTRY_COMPARE(Panel().LblDaConvertire->text(), QStringLiteral("%1 da convertire").arg(kept - 1));
    QCOMPARE(Panel().GrdCaratteri->model()->rowCount(), kept - 1);
    Q_UNUSED(w);
}

// "Inserisci nella Tabella" with no row says why on the strip, until a row
// is chosen.
void TestTableCoverage::insertWithNoRowSaysWhy()
{
    ShowSpool();
    Panel().GrdCaratteri->selectionModel()->clear();
    QTest::mouseClick(Panel().BtnInserisci, Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Panel().LblNota->FullText(), QStringLiteral("Nessuna riga selezionata: scegliere i caratteri da inserire"));
    QTest::mouseClick(Panel().GrdCaratteri->viewport(), Qt::LeftButton, {}, RowCenter(Panel(), 0));
    QVERIFY(Panel().LblNota->FullText().isEmpty());
}

QTEST_MAIN(TestTableCoverage)
#include "tst_tablecoverage.moc"
