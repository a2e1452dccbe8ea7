/*
 * Writes a table of key=value lines to disk, runs the popup command on a known cell of the grid,
 * and compares the file's bytes afterwards. Tests that write a table do so before the window
 * opens; RunCommand then needs the window already open, since it reads it from the shared fixture.
 * The outcome is judged from three sides: whether a dialog appeared, which message boxes were
 * recorded, and what the file holds. Each data row starts from a new fixture, so no table or
 * window carries over.
 */
#include "frmtab.h"
#include "spoolgrid.h"
#include "valuelisteditor.h"
#include "windowfixture.h"
#include "../modaldriver.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

// The insert-character command as the operator runs it: a spool shown in the
// real main window, a click on a character, the grid's popup item.
class TestConvertCharacter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appendsSelectedCharacter_data();
    void appendsSelectedCharacter();
    void dialogIsModalOverTheWindow();
    void unreadableTableShowsNoDialog_data();
    void unreadableTableShowsNoDialog();
    void commandOnlyOverACharacter_data();
    void commandOnlyOverACharacter();

private:
    TFrmTabConversion& ShowSpool();
    // A right click at `at` in the grid's cells, as the window system
    // delivers it; true when the popup menu opened.
    bool RightClick(const QPoint& at);
    // A right click alone on the cell, then the popup item.
    TModalRun RunCommand(int col, int row, const std::function<void(TFrmTab&)>& drive);
    QString Table() const { return m_fx->App(QStringLiteral("CvTable")); }

    std::unique_ptr<TAppFixture> m_fx;
};

void TestConvertCharacter::init()
{
    m_fx = std::make_unique<TAppFixture>();
}

// Without this reset, init() would build the next fixture while the old one still lived, because
// the assignment frees the old one only after the new one is made.
void TestConvertCharacter::cleanup()
{
    m_fx.reset();
}

TFrmTabConversion& TestConvertCharacter::ShowSpool()
{
    m_fx->MakeSpoolFolder();
    // The first line is the header, so grid row 0 is "A =" plus bytes 0x80, 0xE8 and 0xFF in
    // columns 0 to 5, and row 1 is B to P in columns 0 to 14. The coordinates in all the data rows
    // depend on this layout.
    m_fx->Write(m_fx->Spool("prova.txt"), "Titolo=prova\r\nA =\x80\xe8\xff\r\nBCDEFGHIJKLMNOP\r\n");
    TFrmTabConversion& window = m_fx->Open();
    ClickEntry(window.SpoolList, 0);
    return window;
}

bool TestConvertCharacter::RightClick(const QPoint& at)
{
    TFrmTabConversion& window = *m_fx->window;
    QWidget* cells = window.SGSpool->viewport();
    QTest::mousePress(cells, Qt::RightButton, {}, at);
    // QTest's mouse press on a widget brings no context menu event with it, so one is sent by hand
    // between press and release.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, cells->mapToGlobal(at));
    QApplication::sendEvent(cells, &menuEvent);
    QTest::mouseRelease(cells, Qt::RightButton, {}, at);
    return window.PopupMenu1->isVisible();
}

TModalRun TestConvertCharacter::RunCommand(int col, int row, const std::function<void(TFrmTab&)>& drive)
{
    TFrmTabConversion& window = *m_fx->window;
    if (!RightClick(window.SGSpool->CellRect(col, row).center())) {
        // QVERIFY expands to a plain return and cannot stand in a function with a result, so the
        // failure is only logged here and left to the caller's checks.
        qWarning("the grid's popup menu did not open");
        return {};
    }
    // The item's position is read once the popup is open, then clicked as a point inside the menu.
    const QPoint item = window.PopupMenu1->actionGeometry(window.ConvertiCarattere1).center();
    return RunModal<TFrmTab>([&] { QTest::mouseClick(window.PopupMenu1, Qt::LeftButton, {}, item); }, drive);
}

