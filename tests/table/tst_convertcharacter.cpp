/*
 * Checks which bytes reach the table file when a character is added from the grid, and that the
 * file stays as it was when the dialog is cancelled or the table is refused. ShowSpool opens the
 * window on a small spool, RunCommand picks a cell and starts the command, and a function given by
 * the test works the dialog while it is up. What the dialog shows is checked inside that function,
 * the file and the reported errors after it. The window, its folders and the collected errors
 * belong to a fixture built anew for each data row.
 */
#include "frmtab.h"
#include "modaldriver.h"
#include "spoolgrid.h"
#include "valuelisteditor.h"
#include "warningbox.h"
#include "../app/windowfixture.h"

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

private:
    // Has to run before RunCommand, which works on the window opened here.
    TFrmTabConversion& ShowSpool();
    // Left click on the cell, right click on another one, then the popup item.
    TModalRun RunCommand(int col, int row, const std::function<void(TFrmTab&)>& drive);
    QString Table() const { return m_fx->App(QStringLiteral("CvTable")); }

    std::unique_ptr<TAppFixture> m_fx;
    QStringList m_warnings;
};

void TestConvertCharacter::init()
{
    m_fx = std::make_unique<TAppFixture>();
    m_warnings.clear();
    SetWarningBoxHandler([this](const QString& text) { m_warnings << text; });
}

void TestConvertCharacter::cleanup()
{
    // The handler captures this object, so it is taken out again after each row.
    SetWarningBoxHandler({});
    m_fx.reset();
}

TFrmTabConversion& TestConvertCharacter::ShowSpool()
{
    m_fx->MakeSpoolFolder();
    // Grid row 0 is the "A =" line, not the title: columns 0 to 5 hold A, space, =, 0x80, 0xE8 and
    // 0xFF, and column 10 lies past its end. The longer second line puts a letter under every
    // right click of these tests.
    m_fx->Write(m_fx->Spool("prova.txt"), "Titolo=prova\r\nA =\x80\xe8\xff\r\nBCDEFGHIJKLMNOP\r\n");
    TFrmTabConversion& window = m_fx->Open();
    ClickEntry(window.SpoolList, 0);
    return window;
}

TModalRun TestConvertCharacter::RunCommand(int col, int row, const std::function<void(TFrmTab&)>& drive)
{
    TFrmTabConversion& window = *m_fx->window;
    QWidget* cells = window.SGSpool->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, window.SGSpool->CellRect(col, row).center());
    // The right click lands one column right and one row down, so a command that took the cell
    // under the popup would be caught: for column 0 it would add "C" instead of "A".
    const QPoint elsewhere = window.SGSpool->CellRect(col + 1, row + 1).center();
    QTest::mousePress(cells, Qt::RightButton, {}, elsewhere);
    // QTest's press and release are plain mouse events, so the context menu event that opens the
    // popup is sent by hand between them.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, elsewhere, cells->mapToGlobal(elsewhere));
    QApplication::sendEvent(cells, &menuEvent);
    QTest::mouseRelease(cells, Qt::RightButton, {}, elsewhere);
    if (!window.PopupMenu1->isVisible()) {
        qWarning("the grid's popup menu did not open");
        return {};
    }
    const QPoint item = window.PopupMenu1->actionGeometry(window.ConvertiCarattere1).center();
    // The click is passed as a function, so that RunModal already has drive at hand when the click
    // brings up the dialog.
    return RunModal<TFrmTab>([&] { QTest::mouseClick(window.PopupMenu1, Qt::LeftButton, {}, item); }, drive);
}

void TestConvertCharacter::appendsSelectedCharacter_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    // The table has bare LF ends and no line break after "b=2". Saving writes CR LF after each
    // line, so the new "A=" starts a line of its own.
    QTest::newRow("letter") << 0 << QByteArray("a=1\nb=2") << "A|" << QByteArray("a=1\r\nb=2\r\nA=\r\n");
    QTest::newRow("space") << 1 << QByteArray("a=1\r\n") << " |" << QByteArray("a=1\r\n =\r\n");
    // The first "=" is the key and the second the separator, with an empty value after it.
    QTest::newRow("equals sign") << 2 << QByteArray("a=1\r\n") << "=|" << QByteArray("a=1\r\n==\r\n");
    // The dialog shows the Windows-1252 character, but the file must get the single byte back, not
    // its UTF-8 form.
    QTest::newRow("euro 0x80") << 3 << QByteArray() << QString(u'€') + "|" << QByteArray("\x80=\r\n");
    QTest::newRow("e grave 0xE8") << 4 << QByteArray() << "è|" << QByteArray("\xe8=\r\n");
    QTest::newRow("y diaeresis 0xFF") << 5 << QByteArray() << "ÿ|" << QByteArray("\xff=\r\n");
    QTest::newRow("empty cell gives a space") << 10 << QByteArray() << " |" << QByteArray(" =\r\n");
    // An existing entry for the same character is neither replaced nor a reason to refuse: the new
    // one goes after it.
    QTest::newRow("duplicate key kept") << 0 << QByteArray("A=x\r\n") << "A|" << QByteArray("A=x\r\nA=\r\n");
}

void TestConvertCharacter::appendsSelectedCharacter()
{
    QFETCH(int, col);
    QFETCH(QByteArray, table);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    WriteBytes(Table(), table);
    ShowSpool();

    const auto run = RunCommand(col, 0, [&](TFrmTab& dialog) {
        const auto* model = dialog.ValueListEditor1->model();
        const int last = model->rowCount() - 1;
        // The new entry is expected in the last row. A failed comparison leaves just this lambda,
        // before "Salva" is clicked, and the checks after the run still execute.
        QCOMPARE(model->index(last, 0).data().toString() + "|" + model->index(last, 1).data().toString(), shown);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx->errors.Texts(), QStringList());
    QCOMPARE(ReadBytes(Table()), saved);
}

// The dialog belongs to the main window, which takes no input while it is
// open; "Annulla" leaves the table as it was and frees the dialog.
void TestConvertCharacter::dialogIsModalOverTheWindow()
{
    // The bare LF makes a save visible: it would come back as CR LF even with the same entries.
    WriteBytes(Table(), "a=1\n");
    TFrmTabConversion& window = ShowSpool();

    // A QPointer turns null when its object is destroyed, which is how the check after the run
    // knows the dialog is gone.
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
    QCOMPARE(ReadBytes(Table()), QByteArray("a=1\n"));
}

void TestConvertCharacter::unreadableTableShowsNoDialog_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("error");
    // The reported text ends in a full stop that the EFOpenError message itself lacks; the NUL
    // message already has one and must not get a second.
    QTest::newRow("missing") << false << QByteArray() << "Cannot open file \"%1\". No such file or directory.";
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
    QCOMPARE(m_fx->errors.Texts(), QStringList{error.arg(Table())});
    // A missing table must not be created by the failed command.
    QCOMPARE(QFile::exists(Table()), exists);
    if (exists)
        QCOMPARE(ReadBytes(Table()), table);
    // Looks for a dialog that was built but not shown and would stay behind as a child of the
    // window.
    QVERIFY(m_fx->window->findChildren<TFrmTab*>().isEmpty());
}

QTEST_MAIN(TestConvertCharacter)
#include "tst_convertcharacter.moc"
