// A caption strip's controls: on one line while there is room, the note
// taking the rest of it; the last controls move to the next line first.

#include "striplayout.h"

#include <QTest>
#include <QWidget>

namespace {

// A control of a fixed width, 20 pixels high.
QWidget* Control(QWidget* parent, const char* name, int width)
{
    auto* control = new QWidget(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setFixedSize(width, 20);
    return control;
}

} // namespace

class TestStripLayout : public QObject {
    Q_OBJECT

private slots:
    void controlsWrapFromTheRight_data();
    void controlsWrapFromTheRight();
    void sizesAreThoseOfTheControls();
};

void TestStripLayout::controlsWrapFromTheRight_data()
{
    // Caption 50, note (at least 30), box 100, button 80, spacing 10, no
    // margins: 50 + 30 + 100 + 80 + 3 * 10 = 290 on one line.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("lines"); // names by line, "|" between lines
    QTest::addColumn<int>("noteWidth");
    QTest::newRow("wide: the note takes the rest") << 400 << "caption note box button" << 140;
    QTest::newRow("just wide enough") << 290 << "caption note box button" << 30;
    QTest::newRow("the button goes first") << 289 << "caption note box|button" << 119;
    QTest::newRow("then the box") << 199 << "caption note|box button" << 139;
    QTest::newRow("as narrow as the widest") << 100 << "caption note|box|button" << 40;
}

void TestStripLayout::controlsWrapFromTheRight()
{
    QFETCH(int, width);
    QFETCH(QString, lines);
    QFETCH(int, noteWidth);
    QWidget strip;
    auto* layout = new TStripLayout(&strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->InsertWidget(-1, Control(&strip, "caption", 50));
    auto* note = new QWidget(&strip);
    note->setObjectName(QStringLiteral("note"));
    note->setMinimumWidth(30);
    note->setFixedHeight(20);
    layout->InsertWidget(-1, note, true);
    layout->InsertWidget(-1, Control(&strip, "button", 80));
    // Inserted before the button, as the window adds its controls.
    layout->InsertWidget(layout->indexOf(strip.findChild<QWidget*>("button")), Control(&strip, "box", 100));

    const int height = layout->heightForWidth(width);
    layout->setGeometry(QRect(0, 0, width, height));
    QStringList shown;
    int lineTop = -1;
    for (const char* name : {"caption", "note", "box", "button"}) {
        const QWidget* control = strip.findChild<QWidget*>(name);
        if (lineTop >= 0 && control->y() != lineTop)
            shown << QStringLiteral("|");
        else if (!shown.isEmpty())
            shown << QStringLiteral(" ");
        lineTop = control->y();
        shown << QString::fromLatin1(name);
        QVERIFY2(control->geometry().right() < width, name);
    }
    QCOMPARE(shown.join(QString()).replace(QStringLiteral(" | "), QStringLiteral("|")), lines);
    QCOMPARE(note->width(), noteWidth);
    const int lineCount = static_cast<int>(lines.count(u'|')) + 1;
    QCOMPARE(height, lineCount * 20 + (lineCount - 1) * 5);
}

void TestStripLayout::sizesAreThoseOfTheControls()
{
    QWidget strip;
    auto* layout = new TStripLayout(&strip);
    layout->setContentsMargins(1, 2, 3, 4);
    layout->setSpacing(10);
    layout->InsertWidget(-1, Control(&strip, "a", 50));
    layout->InsertWidget(-1, Control(&strip, "b", 70));
    QWidget* hidden = Control(&strip, "c", 500);
    hidden->hide();
    layout->InsertWidget(-1, hidden);
    // One line of all that is shown; as narrow as the widest.
    QCOMPARE(layout->sizeHint(), QSize(1 + 50 + 10 + 70 + 3, 2 + 20 + 4));
    QCOMPARE(layout->minimumSize(), QSize(1 + 70 + 3, 2 + 20 + 4));
    QVERIFY(layout->hasHeightForWidth());
}

QTEST_MAIN(TestStripLayout)
#include "tst_striplayout.moc"