void TestConvertCharacter::appendsSelectedCharacter_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QByteArray>("table");
    // Key and value of the dialog's last row, joined by "|".
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    // The input has bare LF and no final line end; the save writes CRLF after each line, the last
    // included.
    QTest::newRow("letter") << 0 << QByteArray("a=1\nb=2") << "A|" << QByteArray("a=1\r\nb=2\r\nA=\r\n");
    QTest::newRow("space, shown as ␠") << 1 << QByteArray("a=1\r\n") << "␠|" << QByteArray("a=1\r\n =\r\n");
    // The first "=" is the key and the second the separator.
    QTest::newRow("equals sign") << 2 << QByteArray("a=1\r\n") << "=|" << QByteArray("a=1\r\n==\r\n");
    // The dialog shows the Unicode character, while the file gets the single spool byte back.
    QTest::newRow("euro 0x80") << 3 << QByteArray() << QString(u'€') + "|" << QByteArray("\x80=\r\n");
    QTest::newRow("e grave 0xE8") << 4 << QByteArray() << "è|" << QByteArray("\xe8=\r\n");
    QTest::newRow("y diaeresis 0xFF") << 5 << QByteArray() << "ÿ|" << QByteArray("\xff=\r\n");
    // With one entry in the table, the last row is the existing one, so the same check shows that
    // its value was kept.
    QTest::newRow("character already there: its entry, no second one")
        << 0 << QByteArray("A=x\r\n") << "A|x" << QByteArray("A=x\r\n");
}

void TestConvertCharacter::appendsSelectedCharacter()
{
    QFETCH(int, col);
    QFETCH(QByteArray, table);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    WriteBytes(Table(), table);
    ShowSpool();

    // A failed comparison returns from this lambda alone, before the save is clicked; the checks
    // after the run still execute.
    const auto run = RunCommand(col, 0, [&](TFrmTab& dialog) {
        const auto* model = dialog.ValueListEditor1->model();
        const int last = model->rowCount() - 1;
        QCOMPARE(model->index(last, 0).data().toString() + "|" + model->index(last, 1).data().toString(), shown);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx->boxes.Errors(), QStringList());
    QCOMPARE(ReadBytes(Table()), saved);
}

// The dialog belongs to the main window, which takes no input while it is
// open; "Annulla" leaves the table as it was and frees the dialog.
void TestConvertCharacter::dialogIsModalOverTheWindow()
{
    WriteBytes(Table(), "a=1\n");
    TFrmTabConversion& window = ShowSpool();

    // Turns null when the dialog is destroyed. It also starts null, so isNull() below proves
    // something only after run.shown has held.
    QPointer<TFrmTab> shown;
    const auto run = RunCommand(0, 0, [&](TFrmTab& dialog) {
        shown = &dialog;
        QCOMPARE(dialog.parentWidget(), &window);
        QVERIFY(dialog.isModal());
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QVERIFY(shown.isNull());
    // A save would have turned the bare LF into CRLF, so equal bytes also rule out a rewrite with
    // the same entries.
    QCOMPARE(ReadBytes(Table()), QByteArray("a=1\n"));
}

void TestConvertCharacter::unreadableTableShowsNoDialog_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << false << QByteArray() << "Cannot open file \"%1\". No such file or directory.";
    // The explicit length 6 keeps the NUL, at which a plain C string would end; the five bytes
    // before it put it at offset 5.
    QTest::newRow("NUL byte") << true << QByteArray("a=1\r\n\0", 6)
                              << "Il file \"%1\" contiene un byte nullo (0x00) all'offset 5: la tabella non viene "
                                 "aperta, perché salvandola si perderebbero le righe che seguono.";
}

void TestConvertCharacter::unreadableTableShowsNoDialog()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, table);
    QFETCH(QString, error);
    if (exists)
        WriteBytes(Table(), table);
    ShowSpool();

    const auto run = RunCommand(0, 0, [](TFrmTab&) {});
    QVERIFY(!run.shown);
    // This also proves that the command ran: had the popup failed to open, there would be no error
    // box.
    QCOMPARE(m_fx->boxes.Errors(), QStringList{error.arg(Table())});
    // A missing table must not be created by the failed attempt.
    QCOMPARE(QFile::exists(Table()), exists);
    if (exists)
        QCOMPARE(ReadBytes(Table()), table);
    QVERIFY(m_fx->window->findChildren<TFrmTab*>().isEmpty());
}

