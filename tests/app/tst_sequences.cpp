// Printer control sequences in the real window: nothing changes while
// "Sequenze di controllo" is "nessuna"; a spool that starts as a printer
// job says so; choosing PCL reads the spool again on the page it was on,
// tints the cells of each sequence and names it in the hint, counts the
// bytes inside sequences apart in the panel ("Solo da convertire" leaves
// out those that show only there); the choice is remembered.

#include "cellmarks.h"
#include "charactersmodel.h"
#include "characterspanel.h"
#include "controlsequences.h"
#include "pagecursor.h"
#include "pagepreview.h"
#include "pagesequences.h"
#include "sequencechoice.h"
#include "sequencelist.h"
#include "sequencesetting.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "windowfixture.h"
#include "windowstate.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>

#include <algorithm>
#include <map>

namespace {

// Page 1 is a PCL job's start; page 2 holds a raster row whose two bytes
// 0xB1 0xB2 show nowhere else, and 0xB1 once more outside; page 3 plain text.
const QByteArray kJob = "LAVORO=1\r\n"
                        "\x1b" "E\x1b(s3BTitolo\r\nriga\f\r\n"
                        "\x1b*b2W\xb1\xb2 dopo \xb3\r\n\f\r\n"
                        "fine \xb1\r\n";

QList<int> ShownBytes(const TCharactersPanel& panel)
{
    QList<int> bytes;
    const QAbstractItemModel* model = panel.GrdCaratteri->model();
    for (int r = 0; r < model->rowCount(); ++r)
        bytes << model->index(r, 0).data(TCharactersModel::kByteRole).toInt();
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

QString Cell(const TCharactersPanel& panel, unsigned char byte, int column)
{
    const QAbstractItemModel* model = panel.GrdCaratteri->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data(TCharactersModel::kByteRole).toInt() == byte)
            return model->index(r, column).data().toString();
    return {};
}

} // namespace

class TestSequences : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noneChangesNothingAndOffersTheChoice();
    void choosingPclShowsTheSequences();
    void escpStartOffersEscp();
    void nulInsideASequenceIsACell();
    void choiceIsRemembered();

private:
    TFrmTabConversion& ShowJob(const QByteArray& text = kJob);
    QString SettingsFile() const { return m_fx->Current(QStringLiteral("spooltab.conf")); }
    std::unique_ptr<TAppFixture> m_fx;
};

void TestSequences::init() { m_fx = std::make_unique<TAppFixture>(); }

void TestSequences::cleanup() { m_fx.reset(); }

TFrmTabConversion& TestSequences::ShowJob(const QByteArray& text)
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("lavoro.txt")), text);
    m_fx->Write(m_fx->App(QStringLiteral("CvTable")), {});
    TFrmTabConversion& window = m_fx->Open();
    ClickEntry(window.SpoolList, 0);
    [&] { QTRY_VERIFY(window.PnlCaratteri->Model().Inventory().complete); }();
    return window;
}

void TestSequences::noneChangesNothingAndOffersTheChoice()
{
    TFrmTabConversion& window = ShowJob();
    QCOMPARE(window.CbSequenze->currentText(), QStringLiteral("nessuna"));
    QVERIFY(!window.SGSpool->SequenceCells());
    QCOMPARE(window.SGSpool->Hint(0, 0), QStringLiteral("Carattere: ␛ — codice 27 (0x1B)"));
    QVERIFY(window.PnlCaratteri->GrdCaratteri->isColumnHidden(TCharactersModel::ColInSequences));
    QVERIFY(!window.PnlCaratteri->Model().Inventory().sequences);
    QVERIFY(window.LblSequenze->isVisible());
    QVERIFY(window.LblSequenze->text().contains(QStringLiteral("ESC E")));
    QVERIFY(window.LblSequenze->text().contains(QStringLiteral("href=\"pcl\"")));
    // The link makes the choice.
    emit window.LblSequenze->linkActivated(QStringLiteral("pcl"));
    QCOMPARE(window.Sequences(), TSequenceSet::Pcl);
    QCOMPARE(window.CbSequenze->currentText(), QStringLiteral("PCL"));
    QVERIFY(!window.LblSequenze->isVisible());
}

