// The window's controls as the operator meets them: names, captions,
// keyboard focus, splitters and the progress bar's place.

#include "characterspanel.h"
#include "windowfixture.h"

#include "splitter.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

// Checks the main window's layout from outside: each test opens a window of its own through
// TAppFixture, writes no spool file, and then reads properties, sends input or grabs pixels. Qt
// Test runs the private slots one by one, so no state passes between them. The splitter test is
// driven by data: the slot ending in _data fills a table first, and the test of the same name then
// runs once per row, with a new window each time.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void controlsCarryTheirNamesAndCaptions();
    void tabMovesThroughListHeaderAndGridOnly();
    void splitterClosesPaneDraggedToThirtyPixelsOrLess_data();
    void splitterClosesPaneDraggedToThirtyPixelsOrLess();
    void progressBarAndValueColumnFollowTheWindowWidth();
    void splitterBarsShowAGrip();
};

void TestLayout::controlsCarryTheirNamesAndCaptions()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();

    QCOMPARE(w.windowTitle(), QStringLiteral("Tabella di Conversione"));
    const QList<QPair<const char*, QObject*>> controls = {
        {"PcSpool", w.PcSpool},     {"TabSheet3", w.TabSheet3},
        {"SpoolList", w.SpoolList}, {"Splitter1", w.Splitter1},
        {"Panel2", w.Panel2},       {"Panel3", w.Panel3},
        {"Panel4", w.Panel4},       {"vlsSpool", w.vlsSpool},
        {"Splitter3", w.Splitter3}, {"Panel5", w.Panel5},
        {"Panel6", w.Panel6},       {"BtnPageSpoolBack", w.BtnPageSpoolBack},
        {"BtnPageSpoolForward", w.BtnPageSpoolForward}, {"SGSpool", w.SGSpool},
        {"ProgressBar1", w.ProgressBar1}, {"PopupMenu1", w.PopupMenu1},
        {"ConvertiCarattere1", w.ConvertiCarattere1},
    };
    // findChild searches the window's children at every depth by object name. Comparing pointers
    // proves that the name belongs to this very control and that the control is owned somewhere
    // below the window. The name is also the failure message, since the loop would otherwise not
    // tell which entry failed.
    for (const auto& [name, control] : controls)
        QVERIFY2(w.findChild<QObject*>(QString::fromLatin1(name)) == control, name);

    QCOMPARE(w.PcSpool->count(), 1);
    QCOMPARE(w.PcSpool->tabText(0), QStringLiteral("Spool"));
    QCOMPARE(w.PcSpool->currentWidget(), w.TabSheet3);
    QCOMPARE(w.Panel4->text(), QStringLiteral(" Dati Spool"));
    QCOMPARE(w.Panel6->text(), QStringLiteral(" Spool"));
    QVERIFY(w.Panel4->font().bold());
    QCOMPARE(w.ConvertiCarattere1->text(), QStringLiteral("Inserisci carattere nella Tabella di conversione"));
    QCOMPARE(w.SGSpool->PopupMenu(), w.PopupMenu1);
    QCOMPARE(w.vlsSpool->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Chiave"));
    QCOMPARE(w.vlsSpool->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Valore"));
    QVERIFY(!w.BtnPageSpoolBack->icon().isNull());
    QVERIFY(!w.BtnPageSpoolForward->icon().isNull());
    QVERIFY(!(w.SGSpool->Options() & goRangeSelect));
}

// The page buttons take no focus: pages are turned with the mouse only. So
// do the view controls on the " Spool" strip; the "Caratteri" list comes
// after the grid.
void TestLayout::tabMovesThroughListHeaderAndGridOnly()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    // Qt reports a focus widget only for the active window; without this, focusWidget() could be
    // null and the key clicks below would have no target.
    QApplication::setActiveWindow(&w);
    w.SpoolList->setFocus();
    QTRY_VERIFY(w.SpoolList->hasFocus());

    // The order ends on SpoolList, where the walk began, so four Tabs must close the circle. One
    // more control that takes Tab focus would shift an entry and fail the comparison.
    const QList<QWidget*> order = {w.vlsSpool, w.SGSpool, w.PnlCaratteri->GrdCaratteri, w.SpoolList};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(QApplication::focusWidget(), w.SpoolList);
}