void TestConvertCharacter::commandOnlyOverACharacter_data()
{
    QTest::addColumn<bool>("spool");
    QTest::addColumn<QStringList>("gesture"); // "right C R", "left C R", "below", "menu key"
    QTest::addColumn<QByteArray>("added"); // the line added; empty when the item is disabled

    QTest::newRow("a character right after the load") << true << QStringList{"right 4 0"} << QByteArray("\xe8=");
    // The left click makes B current first, so an entry for 0xFF can come only from the cell under
    // the right click.
    QTest::newRow("another character than the one clicked") << true << QStringList{"left 0 1", "right 5 0"}
                                                            << QByteArray("\xff=");
    // Row 0 ends at column 5, but row 1 reaches column 14, so column 10 is a cell without a
    // character.
    QTest::newRow("beside the text") << true << QStringList{"left 0 0", "right 10 0"} << QByteArray();
    QTest::newRow("below the text") << true << QStringList{"left 0 0", "below"} << QByteArray();
    QTest::newRow("no spool") << false << QStringList{"right 0 0"} << QByteArray();
    QTest::newRow("menu key on a character") << true << QStringList{"left 2 1", "menu key"} << QByteArray("D=");
    QTest::newRow("menu key on an empty cell") << true << QStringList{"left 10 0", "menu key"} << QByteArray();
}

// The command takes the character under the pointer: a right click selects
// that cell first. Where there is no character, the item is disabled and
// the table is left alone.
void TestConvertCharacter::commandOnlyOverACharacter()
{
    QFETCH(bool, spool);
    QFETCH(QStringList, gesture);
    QFETCH(QByteArray, added);
    WriteBytes(Table(), "a=1\r\n");
    if (spool)
        ShowSpool();
    else
        m_fx->Open();
    TFrmTabConversion& window = *m_fx->window;
    TSpoolGrid& grid = *window.SGSpool;

    bool opened = false;
    for (const QString& step : gesture) {
        // "right 4 0" gives column 4, row 0. For "below" and "menu key" the numbers parse as 0 and
        // are not used.
        const QPoint cell(step.section(' ', 1, 1).toInt(), step.section(' ', 2, 2).toInt());
        if (step.startsWith("left")) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(cell.x(), cell.y()).center());
        } else if (step.startsWith("right")) {
            opened = RightClick(grid.CellRect(cell.x(), cell.y()).center());
            QCOMPARE(grid.CurrentCell(), (TGridCoord{cell.x(), cell.y()}));
        } else if (step == "below") {
            opened = RightClick(QPoint(3, grid.viewport()->height() - 3));
        } else {
            // The menu key goes to the widget with the focus, hence to the grid and not its
            // viewport. The expected "D=" is the current cell's character, whatever the event's
            // point.
            grid.setFocus();
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), grid.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&grid, &menuKey);
            opened = window.PopupMenu1->isVisible();
        }
    }
    // Left clicks leave this flag alone; it holds the result of the row's last step, which always
    // asks for the menu.
    QVERIFY(opened);
    QCOMPARE(window.ConvertiCarattere1->isEnabled(), !added.isEmpty());
    const QPoint item = window.PopupMenu1->actionGeometry(window.ConvertiCarattere1).center();
    // The item is clicked even when disabled, to show that nothing happens then.
    const auto run = RunModal<TFrmTab>([&] { QTest::mouseClick(window.PopupMenu1, Qt::LeftButton, {}, item); },
                                       [](TFrmTab& dialog) { QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton); });
    // A click on a disabled item triggers nothing and may leave the popup open.
    window.PopupMenu1->close();
    QCOMPARE(run.shown, !added.isEmpty());
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx->boxes.Warnings(), QStringList());
    QCOMPARE(m_fx->boxes.Errors(), QStringList());
    // For "D=" the file must read "a=1\r\nD=\r\n"; with nothing added it keeps its first bytes.
    QCOMPARE(ReadBytes(Table()), added.isEmpty() ? QByteArray("a=1\r\n") : "a=1\r\n" + added + "\r\n");
}

QTEST_MAIN(TestConvertCharacter)
#include "tst_convertcharacter.moc"
