// The window from the keyboard and at a glance: Tab in reading order, the
// mnemonics of the labelled controls, the grid's popup menu at the current
// cell, the spool shown named in the title and on the status line, an empty
// spool said on the grid.

#include "characterspanel.h"
#include "codepagechoice.h"
#include "elidedlabel.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractItemView>
#include <QTableView>

class TestWindowKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabFollowsTheListsAndTheGrid();
    void mnemonicsReachTheLabelledControls_data();
    void mnemonicsReachTheLabelledControls();
    void choiceIsOpenedFromItsLabel_data();
    void choiceIsOpenedFromItsLabel();
    void popupOpensAtTheCurrentCell_data();
    void popupOpensAtTheCurrentCell();
    void spoolShownIsNamed();
    void emptySpoolIsSaidOnTheGrid();

private:
    TFrmTabConversion& ShowSpool();
    std::unique_ptr<TAppFixture> m_fx;
};

void TestWindowKeyboard::init() { m_fx = std::make_unique<TAppFixture>(); }

void TestWindowKeyboard::cleanup() { m_fx.reset(); }

TFrmTabConversion& TestWindowKeyboard::ShowSpool()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("fatture.txt")), "H=1\r\n" + PagedText(2));
    m_fx->Write(m_fx->App(QStringLiteral("CvTable")), {});
    TFrmTabConversion& w = m_fx->Open();
    // At the screen's corner: a popup menu is kept on the screen.
    w.move(0, 0);
    w.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&w)); }();
    ClickEntry(w.SpoolList, 0);
    return w;
}

// Tab goes from the list to the header list, the grid and the "Caratteri"
// list, and round; the view controls are worked by their mnemonics.
void TestWindowKeyboard::tabFollowsTheListsAndTheGrid()
{
    TFrmTabConversion& w = ShowSpool();
    w.SpoolList->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        if (name == visited.first())
            break;
        visited << name;
    }
    QCOMPARE(visited, (QStringList{"SpoolList", "vlsSpool", "SGSpool", "GrdCaratteri"}));
}

void TestWindowKeyboard::mnemonicsReachTheLabelledControls_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("control");
    QTest::newRow("Alt+E Evidenzia") << int(Qt::Key_E) << "ChkEvidenzia";
    QTest::newRow("Alt+A Anteprima") << int(Qt::Key_A) << "ChkAnteprima";
    QTest::newRow("Alt+S Solo da convertire") << int(Qt::Key_S) << "ChkSoloDaConvertire";
}

void TestWindowKeyboard::mnemonicsReachTheLabelledControls()
{
    QFETCH(int, key);
    QFETCH(QString, control);
    TFrmTabConversion& w = ShowSpool();
    auto* box = w.findChild<QCheckBox*>(control);
    QVERIFY(box);
    const bool before = box->isChecked();
    // Through the window, as the window system delivers it: shortcuts first.
    QTest::keyClick(w.windowHandle(), Qt::Key(key), Qt::AltModifier);
    // A mnemonic presses the button the way a click does, shown for a moment.
    QTRY_COMPARE(box->isChecked(), !before);
}

// Alt+C, the mnemonic of "Codifica:", opens the list of code pages, which
// the arrows and Enter choose from; the choice shows at once, and Esc
// leaves the code page as it was.
void TestWindowKeyboard::choiceIsOpenedFromItsLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("key");
    QTest::newRow("code page") << "LblCodePage" << "&Codifica:" << "CbCodePage" << int(Qt::Key_C);
    QTest::newRow("scope") << "LblAmbito" << "&Mostra:" << "CbAmbito" << int(Qt::Key_M);
    QTest::newRow("page breaks") << "LblSaltoPagina" << "Salto pa&gina:" << "CbSaltoPagina" << int(Qt::Key_G);
    QTest::newRow("control sequences") << "LblSequenzeScelta" << "Se&quenze di controllo:" << "CbSequenze"
                                       << int(Qt::Key_Q);
}

