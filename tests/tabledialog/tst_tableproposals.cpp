/*
 * Drives the target dialog and the table dialog in turn over a five-byte CP850 spool, and compares
 * the table file byte for byte before and after. Most tests hand Drive an entry call and one
 * callback per dialog. The callbacks check and click while their dialog is open, and the returned
 * TRuns tells which dialogs came up and whether one was left open. The tests share the fixture's
 * table file and one stored setting, the last accepted target, so both are reset before a test
 * starts.
 */
#include "tablefixture.h"

#include "frmproponi.h"
#include "proposaldriver.h"
#include "proposaltarget.h"
#include "proposecommand.h"

#include <QComboBox>
#include <QSettings>

// "Proponi…" as the operator meets it: the target asked and remembered,
// the proposals as new rows marked "proposta" until edited, nothing
// written before "Salva", the characters without a proposal named, those
// with an entry not proposed again.
class TestTableProposals : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx.Init();
        // The accepted target outlives a test in QSettings. Left there, Rtf from
        // targetIsRemembered would be preselected in annullaWritesNothing, which accepts without
        // choosing and expects the 1252 bytes.
        QSettings(QStringLiteral("spooltab"), QStringLiteral("spooltab")).remove(QStringLiteral("proposals/target"));
    }
    void cleanup() { m_fx.Cleanup(); }

    void proposalsComeAsMarkedRowsAndWaitForSalva();
    void annullaWritesNothing();
    void keysGoToTheFirstProposal();
    void cancelledTargetShowsNoTable();
    void targetIsRemembered();
    void equalsSignAsKey();
    void tableOffersProponiForTheSpool();
    void proposalsWithNothingLeftToPropose();

private:
    TTableFixture m_fx;
};

namespace {

// CP850: escape, "A", à (0x85), è (0x8A), ═ (0xCD).
const std::string kSpoolBytes = "\x1B" "A\x85\x8A\xCD";
const TCodePage& Cp850() { return TCodePage::Get(TCodePageId::Cp850); }

void Accept(TFrmProponi& ask) { QTest::mouseClick(ask.BtnProponi, Qt::LeftButton); }

// Reads the note of the value cell, column 1. A row without a note and a row that does not exist
// both give an empty string, so an empty result alone does not prove that the row is there.
QString ValueNote(const TFrmTab& dialog, int row)
{
    return dialog.ValueListEditor1->model()->index(row, 1).data(TKeyValueModel::NoteRole).toString();
}

} // namespace

void TestTableProposals::proposalsComeAsMarkedRowsAndWaitForSalva()
{
    const QByteArray table = "\x8A=e'\r\n";
    m_fx.WriteTable(table);
    // The empty second argument leaves the candidates to the spool bytes. targetIsRemembered
    // passes 0x85 there instead and gets a row for that byte alone.
    const TRuns runs = Drive(
        [&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
        [&](TFrmProponi& ask) {
            ChooseTarget(ask, TProposalTarget::Ascii);
            // Escape has no proposal; à and ═ have; è has an entry, "A" is printable.
            QCOMPARE(ask.LblConteggio->text(), QString("2 caratteri avranno una voce proposta in \"Tabella\"."));
            QCOMPARE(ask.LblNota->text(), QString("Senza proposta: ␛ 27 (0x1B)"));
            Accept(ask);
        },
        [&](TFrmTab& dialog) {
            // The saved row keeps its place and the proposals follow it, 0x85 before 0xCD. The
            // line is cut at the "=" after the key, so the last one reads as key 0xCD with the
            // value "=".
            QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"\x8A=e'", "\x85=a'", "\xCD=="}));
            QVERIFY(!dialog.IsProposal(0));
            QVERIFY(dialog.IsProposal(1));
            QVERIFY(dialog.IsProposal(2));
            QCOMPARE(ValueNote(dialog, 0), QString());
            QCOMPARE(ValueNote(dialog, 1), QString("proposta"));
            // The two proposals are 0x85 and 0xCD, the one without is 0x1B. The existing è and the
            // printable "A" count in neither number.
            QCOMPARE(dialog.LblNota->text(), QString("2 proposte, 1 senza"));
            QCOMPARE(dialog.LblNota->toolTip(), QString("Nessuna proposta per ␛ 27 (0x1B)"));
            // Nothing is written before "Salva".
            QCOMPARE(m_fx.Table(), table);
            // An edited proposal is the operator's entry: no longer marked.
            ClickCell(*dialog.ValueListEditor1, 2, 1);
            Type("#");
            // Asks only that the value has changed, not what it has become: whether the click and
            // the key replace "=" or add to it is no concern of this test.
            QVERIFY(dialog.ValueListEditor1->Strings()[2] != "\xCD==");
            QVERIFY(!dialog.IsProposal(2));
            QCOMPARE(ValueNote(dialog, 2), QString());
            QVERIFY(dialog.IsProposal(1));
            QCOMPARE(m_fx.Table(), table);
            // The row is read back as it now stands, so that the expected file below can be built
            // from it without assuming the outcome of the edit.
            const QByteArray edited = QByteArray::fromStdString(std::string(dialog.ValueListEditor1->Strings()[2]));
            QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            // The row of à goes into the file although it is still marked as a proposal, and the
            // mark itself leaves no trace there: old table, then 0x85, then the edited row, each
            // new line ended by CRLF.
            QCOMPARE(m_fx.Table(), table + "\x85=a'\r\n" + edited + "\r\n");
        });
    // A failed check inside a callback returns from that callback only, and a callback that was
    // not called checks nothing. These flags show that both dialogs really came up.
    QVERIFY(runs.proponi);
    QVERIFY(runs.tabella);
    QVERIFY(!runs.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
}

