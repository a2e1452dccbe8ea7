// "Importa…" and "Esporta…" of "Tabella", offscreen, through the popup
// menu and the file choice seam: imported entries become rows to review
// that only "Salva" writes, with the command line's rules; the export
// writes the dialog's table in the form of the filter chosen.

#include "filechoicerecorder.h"
#include "tablefixture.h"
#include "tableentries.h"
#include "tableexport.h"

#include <QTimer>
#include <QToolButton>

class TestTableInterchangeDialog : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fixture.Init(); }
    void cleanup() { m_fixture.Cleanup(); }
    void importedEntriesAreRowsToReview();
    void importThenAnnullaWritesNothing();
    void filesThatCannotBeUsedChangeNothing();
    void keysAndPlace();
    void exportWritesTheDialogTable_data();
    void exportWritesTheDialogTable();

private:
    // Chooses `action` in the menu of the "…" button, clicked as the
    // operator clicks it: the menu runs its own loop until it closes.
    static bool Choose(TFrmTab& dialog, QAction* action)
    {
        bool chosen = false;
        QTimer::singleShot(0, dialog.PopupFile, [&] {
            if (!dialog.PopupFile->isVisible() || !action->isEnabled()) {
                dialog.PopupFile->close();
                return;
            }
            QTest::mouseClick(dialog.PopupFile, Qt::LeftButton, {}, dialog.PopupFile->actionGeometry(action).center());
            chosen = true;
        });
        QTest::mouseClick(dialog.BtnFile, Qt::LeftButton);
        Settle();
        return chosen && !dialog.PopupFile->isVisible();
    }
    QString File(const QString& name) const { return m_fixture.Folder() + u'/' + name; }

    TTableFixture m_fixture;
};

void TestTableInterchangeDialog::importedEntriesAreRowsToReview()
{
    m_fixture.WriteTable("\xE0=a'\r\n");
    WriteBytes(File("nuove.tbl"), "E0=\xC3\xA0\n"   // à: the table's "a'" stays
                                  "F9=u'\n"
                                  "8140=x\n"        // two bytes: refused
                                  "E8=e'\n");
    TFileChoiceRecorder files;
    files.Answer(File("nuove.tbl"));
    const TModalRun run = m_fixture.Open("\xF1", [&](TFrmTab& dialog) {
        QVERIFY(Choose(dialog, dialog.Importa1));
        QCOMPARE(files.Asked().size(), 1);
        QCOMPARE(files.Asked().front().mode, TFileChoiceMode::Open);
        // New keys at the bottom in key order, the first of them open for review.
        QCOMPARE(Rows(*dialog.ValueListEditor1), (QStringList{"à|a'", "ñ|", "è|e'", "ù|u'"}));
        QCOMPARE(dialog.ValueListEditor1->CurrentRow(), 2);
        QCOMPARE(dialog.LblNota->text(), QStringLiteral("2 voci nuove da nuove.tbl: da rivedere, «Salva» le scrive"));
        const QStringList warnings = m_fixture.Warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().contains(
                     "riga 1: 0xE0 «à» è già nella tabella alla riga 1 con «a'», che resta; «à» non è aggiunta.\n"
                     "riga 3: la chiave 8140 è di 2 byte"),
                 qPrintable(warnings.front()));
        // Nothing written before "Salva".
        QCOMPARE(m_fixture.Table(), QByteArray("\xE0=a'\r\n"));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fixture.Table(), QByteArray("\xE0=a'\r\n\xF1=\r\n\xE8=e'\r\n\xF9=u'\r\n"));
}

