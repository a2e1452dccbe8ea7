/*
 * Works the table dialog as an operator would and checks what reaches the file. A test puts a
 * table in a temporary folder, runs the insert-character command through the shared fixture and
 * passes a callback, which drives the dialog while the command is still inside its modal loop. The
 * final state of the file is checked once the command has returned. A failed check in a callback
 * leaves only the callback, so the code after it still runs and first makes sure that the dialog
 * did or didn't show. Boxes the program would put up are answered and recorded by the fixture,
 * except where the real one is under test.
 */
#include "tablefixture.h"
#include "warningbox.h"

#include <QMessageBox>
#include <QPushButton>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

class TestFrmTab : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init and cleanup around each data row too, so each row starts with an empty folder
    // and no recorded boxes.
    void init() { m_fx.Init(); }
    void cleanup() { m_fx.Cleanup(); }

    void opensTableWithAppendedLine_data();
    void opensTableWithAppendedLine();
    void closingWithoutSaveLeavesFileAlone_data();
    void closingWithoutSaveLeavesFileAlone();
    void layoutAndFocus();
    void ctrlSSavesWhatIsBeingTyped();
    void duplicateKeysAreMarked();
    void emptySelectionOnlyWarns();
    void nulNeverEntersTheTable();
    void warningBoxIsModalWithOneOkButton();
    void missingTableEndsCommandUnshown();
    void nulByteRefusesTable();
    void failedSaveKeepsDialogAndOldTable_data();
    void failedSaveKeepsDialogAndOldTable();
    void characterInTableOpensItsEntry_data();
    void characterInTableOpensItsEntry();
    void spaceAndEmptyReplacementsAreVisible();
    void emptyReplacementIsAskedBeforeSaving_data();
    void emptyReplacementIsAskedBeforeSaving();

private:
    // One object for the whole class, but its folder and its recorder exist only between Init and
    // Cleanup.
    TTableFixture m_fx;
};

void TestFrmTab::opensTableWithAppendedLine_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("selected");
    // What the grid shows, as "key|value"; the other columns are raw bytes of the file or the
    // selection.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("saved");

    // Case counts: the table has a, yet A is new and gets its own entry.
    QTest::newRow("letter") << QByteArray("a=1\r\nb=2\r\n") << QByteArray("A") << QStringList{"a|1", "b|2", "A|"}
                            << QByteArray("a=1\r\nb=2\r\nA=\r\n");
    // Of a longer selection only the first character gets an entry.
    QTest::newRow("first character only") << QByteArray() << QByteArray("Qrs") << QStringList{"Q|"}
                                          << QByteArray("Q=\r\n");
    QTest::newRow("space, shown as ␠") << QByteArray() << QByteArray(" ") << QStringList{"␠|"} << QByteArray(" =\r\n");
    // Written as "==": the key, then the separator.
    QTest::newRow("equals sign is its own key") << QByteArray() << QByteArray("=") << QStringList{"=|"}
                                                << QByteArray("==\r\n");
    // In Windows-1252 the byte 0x80 is the euro sign. The grid shows the character, while the file
    // must get the same single byte back.
    QTest::newRow("euro 0x80") << QByteArray() << QByteArray("\x80") << QStringList{QString(u'€') + "|"}
                               << QByteArray("\x80=\r\n");
    QTest::newRow("e grave 0xE8") << QByteArray() << QByteArray("\xe8") << QStringList{"è|"}
                                  << QByteArray("\xe8=\r\n");
    QTest::newRow("y diaeresis 0xFF") << QByteArray() << QByteArray("\xff") << QStringList{"ÿ|"}
                                      << QByteArray("\xff=\r\n");
    QTest::newRow("character already there: no second entry")
        << QByteArray("A=x\r\n") << QByteArray("A") << QStringList{"A|x"} << QByteArray("A=x\r\n");
    // Both the LF ends and the missing last one become CR LF, and X starts a line of its own
    // instead of running on from b=2.
    QTest::newRow("LF ends, no final break") << QByteArray("a=1\nb=2") << QByteArray("X")
                                             << QStringList{"a|1", "b|2", "X|"} << QByteArray("a=1\r\nb=2\r\nX=\r\n");
    // LF CR is not one line end: LF ends b, and the CR after it ends an empty line, which makes
    // four lines. Having no =, they show in the value column with an empty key.
    QTest::newRow("lone CR, LF CR") << QByteArray("a\rb\n\rc") << QByteArray("X")
                                    << QStringList{"|a", "|b", "|", "|c", "X|"}
                                    << QByteArray("a\r\nb\r\n\r\nc\r\nX=\r\n");
    QTest::newRow("0-byte table") << QByteArray() << QByteArray("X") << QStringList{"X|"} << QByteArray("X=\r\n");
    QTest::newRow("line without =") << QByteArray("plain\r\n") << QByteArray("X") << QStringList{"|plain", "X|"}
                                    << QByteArray("plain\r\nX=\r\n");
    QTest::newRow("entry of = itself") << QByteArray("==uguale\r\n") << QByteArray("X")
                                       << QStringList{"=|uguale", "X|"} << QByteArray("==uguale\r\nX=\r\n");
    // Only the first = separates; the rest belong to the value.
    QTest::newRow("value with further =") << QByteArray("a=b=c\r\n") << QByteArray("X")
                                          << QStringList{"a|b=c", "X|"} << QByteArray("a=b=c\r\nX=\r\n");
    // An empty line and a lone = look the same in the grid but must be written back differently,
    // so the rows can't be the only source of the saved text.
    QTest::newRow("empty line and lone = kept") << QByteArray("\r\n=\r\n") << QByteArray("X")
                                                << QStringList{"|", "|", "X|"} << QByteArray("\r\n=\r\nX=\r\n");
}

