// "Proponi…" on the " Caratteri" strip of the real window: for the
// selected rows, or for every character of the spool still to convert;
// the proposals reach "Tabella" and, once saved, the panel.

#include "charactersmodel.h"
#include "characterspanel.h"
#include "frmtab.h"
#include "frmtabconversion.h"
#include "valuelisteditor.h"
#include "characterrows.h"
#include "windowfixture.h"
#include "../tabledialog/proposaldriver.h"

#include <QLabel>
#include <QSettings>
#include <QTableView>

namespace {

// Escape, É and é beside plain letters, in Windows-1252.
const QByteArray kSpool = "H=1\r\naaa \xC9\r\n\x1B\xE9\r\n";

QByteArrayList Lines(const TValueListEditor& editor) { return HeaderLines(editor); }
using ByteLines = QByteArrayList;

} // namespace

class TestProposalStrip : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<TAppFixture>();
        // selectedRowsOnly expects the target Cp1252 without choosing one, so a target left in the
        // settings by an earlier run would change its result.
        QSettings(QStringLiteral("spooltab"), QStringLiteral("spooltab")).remove(QStringLiteral("proposals/target"));
    }
    void cleanup() { m_fx.reset(); }

    void everyCharacterToConvertWithoutSelection();
    void selectedRowsOnly();

private:
    TFrmTabConversion& ShowSpool();
    TCharactersPanel& Panel() const { return *m_fx->window->PnlCaratteri; }
    QString Table() const { return m_fx->App(QStringLiteral("CvTable")); }

    std::unique_ptr<TAppFixture> m_fx;
};

// The table is written before the window opens and already converts "a", which leaves 0x1B, 0xC9
// and 0xE9 as the characters to convert.
TFrmTabConversion& TestProposalStrip::ShowSpool()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("prova.txt")), kSpool);
    m_fx->Write(Table(), "a=A\r\n");
    TFrmTabConversion& window = m_fx->Open();
    ClickEntry(window.SpoolList, 0);
    // QTRY_VERIFY returns without a value when it fails, which a function that returns a reference
    // cannot do, so it sits in a void lambda. After a timeout the test is marked as failed but
    // still goes on with the window.
    [&] { QTRY_VERIFY(window.PnlCaratteri->Model().Inventory().complete); }();
    return window;
}

void TestProposalStrip::everyCharacterToConvertWithoutSelection()
{
    ShowSpool();
    Panel().GrdCaratteri->selectionModel()->clearSelection();
    QVERIFY(!Panel().BtnProponi->text().isEmpty());
    const TRuns runs = Drive([&] { QTest::mouseClick(Panel().BtnProponi, Qt::LeftButton); },
                             [&](TFrmProponi& ask) {
                                 ChooseTarget(ask, TProposalTarget::Ascii);
                                 // ASCII has no proposal for escape, so the note names it and the
                                 // table dialog gets rows for 0xC9 and 0xE9 only.
                                 QCOMPARE(ask.LblNota->text(), QString("Senza proposta: ␛ 27 (0x1B)"));
                                 QTest::mouseClick(ask.BtnProponi, Qt::LeftButton);
                             },
                             [&](TFrmTab& dialog) {
                                 // Row 0 is the entry the file already had; the proposals follow
                                 // it as rows 1 and 2.
                                 QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"a=A", "\xC9=E'", "\xE9=e'"}));
                                 QVERIFY(dialog.IsProposal(1) && dialog.IsProposal(2));
                                 // "Proponi…" of the dialog itself, for this spool.
                                 QVERIFY(dialog.BtnProponi->isVisible());
                                 QCOMPARE(ReadBytes(Table()), QByteArray("a=A\r\n"));
                                 QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
                             });
    // Checks in a callback that never ran would fail nothing, so the flags are tested as well.
    QVERIFY(runs.proponi && runs.tabella && !runs.leftOpen);
    // Of the three characters to convert, two now have a row; 0x1B has none, so the panel's count
    // below settles at 1.
    QCOMPARE(ReadBytes(Table()), QByteArray("a=A\r\n\xC9=E'\r\n\xE9=e'\r\n"));
    // The panel follows the table as saved.
    QTRY_COMPARE(Panel().Model().ToConvertCount(), 1);
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestProposalStrip::selectedRowsOnly()
{
    ShowSpool();
    QTableView* view = Panel().GrdCaratteri;
    view->selectionModel()->clearSelection();
    const QAbstractItemModel* model = view->model();
    const int row = RowOf(Panel(), 0xE9);
    QVERIFY(row >= 0);
    // For a row scrolled out of view, visualRect gives a point outside the viewport and the click
    // would miss it.
    view->scrollTo(model->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(row, 1)).center());
    const TRuns runs = Drive([&] { QTest::mouseClick(Panel().BtnProponi, Qt::LeftButton); },
                             [&](TFrmProponi& ask) {
                                 QCOMPARE(ask.Target(), TProposalTarget::Cp1252);
                                 QCOMPARE(ask.LblNota->text(), QString());
                                 QTest::mouseClick(ask.BtnProponi, Qt::LeftButton);
                             },
                             [&](TFrmTab& dialog) {
                                 // In Windows-1252 é keeps its byte, so the proposal maps 0xE9 to
                                 // itself. 0xC9 is unconverted too but was not selected, so it
                                 // gets no row.
                                 QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"a=A", "\xE9=\xE9"}));
                                 QTest::mouseClick(dialog.Button1, Qt::LeftButton);
                             });
    QVERIFY(runs.proponi && runs.tabella && !runs.leftOpen);
    // Button1 closed the dialog without saving, so the file keeps its single entry.
    QCOMPARE(ReadBytes(Table()), QByteArray("a=A\r\n"));
}

QTEST_MAIN(TestProposalStrip)
#include "tst_proposalstrip.moc"