void TestTableInterchangeDialog::importThenAnnullaWritesNothing()
{
    m_fixture.WriteTable("\xE0=a'\r\n");
    WriteBytes(File("nuove.json"), R"({"entries": [{"key": "ù", "replacement": "u'"}]})");
    TFileChoiceRecorder files;
    files.Answer(File("nuove.json"));
    const TModalRun run = m_fixture.Open("\xE0", [&](TFrmTab& dialog) {
        QVERIFY(Choose(dialog, dialog.Importa1));
        QCOMPARE(Rows(*dialog.ValueListEditor1), (QStringList{"à|a'", "ù|u'"}));
        QVERIFY(m_fixture.Warnings().isEmpty());
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QVERIFY(run.shown && !run.leftOpen);
    QCOMPARE(m_fixture.Table(), QByteArray("\xE0=a'\r\n"));
}

void TestTableInterchangeDialog::filesThatCannotBeUsedChangeNothing()
{
    m_fixture.WriteTable("\xE0=a'\r\n");
    // Entries first, then JSON that does not parse: not one of them is taken.
    WriteBytes(File("rotta.json"), "{\"entries\": [{\"key\": \"\xC3\xB9\", \"replacement\": \"u'\"},\n{\"key\": ]}");
    TFileChoiceRecorder files;
    files.Answer(File("rotta.json"));
    files.Answer(File("non-c-e.tbl"));
    files.Answer(m_fixture.TablePath(), 0);
    const TModalRun run = m_fixture.Open("\xE0", [&](TFrmTab& dialog) {
        QVERIFY(Choose(dialog, dialog.Importa1));
        QVERIFY(Choose(dialog, dialog.Importa1));
        QCOMPARE(Rows(*dialog.ValueListEditor1), (QStringList{"à|a'"}));
        // The table itself is no place for an export.
        QVERIFY(Choose(dialog, dialog.Esporta1));
        // A cancelled choice does nothing.
        QVERIFY(Choose(dialog, dialog.Importa1));
        QCOMPARE(files.Asked().size(), 4);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown && !run.leftOpen);
    const QStringList errors = m_fixture.Errors();
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors[0].contains("JSON non valido alla riga 2"), qPrintable(errors[0]));
    QVERIFY2(errors[1].startsWith("Cannot open file"), qPrintable(errors[1]));
    QVERIFY2(errors[2].startsWith("\"Esporta…\" non scrive sopra la tabella"), qPrintable(errors[2]));
    QCOMPARE(m_fixture.Table(), QByteArray("\xE0=a'\r\n"));
}

void TestTableInterchangeDialog::keysAndPlace()
{
    m_fixture.WriteTable("");
    WriteBytes(File("una.tbl"), "41=a\n");
    TFileChoiceRecorder files;
    files.Answer(File("una.tbl"));
    files.Answer(File("una.json"), 2);
    const TModalRun run = m_fixture.Open("\xE0", [&](TFrmTab& dialog) {
        // At the right end of the bottom panel, beside "Annulla", and
        // outside the tab order.
        QCOMPARE(dialog.BtnFile->parentWidget(), dialog.PnlBottom);
        QVERIFY(dialog.BtnFile->geometry().left() > dialog.Button1->geometry().right());
        QVERIFY(dialog.PnlBottom->contentsRect().contains(dialog.BtnFile->geometry()));
        QCOMPARE(dialog.BtnFile->focusPolicy(), Qt::NoFocus);
        QCOMPARE(dialog.PopupFile->actions(), (QList<QAction*>{dialog.Importa1, dialog.Esporta1}));
        QCOMPARE(dialog.Importa1->text(), QStringLiteral("&Importa…"));
        QCOMPARE(dialog.Esporta1->text(), QStringLiteral("&Esporta…"));
        // Ctrl+I and Ctrl+E from the value being typed.
        Type(QStringLiteral("a'"));
        Press(Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(Rows(*dialog.ValueListEditor1), (QStringList{"à|a'", "A|a"}));
        Press(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(files.Asked().size(), 2);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QVERIFY(run.shown && !run.leftOpen);
    QCOMPARE(ReadBytes(File("una.json")).count("\"key_hex\""), 2);
}

void TestTableInterchangeDialog::exportWritesTheDialogTable_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("warning"); // how it starts; empty: none
    QTest::newRow("tbl") << 0 << int(TTableFormat::Tbl) << "";
    QTest::newRow("mapping") << 1 << int(TTableFormat::Mapping)
                             << "Un file di mappatura tiene solo le sostituzioni di un carattere: 2 voci";
    QTest::newRow("json") << 2 << int(TTableFormat::Json) << "";
}

void TestTableInterchangeDialog::exportWritesTheDialogTable()
{
    QFETCH(int, filter);
    QFETCH(int, form);
    QFETCH(QString, warning);
    m_fixture.WriteTable("\xE0=a'\r\n\x80=\x80\r\n\xE0=again\r\n");
    TFileChoiceRecorder files;
    files.Answer(File("uscita"), filter);
    const TModalRun run = m_fixture.Open("\xE8", [&](TFrmTab& dialog) {
        // The dialog's table as it stands: the new entry typed, not saved.
        Type(QStringLiteral("e'"));
        Press(Qt::Key_Return);
        QVERIFY(Choose(dialog, dialog.Esporta1));
        QCOMPARE(files.Asked().front().mode, TFileChoiceMode::Save);
        QCOMPARE(dialog.LblNota->text(), QStringLiteral("Tabella esportata in uscita"));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QVERIFY(run.shown && !run.leftOpen);
    const TStringList shown{"\xE0=a'", "\x80=\x80", "\xE0=again", "\xE8=e'"};
    QCOMPARE(ReadBytes(File("uscita")),
             QByteArray::fromStdString(ExportTable(TTableEntries(shown), static_cast<TTableFormat>(form)).bytes));
    QCOMPARE(m_fixture.Table(), QByteArray("\xE0=a'\r\n\x80=\x80\r\n\xE0=again\r\n"));
    const QStringList warnings = m_fixture.Warnings();
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(warnings.front().startsWith(warning) && warnings.front().contains("0xE0 «à»: «a'»\n0xE8 «è»: «e'»"),
                 qPrintable(warnings.front()));
}

QTEST_MAIN(TestTableInterchangeDialog)
#include "tst_tableinterchangedialog.moc"