// A choice of the strips takes no focus: its label's mnemonic opens it, and
// the work goes on where it was.
void TestWindowKeyboard::choiceIsOpenedFromItsLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, choice);
    QFETCH(int, key);
    TFrmTabConversion& w = ShowSpool();
    auto* const named = w.findChild<QLabel*>(label);
    auto* const box = w.findChild<QComboBox*>(choice);
    QVERIFY(named && box);
    QCOMPARE(named->buddy(), box);
    QCOMPARE(named->text(), text);
    QWidget* const focused = QApplication::focusWidget();
    QSignalSpy chosen(box, &QComboBox::activated);
    const QString first = box->currentText();

    QTest::keyClick(w.windowHandle(), Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), first);
    QCOMPARE(chosen.count(), 0);

    QTest::keyClick(w.windowHandle(), Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(box->currentIndex(), 1);
    QVERIFY(box->currentText() != first);
    QTRY_COMPARE(QApplication::focusWidget(), focused);
}

// The menu key and Shift+F10 open the popup menu below the current cell,
// wherever the mouse pointer is.
void TestWindowKeyboard::popupOpensAtTheCurrentCell_data()
{
    QTest::addColumn<bool>("shiftF10");
    QTest::newRow("Shift+F10") << true;
    QTest::newRow("menu key") << false;
}

void TestWindowKeyboard::popupOpensAtTheCurrentCell()
{
    QFETCH(bool, shiftF10);
    TFrmTabConversion& w = ShowSpool();
    TSpoolGrid& grid = *w.SGSpool;
    grid.setFocus();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(0, 1).center());
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.CurrentCell().X, 1);
    QCOMPARE(grid.CurrentCell().Y, 2);
    if (shiftF10) {
        QTest::keyClick(&grid, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // As the window system sends it: at the mouse pointer, far away.
        const QPoint pointer(grid.width() - 5, grid.height() - 5);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, pointer, grid.mapToGlobal(pointer));
        QApplication::sendEvent(&grid, &menuKey);
    }
    QTRY_VERIFY(w.PopupMenu1->isVisible());
    const QRect cell = grid.CellRect(1, 2);
    const QPoint below = grid.viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    QCOMPARE(w.PopupMenu1->pos(), below);
    QVERIFY(w.ConvertiCarattere1->isEnabled());
    w.PopupMenu1->close();
}

void TestWindowKeyboard::spoolShownIsNamed()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("fatture_2024.txt")), "H=1\r\nriga\r\n");
    m_fx->Write(m_fx->Current(QStringLiteral("altrove.txt")), "H=1\r\nriga\r\n");
    TFrmTabConversion& w = m_fx->Open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Tabella di Conversione"));
    QVERIFY(!w.LblSpool->isVisible());

    ClickEntry(w.SpoolList, 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Tabella di Conversione — fatture_2024.txt"));
    QVERIFY(w.LblSpool->isVisible());
    QCOMPARE(w.LblSpool->FullText(), QStringLiteral("Spool: fatture_2024.txt"));

    // From another folder: the folder is named too.
    w.OpenFile(QFile::encodeName(m_fx->Current(QStringLiteral("altrove.txt"))).toStdString());
    QCOMPARE(w.windowTitle(), QStringLiteral("Tabella di Conversione — altrove.txt"));
    QCOMPARE(w.LblSpool->FullText(), QStringLiteral("Spool: ") + m_fx->Current(QStringLiteral("altrove.txt")));
    QVERIFY(m_fx->boxes.Errors().isEmpty());
}

void TestWindowKeyboard::emptySpoolIsSaidOnTheGrid()
{
    m_fx->MakeSpoolFolder();
    m_fx->Write(m_fx->Spool(QStringLiteral("a.txt")), "H=1\r\nriga\r\n");
    m_fx->Write(m_fx->Spool(QStringLiteral("b.txt")), {});
    TFrmTabConversion& w = m_fx->Open();
    QVERIFY(!w.LblSpoolVuoto->isVisible());
    ClickEntry(w.SpoolList, 1);
    QVERIFY(w.LblSpoolVuoto->isVisible());
    QCOMPARE(w.LblSpoolVuoto->text(), QStringLiteral("Spool vuoto"));
    // On the grid, where the text would be.
    QVERIFY(w.SGSpool->viewport()->rect().contains(w.LblSpoolVuoto->geometry()));
    ClickEntry(w.SpoolList, 0);
    QVERIFY(!w.LblSpoolVuoto->isVisible());
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("riga"));
}

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