void TestTableProposals::annullaWritesNothing()
{
    // The line ends in a bare LF, while saved lines end in CRLF. A rewrite that changed the line
    // end would show in the last comparison even with the same entries.
    const QByteArray table = "a=1\n";
    m_fx.WriteTable(table);
    // The target is accepted as offered, so this run depends on init having removed the stored
    // one.
    const TRuns runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
                             [&](TFrmProponi& ask) { Accept(ask); },
                             [&](TFrmTab& dialog) {
                                 // 1252, the default target: à as its byte, ═ as "=".
                                 QCOMPARE(Lines(*dialog.ValueListEditor1),
                                          (ByteLines{"a=1", "\x85=\xE0", "\x8A=\xE8", "\xCD=="}));
                                 // The marks go with their rows when a row above goes.
                                 QVERIFY(ChooseElimina(dialog, 0));
                                 QCOMPARE(Lines(*dialog.ValueListEditor1),
                                          (ByteLines{"\x85=\xE0", "\x8A=\xE8", "\xCD=="}));
                                 // The proposals were rows 1 to 3 and are now 0 to 2. Marks kept
                                 // by the old row numbers would miss row 0.
                                 QVERIFY(dialog.IsProposal(0) && dialog.IsProposal(1) && dialog.IsProposal(2));
                                 // Row 3 no longer exists after the deletion. It must answer
                                 // false, not the mark it had before.
                                 QVERIFY(!dialog.IsProposal(3));
                                 QTest::mouseClick(dialog.Button1, Qt::LeftButton);
                             });
    QVERIFY(runs.tabella && !runs.leftOpen);
    QCOMPARE(m_fx.Table(), table);
}

// The first proposal is the current row, open for typing, as a new entry
// is: what the operator types goes into it, and a space is a space, not a
// press of "Salva" writing every proposal unseen.
void TestTableProposals::keysGoToTheFirstProposal()
{
    const QByteArray table = "a=1\r\n";
    m_fx.WriteTable(table);
    const TRuns runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
                             [&](TFrmProponi& ask) { Accept(ask); },
                             [&](TFrmTab& dialog) {
                                 // Row 0 is the saved "a=1", so the first proposal is row 1.
                                 QCOMPARE(dialog.ValueListEditor1->currentIndex().row(), 1);
                                 QCOMPARE(QApplication::focusWidget() &&
                                              dialog.ValueListEditor1->isAncestorOf(QApplication::focusWidget()),
                                          true);
                                 Type("a");
                                 // Sent to whatever holds the focus at that moment, so a focused
                                 // button would be pressed here and the visibility check below
                                 // would catch it.
                                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                                 Type("g");
                                 QVERIFY(dialog.isVisible());
                                 QCOMPARE(m_fx.Table(), table);
                                 QVERIFY(!dialog.IsProposal(1));
                                 // The default target had proposed 0xE0 for this key. The first
                                 // typed key replaces that value and the next two add to it,
                                 // giving "a g".
                                 QCOMPARE(QByteArray::fromStdString(std::string(dialog.ValueListEditor1->Strings()[1])),
                                          QByteArray("\x85=a g"));
                                 QTest::mouseClick(dialog.Button1, Qt::LeftButton);
                             });
    QVERIFY(runs.tabella && !runs.leftOpen);
    QCOMPARE(m_fx.Table(), table);
}