// Columns are the bar, the size asked for and the size expected after release. The rows at 31 and
// 30 pin the limit: 31 stays 31, while 30 already closes the pane to 0.
void TestLayout::splitterClosesPaneDraggedToThirtyPixelsOrLess_data()
{
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<int>("dragTo");
    QTest::addColumn<int>("size");
    QTest::newRow("list to 31") << "Splitter1" << 31 << 31;
    QTest::newRow("list to 30") << "Splitter1" << 30 << 0;
    QTest::newRow("list to 5") << "Splitter1" << 5 << 0;
    QTest::newRow("list to 250") << "Splitter1" << 250 << 250;
    QTest::newRow("header to 60") << "Splitter3" << 60 << 60;
    QTest::newRow("header to 20") << "Splitter3" << 20 << 0;
    // The "Caratteri" panel lies below its bar: dragging up makes it taller.
    QTest::newRow("characters to 100") << "SplCaratteri" << 100 << 100;
    QTest::newRow("characters to 30") << "SplCaratteri" << 30 << 0;
}

// Drags the bar so that the pane would be `dragTo` pixels: a hatched line
// follows the pointer, and the pane takes its size on release.
void TestLayout::splitterClosesPaneDraggedToThirtyPixelsOrLess()
{
    QFETCH(QString, splitter);
    QFETCH(int, dragTo);
    QFETCH(int, size);
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    // A name other than the first two falls through to SplCaratteri, so a row for a new bar needs
    // its own case here.
    TSplitter* bar = splitter == "Splitter1" ? w.Splitter1 : splitter == "Splitter3" ? w.Splitter3 : w.SplCaratteri;
    QWidget* pane = bar->Control();
    const bool across = splitter == "Splitter1";
    const int before = across ? pane->width() : pane->height();
    const QPoint press(1, 1);
    // Positive means right or down. A "Caratteri" pane 150 high dragged to 100 gives 150 - 100 =
    // 50, so the bar moves down 50; a list 200 wide dragged to 250 gives 250 - 200 = 50 to the
    // right.
    const int grow = splitter == "SplCaratteri" ? before - dragTo : dragTo - before;
    const QPoint delta = across ? QPoint(grow, 0) : QPoint(0, grow);

    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    // A move has no button of its own, hence NoButton; the LeftButton after it says that the
    // button is still held, as in a real drag.
    QMouseEvent move(QEvent::MouseMove, press + delta, bar->mapToGlobal(press + delta), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(bar, &move);
    QVERIFY(bar->DragLine() && bar->DragLine()->isVisible());
    QCOMPARE(bar->DragLine()->pos(), bar->pos() + delta); // the line follows the pointer
    QCOMPARE(across ? pane->width() : pane->height(), before);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, press + delta);
    QApplication::processEvents();

    QVERIFY(!bar->DragLine());
    QCOMPARE(across ? pane->width() : pane->height(), size);
}

void TestLayout::progressBarAndValueColumnFollowTheWindowWidth()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    const QRect bar = w.ProgressBar1->geometry();
    // QRect::right() is left + width - 1, so this is one more than the visible gap: a panel 200
    // wide with a bar at 10, 180 wide, gives 200 - 189 = 11. The check below uses the same
    // formula, so the extra pixel cancels out.
    const int rightMargin = w.Panel5->width() - bar.right();
    const int keyWidth = w.vlsSpool->KeyColWidth();

    w.resize(w.width() + 100, w.height());
    // The layout may settle only in the event loop, so this waits; the plain comparisons after it
    // rely on that.
    QTRY_COMPARE(w.ProgressBar1->width(), bar.width() + 100);

    QCOMPARE(w.ProgressBar1->pos(), bar.topLeft());
    QCOMPARE(w.Panel5->width() - w.ProgressBar1->geometry().right(), rightMargin);
    QCOMPARE(w.vlsSpool->KeyColWidth(), keyWidth);
    // With a viewport of 300 and a key column of 100, the value column must be 198.
    QCOMPARE(w.vlsSpool->ValueColWidth(), w.vlsSpool->viewport()->width() - keyWidth - 2);
}

// Each splitter bar shows a grip in its middle, in the palette's dark
// colour, and nothing at its ends: a bar of a few pixels is found by eye.
void TestLayout::splitterBarsShowAGrip()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    for (TSplitter* bar : {w.Splitter1, w.Splitter3, w.SplCaratteri}) {
        const QImage image = bar->grab().toImage();
        QVERIFY2(!image.isNull() && image.width() > 0 && image.height() > 0, qPrintable(bar->objectName()));
        // Pixels are compared for equality, so a blended shade of the dark colour does not count.
        const QRgb dark = bar->palette().color(QPalette::Dark).rgb();
        int darkPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == dark)
                    ++darkPixels;
        QVERIFY2(darkPixels >= 5, qPrintable(bar->objectName()));
        // The ends of the bar stay bare.
        QVERIFY2(image.pixel(0, 0) != dark, qPrintable(bar->objectName()));
        QVERIFY2(image.pixel(image.width() - 1, image.height() - 1) != dark, qPrintable(bar->objectName()));
    }
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