// "Salva" right after the dialog opens writes the old lines and the new one,
// every line ending in CR LF.
void TestFrmTab::opensTableWithAppendedLine()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, selected);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable(table);

    // Capturing by reference works because Open returns only after the command, and with it the
    // callback, has ended.
    const auto run = m_fx.Open(Bytes(selected), [&](TFrmTab& dialog) {
        QCOMPARE(Rows(*dialog.ValueListEditor1), rows);
        // A newly appended entry has no replacement yet, so "Salva" asks about it; the fixture's
        // operator answers that question with "Salva".
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), saved);
    // The listing includes hidden files, so a temporary file left by the save would show up here.
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

void TestFrmTab::closingWithoutSaveLeavesFileAlone_data()
{
    // The ways of leaving the dialog; "Escape" first proves that the key does nothing, then leaves
    // by "Annulla".
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << "Annulla";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Escape does not close, then Annulla") << "Escape";
}

void TestFrmTab::closingWithoutSaveLeavesFileAlone()
{
    QFETCH(QString, how);
    // A save would change every one of these bytes' line ends.
    const QByteArray table("a=1\nb=2");
    m_fx.WriteTable(table);

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        ClickCell(*dialog.ValueListEditor1, 0, 1);
        Type("nuovo");
        // The typed text is in the lines before the cell is left, so there really is a change to
        // throw away.
        QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"a=nuovo", "b=2", "X="}));
        if (how == "Annulla") {
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        } else if (how == "close box") {
            dialog.close();
        } else {
            // Takes the focus out of the open cell, so that Escape is tried on the dialog and not
            // on the cell's editing.
            dialog.BtnSalva->setFocus();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        }
        QVERIFY(!dialog.isVisible());
        // A dialog closed by its close box must report the same result as "Annulla", since neither
        // saved.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Table(), table);
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

// Ctrl+S saves from the keyboard, the value just typed included, and closes.
void TestFrmTab::ctrlSSavesWhatIsBeingTyped()
{
    m_fx.WriteTable("a=1\r\n");
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        // No click comes first: the dialog opens with the new entry's value ready for typing.
        Type("nuovo");
        // Sent to the focused widget, the cell being typed in, because the shortcut has to work
        // from there without leaving the cell first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), QByteArray("a=1\r\nX=nuovo\r\n"));
}