void TestTableProposals::cancelledTargetShowsNoTable()
{
    m_fx.WriteTable("");
    // The callback for the table is empty because that dialog must not appear. The check is
    // runs.tabella being false.
    const TRuns runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
                             [&](TFrmProponi& ask) { QTest::mouseClick(ask.BtnAnnulla, Qt::LeftButton); },
                             [&](TFrmTab&) {});
    QVERIFY(runs.proponi);
    QVERIFY(!runs.tabella);
    QVERIFY(!runs.leftOpen);
    QCOMPARE(m_fx.Table(), QByteArray());
}

void TestTableProposals::targetIsRemembered()
{
    m_fx.WriteTable("");
    // Two targets in turn, so that a fixed default cannot pass for a remembered choice: the second
    // round must also overwrite what the first one stored.
    for (const TProposalTarget target : {TProposalTarget::Html, TProposalTarget::Rtf}) {
        // Accepting the target is enough to store it; the table is closed without saving. That
        // also keeps the file empty, so 0x85 still has no entry and is proposed again in the
        // second run.
        Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, "\x85", kSpoolBytes, Cp850()); }); },
              [&](TFrmProponi& ask) {
                  ChooseTarget(ask, target);
                  Accept(ask);
              },
              [&](TFrmTab& dialog) { dialog.close(); });
        const TRuns again = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, "\x85", kSpoolBytes, Cp850()); }); },
                                  [&](TFrmProponi& ask) {
                                      QCOMPARE(ask.Target(), target);
                                      Accept(ask);
                                  },
                                  [&](TFrmTab& dialog) {
                                      // The row proves that the remembered target is also applied,
                                      // not just displayed. The Rtf literal stands for a
                                      // backslash, an apostrophe and e0, the hex escape of à in
                                      // 1252.
                                      QCOMPARE(Lines(*dialog.ValueListEditor1),
                                               ByteLines{target == TProposalTarget::Html ? "\x85=&agrave;"
                                                                                         : "\x85=\\'e0"});
                                      dialog.close();
                                  });
        QVERIFY(again.proponi && again.tabella && !again.leftOpen);
    }
    // A cancelled choice is not remembered.
    Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, "\x85", kSpoolBytes, Cp850()); }); },
          [&](TFrmProponi& ask) {
              ChooseTarget(ask, TProposalTarget::Ascii);
              QTest::mouseClick(ask.BtnAnnulla, Qt::LeftButton);
          },
          [&](TFrmTab&) {});
    // Rtf was the last target accepted in the loop. The settings are read directly, without
    // opening the dialog again.
    QCOMPARE(StoredProposalTarget(QSettings(QStringLiteral("spooltab"), QStringLiteral("spooltab"))),
             TProposalTarget::Rtf);
}

void TestTableProposals::equalsSignAsKey()
{
    // A selected "=" (printable, so only ever proposed when chosen) gets the
    // line "==" and its replacement, read back as the entry of "=".
    m_fx.WriteTable("");
    // "=" does not occur in the spool bytes, so its row comes from the selection alone.
    const TRuns runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, "=", kSpoolBytes, Cp850()); }); },
                             [&](TFrmProponi& ask) {
                                 ChooseTarget(ask, TProposalTarget::Utf8);
                                 Accept(ask);
                             },
                             [&](TFrmTab& dialog) {
                                 QCOMPARE(Rows(*dialog.ValueListEditor1), QStringList{"=|="});
                                 QVERIFY(dialog.IsProposal(0));
                                 QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
                             });
    QVERIFY(runs.tabella && !runs.leftOpen);
    // Three equals signs: the key, the separator and the replacement. Cutting at the first one
    // would leave an empty key.
    QCOMPARE(m_fx.Table(), QByteArray("===\r\n"));
}