void TestSequences::choosingPclShowsTheSequences()
{
    TFrmTabConversion& window = ShowJob();
    TCharactersPanel& panel = *window.PnlCaratteri;
    window.PageCursor().GoTo(2);
    QTRY_COMPARE(window.SGSpool->PageIndex(), 2);
    // From the keyboard, as the operator would: nessuna, then PCL.
    window.CbSequenze->setFocus();
    QTest::keyClick(window.CbSequenze, Qt::Key_Down);
    QCOMPARE(window.Sequences(), TSequenceSet::Pcl);
    // Read again, and back on its page.
    QTRY_COMPARE(window.SGSpool->PageIndex(), 2);
    QTRY_VERIFY(panel.Model().Inventory().complete);
    QTRY_VERIFY(window.SGSpool->SequenceCells() && !window.SGSpool->SequenceCells()->Empty());
    // "ESC * b 2 W" and its data are the first cells of page 2; " dopo" is text.
    QCOMPARE(window.SGSpool->Hint(0, 0), QStringLiteral("Sequenza PCL: ESC * b 2 W"));
    QCOMPARE(window.SGSpool->Hint(6, 0), QStringLiteral("Sequenza PCL: ESC * b 2 W"));
    QCOMPARE(window.SGSpool->Hint(7, 0), QStringLiteral("Carattere: ␠ — codice 32 (0x20)"));
    window.PageCursor().GoTo(1);
    QTRY_COMPARE(window.SGSpool->PageIndex(), 1);
    QTRY_COMPARE(window.SGSpool->Hint(3, 0), QStringLiteral("Sequenza PCL: ESC ( s 3 B"));
    QCOMPARE(window.SGSpool->Hint(7, 0), QStringLiteral("Carattere: T — codice 84 (0x54)"));
    // The preview marks what lies inside sequences; the text is as it was.
    QTest::mouseClick(window.ChkAnteprima, Qt::LeftButton);
    auto background = [&](int position) {
        QTextCursor cursor(window.MemAnteprima->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().background().color();
    };
    QVERIFY(window.MemAnteprima->toPlainText().startsWith(QStringLiteral("␛E␛(s3BTitolo")));
    QCOMPARE(background(0), kMarkSequence);
    QCOMPARE(background(6), kMarkSequence);
    QVERIFY(background(7) != kMarkSequence);
    QTest::mouseClick(window.ChkAnteprima, Qt::LeftButton);

    // The panel counts the bytes inside sequences apart.
    QVERIFY(!panel.GrdCaratteri->isColumnHidden(TCharactersModel::ColInSequences));
    QCOMPARE(Cell(panel, 0x1B, TCharactersModel::ColCount), QStringLiteral("3"));
    QCOMPARE(Cell(panel, 0x1B, TCharactersModel::ColInSequences), QStringLiteral("3"));
    QCOMPARE(Cell(panel, 0xB1, TCharactersModel::ColCount), QStringLiteral("2"));
    QCOMPARE(Cell(panel, 0xB1, TCharactersModel::ColInSequences), QStringLiteral("1"));
    // Escape and 0xB2 show only inside sequences: not to convert.
    QTest::mouseClick(panel.ChkSoloDaConvertire, Qt::LeftButton);
    QCOMPARE(ShownBytes(panel), (QList<int>{0xB1, 0xB3}));
    QCOMPARE(panel.LblDaConvertire->text(), QStringLiteral("2 da convertire"));
    QTest::mouseClick(panel.ChkSoloDaConvertire, Qt::LeftButton);

    // The second tab lists the kinds of sequence; Enter goes to a kind's first page.
    QVERIFY(panel.Tabs() && panel.Tabs()->count() == 2);
    QCOMPARE(panel.Tabs()->tabText(1), QStringLiteral("Sequenze"));
    TSequenceList& list = *window.GrdSequenze;
    QCOMPARE(list.RowCount(), 3);
    QStringList kinds;
    for (int r = 0; r < 3; ++r)
        kinds << list.model()->index(r, TSequenceList::ColSequence).data().toString() + u' ' +
                     list.model()->index(r, TSequenceList::ColCount).data().toString() + u' ' +
                     list.model()->index(r, TSequenceList::ColFirstPage).data().toString();
    QCOMPARE(kinds, QStringList({"ESC ( s 3 B 1 1", "ESC * b # W 1 2", "ESC E 1 1"}));
    panel.Tabs()->setCurrentIndex(1);
    list.setCurrentIndex(list.model()->index(1, 0));
    QTest::keyClick(&list, Qt::Key_Return);
    QTRY_COMPARE(window.SGSpool->PageIndex(), 2);
    panel.Tabs()->setCurrentIndex(0);

    // Back to nessuna: as before.
    QTest::keyClick(window.CbSequenze, Qt::Key_Up);
    QCOMPARE(window.Sequences(), TSequenceSet::None);
    QTRY_VERIFY(panel.Model().Inventory().complete);
    QVERIFY(!window.SGSpool->SequenceCells());
    QVERIFY(panel.GrdCaratteri->isColumnHidden(TCharactersModel::ColInSequences));
    QTest::mouseClick(panel.ChkSoloDaConvertire, Qt::LeftButton);
    QCOMPARE(ShownBytes(panel), (QList<int>{0x1B, 0xB1, 0xB2, 0xB3}));
    QCOMPARE(panel.Tabs()->count(), 1);
}

void TestSequences::escpStartOffersEscp()
{
    TFrmTabConversion& window = ShowJob("H\r\n\x1b@\x1bR\x06testo\r\n");
    QVERIFY(window.LblSequenze->isVisible());
    QVERIFY(window.LblSequenze->text().contains(QStringLiteral("href=\"escp\"")));
    emit window.LblSequenze->linkActivated(QStringLiteral("escp"));
    QTRY_VERIFY(window.SGSpool->SequenceCells());
    QCOMPARE(window.SGSpool->Hint(3, 0), QStringLiteral("Sequenza ESC/P: ESC R 6"));
    // A spool that starts otherwise says nothing.
    m_fx->Write(m_fx->Spool(QStringLiteral("altro.txt")), "H\r\ntesto \x1b" "E\r\n");
    window.OpenFile(m_fx->Spool(QStringLiteral("altro.txt")).toStdString());
    window.CbSequenze->Choose(TSequenceSet::None);
    QVERIFY(!window.LblSequenze->isVisible());
}

// The colours of a grid cell's pixels, by how many show each.
std::map<QRgb, int> CellColours(TSpoolGrid& grid, int col, int row)
{
    const QImage image = grid.viewport()->grab().toImage();
    const QRect area = grid.CellRect(col, row).adjusted(1, 1, -1, -1);
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

QRgb MostOf(const std::map<QRgb, int>& counts)
{
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first;
}

// ESC/P's draft mode ESC x 0: its NUL does not end the text under ESC/P, and
// shows as a cell of the sequence, its picture on the sequence's tint; the
// NUL after "è" ends the text. Under "nessuna" the text ends at ESC x.
void TestSequences::nulInsideASequenceIsACell()
{
    TFrmTabConversion& window = ShowJob(QByteArray("H\r\n\x1b@\x1bx\0Bozza\r\n\f\r\nriga \xe8\r\n\0dopo \xf2", 33));
    TCharactersPanel& panel = *window.PnlCaratteri;
    QCOMPARE(window.SGSpool->Document()->PageCount(), 1u);
    QCOMPARE(window.SGSpool->Hint(4, 0), QString());
    window.CbSequenze->Choose(TSequenceSet::Escp);
    QTRY_VERIFY(window.SGSpool->SequenceCells() && !window.SGSpool->SequenceCells()->Empty());
    QTRY_VERIFY(panel.Model().Inventory().complete);
    QCOMPARE(window.SGSpool->Document()->PageCount(), 2u);
    QCOMPARE(window.SGSpool->Hint(4, 0), QStringLiteral("Sequenza ESC/P: ESC x 0"));
    QCOMPARE(window.SGSpool->Hint(5, 0), QStringLiteral("Carattere: B — codice 66 (0x42)"));
    const std::map<QRgb, int> nul = CellColours(*window.SGSpool, 4, 0);
    QCOMPARE(MostOf(nul), MostOf(CellColours(*window.SGSpool, 3, 0)));
    QVERIFY2(nul.size() > 1, "the NUL's cell shows its picture");
    // Counted inside sequences, never to convert; ò past the end is not counted.
    QCOMPARE(Cell(panel, 0x00, TCharactersModel::ColCount), QStringLiteral("1"));
    QCOMPARE(Cell(panel, 0x00, TCharactersModel::ColInSequences), QStringLiteral("1"));
    QCOMPARE(Cell(panel, 0xF2, TCharactersModel::ColCount), QString());
    QTest::mouseClick(panel.ChkSoloDaConvertire, Qt::LeftButton);
    QCOMPARE(ShownBytes(panel), (QList<int>{0xE8}));
    QTest::mouseClick(panel.ChkSoloDaConvertire, Qt::LeftButton);
}

void TestSequences::choiceIsRemembered()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    QCOMPARE(StoredSequenceSet(settings), TSequenceSet::None);
    settings.setValue(QStringLiteral("display/sequences"), QStringLiteral("bogus"));
    QCOMPARE(StoredSequenceSet(settings), TSequenceSet::None);
    {
        TFrmTabConversion& window = m_fx->Open();
        RestoreWindowState(window, settings);
        SaveChoicesAsMade(window, settings);
        window.CbSequenze->setFocus();
        QTest::keyClick(window.CbSequenze, Qt::Key_End);
        QCOMPARE(window.Sequences(), TSequenceSet::Escp);
        QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("display/sequences").toString(),
                 QStringLiteral("escp"));
    }
    m_fx->window.reset();
    m_fx->window = std::make_unique<TFrmTabConversion>();
    RestoreWindowState(*m_fx->window, settings);
    QCOMPARE(m_fx->window->Sequences(), TSequenceSet::Escp);
    QCOMPARE(m_fx->window->CbSequenze->currentText(), QStringLiteral("ESC/P"));
}

QTEST_MAIN(TestSequences)
#include "tst_sequences.moc"