void TestFrmTab::layoutAndFocus()
{
    m_fx.WriteTable("a=1\r\n");
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        QCOMPARE(dialog.objectName(), QString("FrmTab"));
        QCOMPARE(dialog.windowTitle(), QString("Tabella"));
        QCOMPARE(dialog.size(), QSize(353, 396));
        // Equal limits make the window a fixed size.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // The panel takes the strip below the list: 355 + 41 = 396, the height of the dialog.
        // Changing one of these heights means changing the others.
        QCOMPARE(dialog.PnlBottom->geometry(), QRect(0, 355, 353, 41));
        QCOMPARE(dialog.BtnSalva->text(), QString("Salva"));
        QCOMPARE(dialog.BtnSalva->geometry(), QRect(24, 8, 75, 25));
        QCOMPARE(dialog.Button1->text(), QString("Annulla"));
        QCOMPARE(dialog.Button1->geometry(), QRect(248, 8, 75, 25));

        TValueListEditor& editor = *dialog.ValueListEditor1;
        QCOMPARE(editor.geometry(), QRect(0, 0, 353, 355));
        QCOMPARE(editor.model()->headerData(0, Qt::Horizontal), QVariant("Carattere"));
        QCOMPARE(editor.model()->headerData(1, Qt::Horizontal), QVariant("Converti in..."));
        QCOMPARE(editor.KeyColWidth(), 164);
        QCOMPARE(editor.ValueColWidth(), 183);
        QCOMPARE(editor.rowHeight(0), 18);
        QCOMPARE(editor.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(dialog.PopupMenu1->actions(), QList<QAction*>{dialog.Elimina1});
        QCOMPARE(dialog.Elimina1->text(), QString("Elimina"));

        // The list is outside the tab order.
        dialog.BtnSalva->setFocus();
        // Two Tabs from "Salva" lead to "Annulla" and back, so the ring holds just the two
        // buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.Button1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.BtnSalva);

        // Neither button is the default: Enter in a cell closes nothing.
        QVERIFY(!dialog.BtnSalva->isDefault());
        QVERIFY(!dialog.Button1->isDefault());
        // Opens a cell, so that Enter is pressed where an operator would press it while typing.
        ClickCell(editor, 0, 1);
        Press(Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // Enter on a focused button presses it.
        dialog.Button1->setFocus();
        Press(Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
}

namespace {

// The note of each row's key cell ("" for none).
QStringList Notes(const TValueListEditor& editor)
{
    QStringList notes;
    for (int r = 0; r < editor.model()->rowCount(); ++r)
        notes << editor.model()->index(r, 0).data(TKeyValueModel::NoteRole).toString();
    return notes;
}

// Pixels other than the key cell's background, right of its key.
int InkRightOfKey(TValueListEditor& editor, int row)
{
    const QImage image = editor.viewport()->grab().toImage();
    // The strip starts 30 pixels in, past a key of one character, and keeps 2 pixels away from the
    // other edges, so that only a note beside the key is counted.
    const QRect cell = editor.visualRect(editor.model()->index(row, 0)).adjusted(30, 2, -2, -2);
    // The top right corner stands for the background, so the note must not reach it.
    const QColor background = image.pixelColor(cell.right(), cell.top());
    // Adds one for each pixel that differs. Callers ask for 0 or for more than 20, never an exact
    // count, which would depend on the font.
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ink += image.pixelColor(x, y) != background;
    return ink;
}

} // namespace

// An entry whose character an earlier entry has is marked with the row of
// the first one, beside its key and as its hint; both are kept, and the
// marks never reach the file.
void TestFrmTab::duplicateKeysAreMarked()
{
    // The table already has A, so opening it for A appends nothing and the row numbers below are
    // those of the file.
    m_fx.WriteTable("A=1\r\nB=2\r\nA=3\r\nplain\r\nplain\r\n==x\r\n==y\r\n");
    const auto run = m_fx.Open("A", [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        const QString first = "già presente alla riga 1";
        // Row 3 repeats the A of row 1, and row 7 the = of row 6. The two "plain" lines have no
        // key and so are not duplicates of each other.
        QCOMPARE(Notes(editor), (QStringList{"", "", first, "", "", "", "già presente alla riga 6"}));
        QCOMPARE(editor.model()->index(2, 0).data(Qt::ToolTipRole).toString(), first);
        // The hint belongs to the key cell alone.
        QCOMPARE(editor.model()->index(2, 1).data(Qt::ToolTipRole), QVariant());
        // The mark is kept apart from the key's own text, which still reads A.
        QCOMPARE(Rows(editor).value(2), QString("A|3"));
        QCOMPARE(InkRightOfKey(editor, 0), 0);
        QVERIFY(InkRightOfKey(editor, 2) > 20);

        // With the first A gone the other is the only one and loses its mark, while the entries of
        // = move up, so the remaining note must say row 5 instead of 6.
        QVERIFY(ChooseElimina(dialog, 0));
        QCOMPARE(Notes(editor), (QStringList{"", "", "", "", "", "già presente alla riga 5"}));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Table(), QByteArray("B=2\r\nA=3\r\nplain\r\nplain\r\n==x\r\n==y\r\n"));
}

void TestFrmTab::emptySelectionOnlyWarns()
{
    // No table at all: the command must not even try to read one.
    const auto run = m_fx.Open("", [](TFrmTab&) {});
    QVERIFY(!run.shown);
    QCOMPARE(m_fx.Warnings(), QStringList{"Selezionare un carattere valido."});
    QCOMPARE(m_fx.Errors(), QStringList());
    // Nor was a table created along the way.
    QCOMPARE(m_fx.FolderEntries(), QStringList());
}

// A NUL shown inside a control sequence gets no entry: it would end the
// table there, every entry after it lost on the next read.
void TestFrmTab::nulNeverEntersTheTable()
{
    m_fx.WriteTable("a=1\r\n");
    // The length is given because the string would otherwise end at the NUL and be empty.
    const auto run = m_fx.OpenSeveral(std::string("\0\xE9", 2), [&](TFrmTab& dialog) {
        // The NUL is left out and é still gets its entry.
        QCOMPARE(Rows(*dialog.ValueListEditor1), QStringList({"a|1", "\u00E9|"}));
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QCOMPARE(m_fx.Table(), QByteArray("a=1\r\n\xE9=\r\n"));
    // With nothing but a NUL there is no entry to add, so the dialog doesn't show and a warning
    // says why.
    const auto alone = m_fx.OpenSeveral(std::string(1, '\0'), [](TFrmTab&) {});
    QVERIFY(!alone.shown);
    // A single warning after both commands, so the first, which had another character to add, gave
    // none.
    QCOMPARE(m_fx.Warnings(), QStringList{"Il byte nullo (NUL) non può entrare nella tabella di conversione."});
    QCOMPARE(m_fx.Table(), QByteArray("a=1\r\n\xE9=\r\n"));
}

void TestFrmTab::warningBoxIsModalWithOneOkButton()
{
    SetOperatorBoxHandler({}); // the real box, in place of the fixture's operator
    const auto run = RunModal<QMessageBox>([] { ShowWarningBox("Selezionare un carattere valido."); },
                                           [](QMessageBox& box) {
                                               QCOMPARE(box.windowTitle(), QString("Warning"));
                                               QCOMPARE(box.icon(), QMessageBox::Warning);
                                               QCOMPARE(box.text(), QString("Selezionare un carattere valido."));
                                               QCOMPARE(box.buttons().size(), 1);
                                               QCOMPARE(box.defaultButton(), box.button(QMessageBox::Ok));
                                               // A message box with a single button takes Escape as
                                               // that button.
                                               QTest::keyClick(&box, Qt::Key_Escape);
                                               QVERIFY(!box.isVisible());
                                           });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
}

void TestFrmTab::missingTableEndsCommandUnshown()
{
    const auto run = m_fx.Open("X", [](TFrmTab&) {});
    QVERIFY(!run.shown);
    // No table was written for this test, so opening it fails and the error names its full path.
    QCOMPARE(m_fx.Errors(),
             QStringList{"Cannot open file \"" + m_fx.TablePath() + "\". No such file or directory."});
    QCOMPARE(m_fx.FolderEntries(), QStringList());
    // The list includes hidden widgets, so a dialog that was built and never shown would be found
    // as well.
    const auto widgets = QApplication::allWidgets();
    QVERIFY(std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) { return qobject_cast<TFrmTab*>(w); }));
}

void TestFrmTab::nulByteRefusesTable()
{
    // The length is needed because of the NUL inside. It stands at offset 6: five bytes of the
    // first line, then the b at offset 5.
    const QByteArray table("a=1\r\nb\0c\r\nd=4\r\n", 15);
    m_fx.WriteTable(table);
    const auto run = m_fx.Open("X", [](TFrmTab&) {});
    QVERIFY(!run.shown);
    QCOMPARE(m_fx.Errors().size(), 1);
    // Only the path and the offset are required, so the rest of the message may be reworded.
    QVERIFY2(m_fx.Errors()[0].contains("\"" + m_fx.TablePath() + "\"") && m_fx.Errors()[0].contains("offset 6"),
             qPrintable(m_fx.Errors()[0]));
    // The refusal must not rewrite the table, not even the lines before the NUL.
    QCOMPARE(m_fx.Table(), table);
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

namespace {

// Writes to files stop at `limit` bytes while it lives, with the signal that
// would end the process ignored, so a write fails part-way with EFBIG.
class TFileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this type should live only around the
    // save it is meant to break.
    explicit TFileSizeLimit(rlim_t limit)
    {
        // Comes before the limit is lowered, so that no write can meet the limit while the signal
        // would still end the process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Only the soft limit is lowered. The hard one stays as it was, since a process without
        // privileges could not raise it again.
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // Last, for the same reason: the signal stays ignored until the old limit is back.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

void TestFrmTab::failedSaveKeepsDialogAndOldTable_data()
{
    QTest::addColumn<QString>("how");
    // The system's text for the error, which ends the message shown.
    QTest::addColumn<QString>("reason");
    QTest::newRow("write fails part-way") << "size limit" << "File too large.";
    QTest::newRow("folder vanished") << "vanished" << "No such file or directory.";
    QTest::newRow("read-only folder") << "read-only" << "Permission denied.";
}

// The save fails: the message shows, the dialog stays open with every line,
// the old table stays whole and no temporary file is left. Once the cause is
// gone, "Salva" writes the lines the dialog kept.
void TestFrmTab::failedSaveKeepsDialogAndOldTable()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how == "read-only" && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QByteArray table("a=1\r\nb=2\r\n");
    m_fx.WriteTable(table);
    const QString folder = m_fx.Folder();

    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        // Row 2 is the entry just appended for X.
        ClickCell(*dialog.ValueListEditor1, 2, 1);
        Type("ics");
        if (how == "size limit") {
            // The limit is the 10 bytes of the old table, while the new one needs 17, the last 7
            // for "X=ics" and its line end. The object has a name so that it lives through the
            // click, and its block ends before the second "Salva".
            const TFileSizeLimit limit(static_cast<rlim_t>(table.size()));
            QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        } else if (how == "vanished") {
            QVERIFY(QDir(folder).removeRecursively());
            QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
            // The failed save must not have made the folder again.
            QVERIFY(!QDir(folder).exists());
            // Puts folder and old table back by hand, so that the checks shared by the three cases
            // hold and the second save can succeed.
            QVERIFY(QDir().mkpath(folder));
            WriteBytes(m_fx.TablePath(), table);
        } else {
            // Without write permission no file can be created in the folder, though the table in
            // it can still be read.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
            // Given back before any check, since a failed one would leave the callback with a
            // folder that can't be cleaned up.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QCOMPARE(m_fx.Errors(), QStringList{"Cannot create file \"" + m_fx.TablePath() + "\". " + reason});
        QVERIFY(dialog.isVisible());
        QCOMPARE(Lines(*dialog.ValueListEditor1), (ByteLines{"a=1", "b=2", "X=ics"}));
        QCOMPARE(m_fx.Table(), table);
        QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});

        // The cause is gone in each case, so the same click now has to succeed with the lines the
        // dialog kept.
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    // Still the one error of the first attempt: the second added none.
    QCOMPARE(m_fx.Errors().size(), 1);
    QCOMPARE(m_fx.Table(), QByteArray("a=1\r\nb=2\r\nX=ics\r\n"));
}

void TestFrmTab::characterInTableOpensItsEntry_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("selected"); // one character, or several as the panel gives them
    QTest::addColumn<QStringList>("rows");
    // Counted from 0 at the first line of `table`, while notes count from 1 and include the 40
    // blank lines above: 1 here is row 42 in a note.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("saved"); // after typing "nuovo"

    // The old value a' is gone from the saved line, so typing replaced it instead of adding to it.
    QTest::newRow("a letter") << QByteArray("a=1\r\n\xE0=a'\r\n") << QByteArray("\xE0")
                              << QStringList{"a|1", "à|a'"} << 1 << "à è già nella tabella alla riga 42"
                              << QByteArray("a=1\r\n\xE0=nuovo\r\n");
    QTest::newRow("the equals sign") << QByteArray("==uguale\r\nb=2\r\n") << QByteArray("=")
                                     << QStringList{"=|uguale", "b|2"} << 0 << "= è già nella tabella alla riga 41"
                                     << QByteArray("==nuovo\r\nb=2\r\n");
    QTest::newRow("a space, named visibly") << QByteArray("a=1\r\n =_\r\n") << QByteArray(" ")
                                            << QStringList{"a|1", "␠|_"} << 1 << "␠ è già nella tabella alla riga 42"
                                            << QByteArray("a=1\r\n =nuovo\r\n");
    // A table written elsewhere keeps its duplicates and their mark; the
    // first entry, the one that counts, is opened.
    QTest::newRow("duplicates already there") << QByteArray("A=1\r\nA=2\r\n") << QByteArray("A")
                                              << QStringList{"A|1", "A|2"} << 0 << "A è già nella tabella alla riga 41"
                                              << QByteArray("A=nuovo\r\nA=2\r\n");
    // The note lists the characters in the order selected, à before è, although è comes first in
    // the table, and à is the one opened. The literal is split because "\xE0b" would be read as a
    // single, longer escape.
    QTest::newRow("several: new ones appended, the first opened")
        << QByteArray("\xE8=e'\r\n\xE0=a'\r\n") << QByteArray("\xE0" "b\xE8") << QStringList{"è|e'", "à|a'", "b|"} << 1
        << "à, è sono già nella tabella (righe 42, 41)" << QByteArray("\xE8=e'\r\n\xE0=nuovo\r\nb=\r\n");
    // The first selected character decides which row opens, here the new b, even though the note
    // is about à.
    QTest::newRow("several, the first one new") << QByteArray("\xE0=a'\r\n") << QByteArray("b\xE0")
                                                << QStringList{"à|a'", "b|"} << 1
                                                << "à è già nella tabella alla riga 41"
                                                << QByteArray("\xE0=a'\r\nb=nuovo\r\n");
}

// A character that already has an entry gets no second one, which the
// first would hide at every conversion: its entry is opened for typing,
// scrolled into view, its value selected so that typing replaces it, with a
// note saying where it is.
void TestFrmTab::characterInTableOpensItsEntry()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, selected);
    QFETCH(QStringList, rows);
    QFETCH(int, current);
    QFETCH(QString, note);
    QFETCH(QByteArray, saved);
    // Enough rows above that the entry must be scrolled to (the notes count
    // them: row 41 is the table's first).
    QByteArray filler;
    for (int i = 0; i < 40; ++i)
        filler += "\r\n";
    m_fx.WriteTable(filler + table);
    // A blank line reads as "|", so the expected rows get 40 of them in front.
    for (int i = 0; i < 40; ++i)
        rows.prepend("|");

    const auto drive = [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        QCOMPARE(Rows(editor), rows);
        QCOMPARE(editor.CurrentRow(), 40 + current);
        // The whole cell must be in view, not just a part of it.
        QVERIFY(editor.viewport()->rect().contains(editor.visualRect(editor.currentIndex())));
        QCOMPARE(dialog.LblNota->text(), note);
        // Typed without a click, so this also proves that the cell is open with its old value
        // selected.
        Type("nuovo");
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    };
    // Both commands have to treat an existing entry alike, so the same callback serves the two.
    const auto run = selected.size() == 1 ? m_fx.Open(Bytes(selected), drive) : m_fx.OpenSeveral(Bytes(selected), drive);
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    // The blank lines above must come back unchanged as well.
    QCOMPARE(m_fx.Table(), filler + saved);
}

namespace {

// The note of each row's value cell ("" for none).
QStringList ValueNotes(const TValueListEditor& editor)
{
    QStringList notes;
    for (int r = 0; r < editor.model()->rowCount(); ++r)
        notes << editor.model()->index(r, 1).data(TKeyValueModel::NoteRole).toString();
    return notes;
}

// Pixels other than the cell's background in the value cell of `row`.
int InkInValue(TValueListEditor& editor, int row)
{
    const QImage image = editor.viewport()->grab().toImage();
    // Unlike InkRightOfKey, this starts at the left edge, because the cells it is used on have no
    // text of their own and any ink is the note.
    const QRect cell = editor.visualRect(editor.model()->index(row, 1)).adjusted(2, 2, -2, -2);
    const QColor background = image.pixelColor(cell.right(), cell.top());
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ink += image.pixelColor(x, y) != background;
    return ink;
}

} // namespace

// A space shows as "␠" and a control byte as its control picture, each with
// its code; an entry whose empty replacement deletes its character says so
// in its row, dim and italic, and so does the open cell while it is empty.
// A later duplicate deletes nothing, so it carries no such note.
void TestFrmTab::spaceAndEmptyReplacementsAreVisible()
{
    // Row by row: an empty replacement for the control byte 0x1B, an A with a value, a later A
    // without one, and a line without =. The space asked for comes last.
    m_fx.WriteTable("\x1B=\r\nA=1\r\nA=\r\nplain\r\n");
    const auto run = m_fx.Open(" ", [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        QCOMPARE(Rows(editor), (QStringList{"␛|", "A|1", "A|", "|plain", "␠|"}));
        // The later A gets the note about its duplicate; a code is given only for characters that
        // can't be seen as they are.
        QCOMPARE(Notes(editor), (QStringList{"codice 27 (0x1B)", "", "già presente alla riga 2", "", "codice 32 (0x20)"}));
        const QString deletes = "il carattere verrà eliminato";
        // Row 2 is empty too, but the first A decides how A is converted, so the character is not
        // deleted.
        QCOMPARE(ValueNotes(editor), (QStringList{deletes, "", "", "", deletes}));
        QVERIFY(InkInValue(editor, 0) > 20);
        QCOMPARE(InkInValue(editor, 2), 0);
        // The cell's line edit opens a little after the dialog shows, so the check is repeated
        // until it has the focus.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        // While the cell is open its line edit covers the painted note, so the same words have to
        // come from the placeholder.
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->placeholderText(), deletes);
        QVERIFY(InkRightOfKey(editor, 4) > 20);

        Type("_");
        // The note follows each key at once, without waiting for the cell to be left.
        QCOMPARE(ValueNotes(editor).value(4), QString());
        Press(Qt::Key_Backspace);
        QCOMPARE(ValueNotes(editor).value(4), deletes);
        // Ends the cell's editing first; the dialog is then left by its button.
        Press(Qt::Key_Escape);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
}

void TestFrmTab::emptyReplacementIsAskedBeforeSaving_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<QString>("step"); // "", or "erase R": the value of row R typed away
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("saved"); // the file after "Salva"; with Annulla, after typing "_" and "Salva"

    // The singular wording, used when one entry is concerned; the code is given in decimal and
    // hexadecimal because a space is hard to name otherwise.
    const QString space = "Salvare 1 voce che elimina il carattere?\n\n«␠» (codice 32, 0x20) non ha sostituzione: "
                          "nel testo convertito sparirà.";
    QTest::newRow("a space, saved all the same")
        << QByteArray("a=1\r\n") << QByteArray(" ") << "" << true << QStringList{space} << QByteArray("a=1\r\n =\r\n");
    // The last column is the file after the second "Salva", once "_" has been typed as the
    // replacement.
    QTest::newRow("a space, Annulla: its value opened for typing")
        << QByteArray("a=1\r\n") << QByteArray(" ") << "" << false << QStringList{space}
        << QByteArray("a=1\r\n =_\r\n");
    // Two entries share one question, in the plural and in the order of the rows.
    QTest::newRow("several new ones, named once")
        << QByteArray() << QByteArray("\x1B\x0C") << "" << true
        << QStringList{"Salvare 2 voci che eliminano il carattere?\n\n«␛» (codice 27, 0x1B), «␌» (codice 12, 0x0C) "
                       "non hanno sostituzione: nel testo convertito spariranno."}
        << QByteArray("\x1B=\r\n\x0C=\r\n");
    // An entry from the file counts as changed here once its value is typed away, so é is named
    // along with the new X.
    QTest::newRow("a value typed away here")
        << QByteArray("\xE9=e'\r\n") << QByteArray("X") << "erase 0" << true
        << QStringList{"Salvare 2 voci che eliminano il carattere?\n\n«é» (codice 233, 0xE9), «X» (codice 88, 0x58) "
                       "non hanno sostituzione: nel testo convertito spariranno."}
        << QByteArray("\xE9=\r\nX=\r\n");
    // The 0x1B entry was empty when loaded and is left alone, and X gets a value, so there is
    // nothing to ask.
    QTest::newRow("one from the file is not asked about")
        << QByteArray("\x1B=\r\n") << QByteArray("X") << "type ics" << true << QStringList()
        << QByteArray("\x1B=\r\nX=ics\r\n");
}

// "Salva" with entries added or changed here that delete their character
// asks once, naming them; "Annulla" writes nothing and opens the first of
// them for typing. An empty replacement stays a valid entry.
void TestFrmTab::emptyReplacementIsAskedBeforeSaving()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, selected);
    QFETCH(QString, step);
    QFETCH(bool, answer);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, saved);
    m_fx.WriteTable(table);
    // Takes the place of the fixture's standing answer, "Salva", to the same question.
    if (!answer)
        m_fx.boxes->Always(QStringLiteral("Salvare "), QStringLiteral("Annulla"));

    const auto drive = [&](TFrmTab& dialog) {
        TValueListEditor& editor = *dialog.ValueListEditor1;
        if (step == "type ics") {
            Type("ics");
        } else if (step.startsWith("erase")) {
            const int row = step.section(' ', 1).toInt();
            ClickCell(editor, row, 1);
            // From the end of the value, four Backspaces are more than the two characters of e'
            // need; those left over find an empty cell.
            Press(Qt::Key_End);
            for (int i = 0; i < 4; ++i)
                Press(Qt::Key_Backspace);
        }
        // Taken before "Salva". In the case answered with "Annulla", the last row is the new
        // space, the entry that must be opened.
        const int last = editor.model()->rowCount() - 1;
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QCOMPARE(m_fx.boxes->Questions(), asked);
        if (!asked.isEmpty()) {
            const TOperatorBox& box = m_fx.boxes->Boxes().constLast();
            QCOMPARE(TOperatorBoxRecorder::Labels(box), (QStringList{"Salva", "Annulla"}));
            // Button 1 is "Annulla", for Enter and Escape alike, so a key pressed without reading
            // saves nothing.
            QCOMPARE(box.defaultButton, 1);
            QCOMPARE(box.escapeButton, 1);
        }
        if (answer) {
            QVERIFY(!dialog.isVisible());
            // Leaves the callback only; the saved file is still compared at the end of the test.
            return;
        }
        QVERIFY(dialog.isVisible());
        // Checked before the second save, which will change the file.
        QCOMPARE(m_fx.Table(), table);
        QCOMPARE(editor.CurrentRow(), last);
        // Goes into the cell that "Annulla" opened, with no click in between.
        Type("_");
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // The recorder keeps the earlier question, so an equal list means that the second "Salva"
        // asked nothing: the entry now has a replacement.
        QCOMPARE(m_fx.boxes->Questions(), asked);
    };
    const auto run = selected.size() == 1 ? m_fx.Open(Bytes(selected), drive) : m_fx.OpenSeveral(Bytes(selected), drive);
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(m_fx.Table(), saved);
}

QTEST_MAIN(TestFrmTab)
#include "tst_frmtab.moc"
