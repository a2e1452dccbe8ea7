// The window's controls as the operator meets them: names, captions,
// keyboard focus, splitters and the progress bar's place.

#include "characterspanel.h"
#include "windowfixture.h"

#include "splitter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void controlsCarryTheirNamesAndCaptions();
    void tabMovesThroughListHeaderAndGridOnly();
    void splitterClosesPaneDraggedToThirtyPixelsOrLess_data();
    void splitterClosesPaneDraggedToThirtyPixelsOrLess();
    void progressBarAndValueColumnFollowTheWindowWidth();
    void splitterBarsShowAGrip();
    void smallestWindowShowsEveryControlWhole();
    void fileListGivesWayFirst();
    void spoolNotesGiveWayInTheSmallestWindow();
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
    // Wide enough for a list of 250 pixels beside the strips' controls.
    w.resize(1000, w.height());
    QTRY_COMPARE(w.width(), 1000);
    TSplitter* bar = splitter == "Splitter1" ? w.Splitter1 : splitter == "Splitter3" ? w.Splitter3 : w.SplCaratteri;
    QWidget* pane = bar->Control();
    const bool across = splitter == "Splitter1";
    const int before = across ? pane->width() : pane->height();
    const QPoint press(1, 1);
    const int grow = splitter == "SplCaratteri" ? before - dragTo : dragTo - before;
    const QPoint delta = across ? QPoint(grow, 0) : QPoint(0, grow);

    QTest::mousePress(bar, Qt::LeftButton, {}, press);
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
    // Wide enough that the file list has the width it was given.
    w.resize(1000, w.height());
    QTRY_COMPARE(w.width(), 1000);
    const QRect bar = w.ProgressBar1->geometry();
    const int rightMargin = w.Panel5->width() - bar.right();
    const int keyWidth = w.vlsSpool->KeyColWidth();

    w.resize(w.width() + 100, w.height());
    QTRY_COMPARE(w.ProgressBar1->width(), bar.width() + 100);

    QCOMPARE(w.ProgressBar1->pos(), bar.topLeft());
    QCOMPARE(w.Panel5->width() - w.ProgressBar1->geometry().right(), rightMargin);
    QCOMPARE(w.vlsSpool->KeyColWidth(), keyWidth);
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

namespace {

// The texts of the strips' controls that must show whole, by control; any
// control added to a strip is checked as well. The notes that give way are
// left out (they are elided, or cut and whole in their tooltips).
QStringList ControlsCutShort(QWidget& strip)
{
    QStringList cut;
    const QRect room = strip.contentsRect();
    for (QWidget* control : strip.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&strip) || control->objectName() == "LblNota" ||
            control->objectName() == "LblFileGone" || control->objectName() == "LblFileChanged" ||
            control->objectName() == "LblSequenze")
            continue;
        // The page buttons have their design size; they are checked apart.
        const bool labelled = (qobject_cast<QAbstractButton*>(control) && !qobject_cast<QToolButton*>(control)) ||
                              qobject_cast<QComboBox*>(control) || qobject_cast<QLabel*>(control);
        if (!labelled || !qobject_cast<QWidget*>(control->parent()))
            continue;
        const QRect at(control->mapTo(&strip, QPoint(0, 0)), control->size());
        const int needed = control->sizeHint().width();
        // Whole, and not clipped by the control it lies in.
        const int seen = control->visibleRegion().boundingRect().width();
        const bool inside = at.left() >= room.left() && at.right() <= room.right();
        if (control->width() < needed || seen < needed || !inside)
            cut << QStringLiteral("%1 (%2 of %3 px at %4)")
                       .arg(control->objectName())
                       .arg(control->width())
                       .arg(needed)
                       .arg(at.x());
    }
    return cut;
}

} // namespace

