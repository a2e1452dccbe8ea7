// The window between runs: what it remembers, how it opens the first time,
// and the page buttons that stay within reach at any size.

#include "characterspanel.h"
#include "codepage.h"
#include "codepagechoice.h"
#include "codepagesetting.h"
#include "controlsequences.h"
#include "sequencesetting.h"
#include "windowfixture.h"

#include "splitter.h"
#include "tablecoverage.h"
#include "windowstate.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>

class TestWindowState : public QObject {
    Q_OBJECT

private slots:
    void firstRunRestoresNothing();
    void remembersGeometryAndPanes();
    void remembersMaximized();
    void choicesAreStoredAsMade();
    void closeLeavesTheChoicesOfAnotherCopy();
    void storedNonsenseIsIgnoredOrClamped_data();
    void storedNonsenseIsIgnoredOrClamped();
    void firstRunShowsA132ColumnPageOn1280x800();
    void firstRunFitsASmallScreen();
    void pageButtonsStayInReach_data();
    void pageButtonsStayInReach();

private:
    // Lives as long as the test object, so what one test leaves in the settings file is still
    // there for the next.
    QTemporaryDir m_dir;
    QString SettingsFile() const { return m_dir.filePath(QStringLiteral("spooltab.conf")); }
};

namespace {

// Both page buttons lie whole inside the window and inside their strip.
bool PageButtonsInReach(const TFrmTabConversion& w)
{
    // mapTo() gives the button's place in window coordinates, while geometry() is relative to the
    // button's parent. The second check therefore holds as long as the buttons are direct children
    // of Panel6.
    for (const QToolButton* button : {w.BtnPageSpoolBack, w.BtnPageSpoolForward}) {
        const QRect inWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
        if (!w.rect().contains(inWindow) || !w.Panel6->rect().contains(button->geometry()))
            return false;
    }
    return true;
}

// A spool of `lines` lines of exactly 132 characters, on one page.
QByteArray WidePage(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(131, 'a' + i % 26) + "|\r\n";
    return text;
}

} // namespace

void TestWindowState::firstRunRestoresNothing()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    const QRect before = w.geometry();
    QSettings empty(SettingsFile(), QSettings::IniFormat);
    empty.clear();
    // False means that nothing was restored. The window is already on screen, so the geometry
    // compared below would show even a small move.
    QVERIFY(!RestoreWindowState(w, empty));
    QCOMPARE(w.geometry(), before);
}

void TestWindowState::remembersGeometryAndPanes()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    {
        TAppFixture fx;
        TFrmTabConversion& w = fx.Open();
        w.setGeometry(40, 30, 900, 600);
        w.SpoolList->setFixedWidth(233);
        w.Panel3->setFixedHeight(77);
        w.PnlCaratteri->setFixedHeight(181);
        // The code page as the operator chooses it, stored as it is made.
        SaveChoicesAsMade(w, settings);
        w.CbCodePage->setFocus();
        QTest::keyClick(w.CbCodePage, Qt::Key_Down);
        QTest::keyClick(w.CbCodePage, Qt::Key_Down);
        QCOMPARE(w.CbCodePage->currentText(), QStringLiteral("CP850"));
        QTRY_COMPARE(w.SpoolList->width(), 233);
        SaveWindowState(w, settings);
    }
    settings.sync();
    TAppFixture fx;
    fx.window = std::make_unique<TFrmTabConversion>();
    TFrmTabConversion& w = *fx.window;
    QVERIFY(RestoreWindowState(w, settings));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(900, 600));
    QCOMPARE(w.SpoolList->width(), 233);
    QCOMPARE(w.Panel3->height(), 77);
    QCOMPARE(w.PnlCaratteri->height(), 181);
    QCOMPARE(w.Coverage().DisplayCodePage().Id(), TCodePageId::Cp850);
    QCOMPARE(w.CbCodePage->currentText(), QStringLiteral("CP850"));
}

void TestWindowState::remembersMaximized()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    {
        TAppFixture fx;
        TFrmTabConversion& w = fx.Open();
        w.showMaximized();
        // The window manager may maximize later than the call returns, so the state is awaited
        // before it is saved.
        QTRY_VERIFY(w.isMaximized());
        SaveWindowState(w, settings);
    }
    TAppFixture fx;
    fx.window = std::make_unique<TFrmTabConversion>();
    QVERIFY(RestoreWindowState(*fx.window, settings));
    fx.window->show();
    QTRY_VERIFY(fx.window->isMaximized());
}