void TestTableProposals::tableOffersProponiForTheSpool()
{
    m_fx.WriteTable("");
    // Without a spool's characters the dialog is as it always was.
    const auto plain = m_fx.OpenSeveral("\x85", [&](TFrmTab& dialog) {
        QVERIFY(!dialog.BtnProponi->isVisible());
        dialog.close();
    });
    QVERIFY(plain.shown);
    // From the window: à inserted, then "Proponi…" for the rest of the
    // spool; à has its new entry and is not proposed again.
    bool asked = false;
    const TRuns runs = Drive(
        [&] { Guarded([&] { InsertCharactersIntoTable(nullptr, "\x85", Cp850(), kSpoolBytes); }); },
        [&](TFrmProponi&) { QFAIL("Tabella first"); },
        [&](TFrmTab& dialog) {
            QVERIFY(dialog.BtnProponi->isVisible());
            QVERIFY(!dialog.BtnProponi->geometry().intersects(dialog.LblNota->geometry()));
            // Must be set up before the click. The target dialog opens and closes within the
            // click, as the check of "asked" right after it requires.
            DriveNextProponi([&](TFrmProponi& ask) {
                asked = true;
                ChooseTarget(ask, TProposalTarget::Ascii);
                // The two are è and ═. The row of à is still empty and unsaved, yet it counts as
                // an entry: the dialog's rows decide here, as the file is empty.
                QCOMPARE(ask.LblConteggio->text(), QString("2 caratteri avranno una voce proposta in \"Tabella\"."));
                Accept(ask);
            });
            QTest::mouseClick(dialog.BtnProponi, Qt::LeftButton);
            QVERIFY(asked);
            QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"\x85=", "\x8A=e'", "\xCD=="}));
            // The inserted row stays empty and unmarked; proposing neither fills it nor claims it.
            QVERIFY(!dialog.IsProposal(0));
            QVERIFY(dialog.IsProposal(1) && dialog.IsProposal(2));
            QCOMPARE(m_fx.Table(), QByteArray());
            dialog.close();
        });
    QVERIFY(runs.tabella && !runs.leftOpen);
    QCOMPARE(m_fx.Table(), QByteArray());
}

void TestTableProposals::proposalsWithNothingLeftToPropose()
{
    // Escape is all that is left to convert, and has a proposal for no
    // target: "Proponi" says so and cannot be pressed.
    m_fx.WriteTable("\x85=a\r\n\x8A=e\r\n\xCD=-\r\n");
    TRuns runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
                       [&](TFrmProponi& ask) {
                           for (const TProposalTarget target : AllProposalTargets()) {
                               ChooseTarget(ask, target);
                               QCOMPARE(ask.LblConteggio->text(),
                                        QString("0 caratteri avranno una voce proposta in \"Tabella\"."));
                               QCOMPARE(ask.LblNota->text(), QString("Senza proposta: ␛ 27 (0x1B)"));
                               // With no proposal to add, the button is disabled for each target,
                               // so the callback has to leave through "Annulla" to close the
                               // dialog.
                               QVERIFY(!ask.BtnProponi->isEnabled());
                           }
                           QTest::mouseClick(ask.BtnAnnulla, Qt::LeftButton);
                       },
                       [&](TFrmTab&) {});
    QVERIFY(runs.proponi && !runs.tabella && !runs.leftOpen);

    // Every character has an entry: nothing to ask, the table says so.
    m_fx.WriteTable("\x85=a\r\n\x8A=e\r\n\xCD=-\r\n\x1B=\r\n");
    // The added line gives escape an empty value, and that is enough to count as an entry. The
    // target dialog is skipped and the table opens directly with its four rows unchanged.
    runs = Drive([&] { Guarded([&] { ProposeIntoTable(nullptr, {}, kSpoolBytes, Cp850()); }); },
                 [&](TFrmProponi&) { QFAIL("no target to ask for"); },
                 [&](TFrmTab& dialog) {
                     QCOMPARE(dialog.ValueListEditor1->Strings().Count(), 4);
                     QCOMPARE(dialog.LblNota->text(), QString("Niente da proporre"));
                     dialog.close();
                 });
    QVERIFY(runs.tabella && !runs.proponi && !runs.leftOpen);
}

// Runs the private slots as tests, with init and cleanup around each one. The class is declared in
// a source file, so its moc output has to be included after it.
QTEST_MAIN(TestTableProposals)
#include "tst_tableproposals.moc"