// Shrunk as far as it goes, the window keeps every control of the strips
// whole: "Pagina 2 di 5", "Evidenzia", "Anteprima", the code page choice,
// "Solo da convertire" and its count, "Inserisci nella Tabella"; and the
// header's values keep room beside their keys.
void TestLayout::smallestWindowShowsEveryControlWhole()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("fatture.txt"), "Cliente=Forlì Ricambi S.r.l.\r\n" + PagedText(5));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    ClickButton(w.BtnPageSpoolForward);
    QTRY_COMPARE(w.LblPage->text(), QStringLiteral("Pagina 2 di 5"));
    w.PnlCaratteri->LblDaConvertire->setText(QStringLiteral("256 da convertire"));

    w.resize(1, 1);
    QTRY_COMPARE(w.size(), w.minimumSize());
    qInfo("smallest window: %d x %d", w.width(), w.height());
    QVERIFY(w.minimumSize().width() > 300);
    QStringList cut = ControlsCutShort(*w.Panel6);
    cut << ControlsCutShort(*w.PnlCaratteri->LblCaratteri->parentWidget());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    // The page buttons are there, whole.
    QVERIFY(w.Panel6->rect().contains(w.BtnPageSpoolForward->geometry()));
    QVERIFY(w.BtnPageSpoolForward->isVisible());
    // The value "Forlì Ricambi S.r.l." shows whole beside its key.
    const int valueWidth = w.vlsSpool->fontMetrics().horizontalAdvance(QStringLiteral("Forlì Ricambi S.r.l."));
    QVERIFY2(w.vlsSpool->ValueColWidth() > valueWidth,
             qPrintable(QStringLiteral("%1 <= %2").arg(w.vlsSpool->ValueColWidth()).arg(valueWidth)));
    // Every pane keeps a place: the grid shows some rows and the list some names.
    QVERIFY(w.SGSpool->height() > 3 * w.SGSpool->DefaultRowHeight());
    QVERIFY(w.SpoolList->width() >= w.SpoolList->fontMetrics().horizontalAdvance(QStringLiteral("fatture.txt")));
}

// As the window narrows, the file list gives way first, down to its
// minimum, and takes its chosen width back as the window widens again.
void TestLayout::fileListGivesWayFirst()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    w.resize(1000, w.height());
    QTRY_COMPARE(w.width(), 1000);
    const int chosen = w.SpoolList->width();
    QCOMPARE(chosen, w.Splitter1->ChosenSize());
    const int panel = w.Panel2->width();
    w.resize(w.width() - 40, w.height());
    QTRY_COMPARE(w.Panel2->width(), panel - 40);
    QCOMPARE(w.SpoolList->width(), chosen);
    w.resize(1, w.height());
    QTRY_COMPARE(w.width(), w.minimumWidth());
    QVERIFY(w.SpoolList->width() < chosen);
    QCOMPARE(w.Panel2->width(), w.Panel2->minimumSizeHint().width());
    w.resize(w.minimumWidth() + 1000, w.height());
    QTRY_COMPARE(w.SpoolList->width(), chosen);
}

// A note beside the page label (a spool that starts as a PCL job) gives
// way in the smallest window, whole in its tooltip: choosing such a spool
// does not widen the window.
void TestLayout::spoolNotesGiveWayInTheSmallestWindow()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=a\r\n" + PagedText(2));
    fx.Write(fx.Spool("b.txt"), "H=b\r\n\x1B" "E" + PagedText(2));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    w.resize(1, 1);
    QTRY_COMPARE(w.size(), w.minimumSize());
    const QSize smallest = w.size();
    ClickEntry(w.SpoolList, 1);
    QTRY_VERIFY(w.LblSequenze->isVisible());
    QVERIFY(!w.LblSequenze->toolTip().isEmpty());
    QTest::qWait(50);
    QCOMPARE(w.minimumSize(), smallest);
    QCOMPARE(w.size(), smallest);
    const QStringList cut = ControlsCutShort(*w.Panel6);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    // With the room for it, the note is whole.
    w.resize(1200, 700);
    QTRY_COMPARE(w.width(), 1200);
    QTRY_VERIFY(w.LblSequenze->width() >= w.LblSequenze->sizeHint().width());
    QVERIFY(w.LblSequenze->visibleRegion().boundingRect().width() >= w.LblSequenze->sizeHint().width());
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