// A command run beside the open window reads what the window shows: each
// choice is in the settings file as soon as it is made, not at the close.
void TestWindowState::choicesAreStoredAsMade()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    settings.sync();
    // Looks a key up through a new QSettings at each call, not through the object handed to
    // SaveChoicesAsMade().
    auto stored = [this](const QString& key) { return QSettings(SettingsFile(), QSettings::IniFormat).value(key); };
    {
        TAppFixture fx;
        TFrmTabConversion& w = fx.Open();
        // The result is not checked: the settings were just cleared, so there is nothing to
        // restore.
        RestoreWindowState(w, settings);
        SaveChoicesAsMade(w, settings);
        // The code page chosen from the keyboard, as an operator does.
        w.CbCodePage->setFocus();
        // One step down from the starting entry must land on CP437, so this test depends on the
        // order of the combo box.
        QTest::keyClick(w.CbCodePage, Qt::Key_Down);
        QCOMPARE(w.CbCodePage->currentText(), QStringLiteral("CP437"));
        QCOMPARE(stored(QStringLiteral("display/codePage")).toString(), QStringLiteral("CP437"));
        QTest::mouseClick(w.PnlCaratteri->ChkSoloDaConvertire, Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("panel/onlyToConvert")).toBool(), true);
        QHeaderView* header = w.PnlCaratteri->GrdCaratteri->horizontalHeader();
        const int countColumn = 3;
        // The click goes to the middle of the section, away from the edges where a press would
        // resize the column. The section's position is in viewport coordinates, so a scrolled
        // header would be hit correctly too.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(countColumn) + header->sectionSize(countColumn) / 2,
                                 header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), countColumn);
        QCOMPARE(stored(QStringLiteral("panel/sortColumn")).toInt(), countColumn);
    }
    // The next run starts with them.
    TAppFixture fx;
    fx.window = std::make_unique<TFrmTabConversion>();
    TFrmTabConversion& w = *fx.window;
    QSettings again(SettingsFile(), QSettings::IniFormat);
    // This test never calls SaveWindowState(), so the three values checked below can come only
    // from the choices stored as they were made.
    RestoreWindowState(w, again);
    QCOMPARE(w.Coverage().DisplayCodePage().Id(), TCodePageId::Cp437);
    QVERIFY(w.PnlCaratteri->ChkSoloDaConvertire->isChecked());
    QCOMPARE(w.PnlCaratteri->GrdCaratteri->horizontalHeader()->sortIndicatorSection(), 3);
}

// Two copies on one settings file: each choice is stored as it is made,
// and closing one copy does not put back its own older choices over those
// another copy made meanwhile, which a command run beside that copy reads.
void TestWindowState::closeLeavesTheChoicesOfAnotherCopy()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    settings.sync();
    auto stored = [this](const QString& key) { return QSettings(SettingsFile(), QSettings::IniFormat).value(key); };
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    RestoreWindowState(w, settings);
    SaveChoicesAsMade(w, settings);
    w.CbCodePage->setFocus();
    QTest::keyClick(w.CbCodePage, Qt::Key_Down);
    QCOMPARE(stored(QStringLiteral("display/codePage")).toString(), QStringLiteral("CP437"));
    {
        // The other copy's choices, made after.
        QSettings other(SettingsFile(), QSettings::IniFormat);
        StoreCodePage(other, TCodePage::Get(TCodePageId::Cp850));
        StoreSequenceSet(other, TSequenceSet::Pcl);
    }
    SaveWindowState(w, settings);
    settings.sync();
    QCOMPARE(stored(QStringLiteral("display/codePage")).toString(), QStringLiteral("CP850"));
    QCOMPARE(stored(QStringLiteral("display/sequences")).toString(), QStringLiteral("pcl"));
    // What is the window's own is stored at the close.
    QVERIFY(!stored(QStringLiteral("window/geometry")).toByteArray().isEmpty());
}

void TestWindowState::storedNonsenseIsIgnoredOrClamped_data()
{
    // QVariant columns let a row hold a number or a text, as a settings file may.
    QTest::addColumn<QVariant>("listWidth");
    QTest::addColumn<QVariant>("headerHeight");
    QTest::addColumn<int>("expectedList");   // -1: as designed
    QTest::addColumn<int>("expectedHeader");
    // Zero is a valid size, a pane closed on purpose, and must come back as zero, unlike the
    // negative values below.
    QTest::newRow("closed panes") << QVariant(0) << QVariant(0) << 0 << 0;
    QTest::newRow("not numbers") << QVariant("largo") << QVariant("") << -1 << -1;
    QTest::newRow("negative") << QVariant(-40) << QVariant(-1) << -1 << -1;
    // Larger than the window: the panes leave the page buttons their room.
    QTest::newRow("huge") << QVariant(100000) << QVariant(100000) << -2 << -2;
}

// A settings file edited by hand, or left by a larger screen, never hides
// the page buttons or makes the window grow.
void TestWindowState::storedNonsenseIsIgnoredOrClamped()
{
    QFETCH(QVariant, listWidth);
    QFETCH(QVariant, headerHeight);
    QFETCH(int, expectedList);
    QFETCH(int, expectedHeader);
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.clear();
    QSize designed;
    int designedList = 0;
    int designedHeader = 0;
    {
        TAppFixture fx;
        TFrmTabConversion& w = fx.Open();
        designed = w.size();
        designedList = w.SpoolList->width();
        designedHeader = w.Panel3->height();
        // Saves a sound state first, so that the geometry is valid and the two values overwritten
        // below are the only odd ones.
        SaveWindowState(w, settings);
    }
    settings.setValue(QStringLiteral("window/fileListWidth"), listWidth);
    settings.setValue(QStringLiteral("window/headerHeight"), headerHeight);

    TAppFixture fx;
    fx.window = std::make_unique<TFrmTabConversion>();
    TFrmTabConversion& w = *fx.window;
    QVERIFY(RestoreWindowState(w, settings));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), designed);
    // With -1 the designed width is expected, with 0 a width of 0. With -2 the comparison is
    // skipped, as the clamped size depends on the layout, and the window size and the page buttons
    // decide.
    if (expectedList >= -1)
        QCOMPARE(w.SpoolList->width(), expectedList < 0 ? designedList : expectedList);
    if (expectedHeader >= -1)
        QCOMPARE(w.Panel3->height(), expectedHeader < 0 ? designedHeader : expectedHeader);
    QVERIFY(PageButtonsInReach(w));
}

// A whole 132-column page beside the file list, without a horizontal
// scroll bar, in a window that fits the screen with its frame.
void TestWindowState::firstRunShowsA132ColumnPageOn1280x800()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    // The spool is written before the window opens, so that the list has an entry 0 to click.
    fx.Write(fx.Spool("largo.txt"), "Stampa=1\r\n" + WidePage(80));
    TFrmTabConversion& w = fx.Open();
    const QRect screen(0, 0, 1280, 800);
    const QRect available = screen.adjusted(0, 0, 0, -32);  // a desktop panel
    // The area is passed in, here 1280 x 768, so the result does not hang on the screen the tests
    // run on.
    ApplyFirstRunGeometry(w, available);
    ClickEntry(w.SpoolList, 0);
    QTRY_COMPARE(w.SGSpool->ColCount(), 132);
    // Lets pending layout work finish, or the viewport and scroll bar could be measured at their
    // old sizes.
    QApplication::processEvents();

    QVERIFY(w.SGSpool->viewport()->width() >= 132 * w.SGSpool->DefaultColWidth());
    QCOMPARE(w.SGSpool->horizontalScrollBar()->maximum(), 0);
    // 16 and 48 pixels are kept for the window frame: here the window may be at most 1264 x 720.
    QVERIFY2(w.width() + 16 <= available.width() && w.height() + 48 <= available.height(),
             qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    // Centred, and bigger than the designed 699 x 407.
    QVERIFY(available.contains(w.geometry()));
    QVERIFY(qAbs(w.geometry().center().x() - available.center().x()) <= 16);
    QVERIFY(w.height() > 407 && w.width() > 699);
    QVERIFY(PageButtonsInReach(w));
}

void TestWindowState::firstRunFitsASmallScreen()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    const QRect available(0, 0, 800, 560);
    ApplyFirstRunGeometry(w, available);
    QVERIFY(w.width() + 16 <= available.width());
    QVERIFY(w.height() + 48 <= available.height());
    QVERIFY(available.contains(w.frameGeometry()));
    // Not framed yet (as under X before the window manager answers): the
    // client area lies low enough for a title bar of 40 pixels above it,
    // and narrow enough for borders of 8 on each side.
    if (w.frameGeometry() == w.geometry()) {
        QVERIFY2(w.geometry().top() >= available.top() + 40, qPrintable(QString::number(w.geometry().top())));
        QVERIFY(w.geometry().left() >= available.left() + 8);
        QVERIFY(w.geometry().bottom() + 8 <= available.bottom());
    }
}

void TestWindowState::pageButtonsStayInReach_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window as small as it goes") << "shrink";
    QTest::newRow("file list dragged to the far right") << "list";
    QTest::newRow("header pane dragged to the bottom") << "header";
}

void TestWindowState::pageButtonsStayInReach()
{
    QFETCH(QString, how);
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    if (how == "shrink") {
        // Qt holds the window at its minimum size, so this gives the smallest one that can be
        // reached.
        w.resize(1, 1);
    } else {
        // Room for the pane to grow beside the other panes at their sizes.
        w.resize(900, 700);
        QApplication::processEvents();
        TSplitter* bar = how == "list" ? w.Splitter1 : w.Splitter3;
        const QPoint press(1, 1);
        // 5000 lies far beyond the 900 x 700 window along the bar's axis, so the pane is pushed to
        // its limit. The other coordinate stays at 1.
        const QPoint far = how == "list" ? QPoint(5000, 1) : QPoint(1, 5000);
        QTest::mousePress(bar, Qt::LeftButton, {}, press);
        // Built by hand so that the move reports the left button as held. The button that caused
        // the event is NoButton, as for any move in Qt.
        QMouseEvent move(QEvent::MouseMove, far, bar->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, far);
    }
    // Taken right after the drag: the comparison below catches a window that grows later, when the
    // layout makes room for the pane.
    const QSize size = w.size();
    QApplication::processEvents();
    QTest::qWait(20);
    QVERIFY2(PageButtonsInReach(w), qPrintable(QStringLiteral("window %1x%2").arg(w.width()).arg(w.height())));
    if (how != "shrink") {
        QCOMPARE(w.size(), size);
        // The pane must really have grown, or the buttons would be in reach merely because the
        // drag did nothing.
        QVERIFY(how == "list" ? w.SpoolList->width() > 300 : w.Panel3->height() > 113);
    }
}

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
