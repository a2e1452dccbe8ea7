// The per-byte tables of a spool grid: the tint painted under a byte's
// cells, and the character each byte is drawn as.

#include "cellpainter.h"
#include "shownspoolgrid.h"

#include <QPainter>
#include <QtTest>

#include <map>

namespace {

const QColor kGreen(200, 240, 200);
const QColor kBlue(205, 215, 250);
const QColor kTranslucentRed(255, 0, 0, 100);
const QColor kDim = TCellPainter::DimColor(kInk, kBackground);

// The colour most pixels of `area` have.
QColor Dominant(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return QColor(best->first);
}

QColor Darkest(const QImage& image, const QRect& area)
{
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = image.pixelColor(x, y);
    return darkest;
}

// The cell's outermost pixels in `frame`; inside, no pixel in `frame`, and
// `inside` the most common colour.
bool FramedOver(const QImage& image, const QRect& cell, const QColor& frame, const QColor& inside)
{
    for (int x = cell.left(); x <= cell.right(); ++x)
        if (image.pixelColor(x, cell.top()) != frame || image.pixelColor(x, cell.bottom()) != frame)
            return false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (image.pixelColor(cell.left(), y) != frame || image.pixelColor(cell.right(), y) != frame)
            return false;
    return Dominant(image, cell.adjusted(1, 1, -1, -1)) == inside;
}

// `tint` painted over the background, as an opaque colour.
QColor Over(const QColor& background, const QColor& tint)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(background);
    QPainter(&pixel).fillRect(0, 0, 1, 1, tint);
    return pixel.pixelColor(0, 0);
}

void DrawCellByCell(TSpoolGrid& grid)
{
    grid.SetOnDrawCell([](TStringGrid*, int, int, const QRect&, TGridDrawState) {});
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestSpoolGridByteTables : public QObject {
    Q_OBJECT

private slots:
    void tintsUnderFramesAndCharacters_data();
    void tintsUnderFramesAndCharacters();
    void charactersDrawnAsTheTableSays_data();
    void charactersDrawnAsTheTableSays();
    void hintNamesTheTablesCharacter();
    void settingATableRepaints_data();
    void settingATableRepaints();
};

void TestSpoolGridByteTables::tintsUnderFramesAndCharacters_data()
{
    QTest::addColumn<bool>("cellByCell");
    QTest::newRow("block") << false;
    QTest::newRow("cell by cell") << true;
}

// Row 0: "A", a space, "B", "é", a space; row 1: "A" only.
void TestSpoolGridByteTables::tintsUnderFramesAndCharacters()
{
    QFETCH(bool, cellByCell);
    TShownGrid shown(TStringList{"A B\xE9 ", "A"}, QStringLiteral("Liberation Mono"), 14);
    TSpoolGrid& grid = shown.grid;
    if (cellByCell)
        DrawCellByCell(grid);
    QVERIFY(!grid.ByteTints());
    TByteTints tints;
    tints['A'] = kGreen;
    tints[' '] = kBlue;
    tints[0xE9] = kTranslucentRed;
    tints[0] = Qt::black; // an empty cell has no byte to tint
    grid.SetByteTints(tints);
    QVERIFY(grid.ByteTints());

    QImage image = shown.Shot();
    QCOMPARE(Dominant(image, shown.Cell(0, 0)), kGreen);
    QVERIFY(AllOf(image, shown.Cell(1, 0), kBlue));
    QCOMPARE(Dominant(image, shown.Cell(2, 0)), kBackground); // no tint for "B"
    QCOMPARE(Dominant(image, shown.Cell(3, 0)), Over(kBackground, kTranslucentRed));
    QVERIFY(AllOf(image, shown.Cell(1, 1), kBackground)); // an empty cell
    QCOMPARE(Darkest(image, shown.Cell(0, 0)), kInk);      // the character over its tint

    // Frames go over the tint, the character over the frame: the red one of
    // the selection on "A", and a handler's on a space.
    shown.Press(Qt::LeftButton, 0, 1);
    grid.SetOnShowSelection([](TSpoolGrid*, int col, int row, bool& show, QColor& color) {
        show = row == 0 && col == 4;
        color = QColor(0, 0, 255);
    });
    image = shown.Shot();
    const QRect framedA = shown.Cell(0, 1);
    QCOMPARE(image.pixelColor(framedA.topLeft()), kRed);
    QCOMPARE(image.pixelColor(framedA.topRight()), kRed);
    QCOMPARE(Dominant(image, framedA.adjusted(1, 1, -1, -1)), kGreen);
    QCOMPARE(Darkest(image, framedA.adjusted(1, 1, -1, -1)), kInk);
    QVERIFY(FramedOver(image, shown.Cell(4, 0), QColor(0, 0, 255), kBlue));

    grid.ClearByteTints();
    QVERIFY(!grid.ByteTints());
    image = shown.Shot();
    QCOMPARE(Dominant(image, shown.Cell(0, 0)), kBackground);
    QVERIFY(AllOf(image, shown.Cell(1, 0).adjusted(1, 1, -1, -1), kBackground));
}

void TestSpoolGridByteTables::charactersDrawnAsTheTableSays_data()
{
    QTest::addColumn<bool>("cellByCell");
    QTest::newRow("block") << false;
    QTest::newRow("cell by cell") << true;
}

// "A" drawn as "Z", "B" as a dim "Z", and the control byte 0x01 as a face,
// a visible character of its own in some code pages. Each cell shows exactly
// what a grid shows for that character, and the bytes are never changed.
void TestSpoolGridByteTables::charactersDrawnAsTheTableSays()
{
    QFETCH(bool, cellByCell);
    const QString family = QStringLiteral("DejaVu Sans Mono");
    TShownGrid shown(TStringList{"AB\x01"}, family, 20);
    TSpoolGrid& grid = shown.grid;
    TShownGrid reference(TStringList{"Z"}, family, 20);
    if (cellByCell) {
        DrawCellByCell(grid);
        DrawCellByCell(reference.grid);
    }
    QCOMPARE(Darkest(shown.Shot(), shown.Cell(2, 0)), kDim); // before: a dim control picture

    TByteCharacters characters = grid.ByteCharacters();
    characters['A'] = {u'Z', false};
    characters['B'] = {u'Z', true};
    characters[0x01] = {u'\u263A', false};
    grid.SetByteCharacters(characters);
    QCOMPARE(grid.ByteCharacters()['A'].character, u'Z');

    const QImage image = shown.Shot();
    const QImage z = reference.Shot();
    QCOMPARE(image.copy(shown.Cell(0, 0)), z.copy(reference.Cell(0, 0)));
    QCOMPARE(Darkest(image, shown.Cell(1, 0)), kDim);
    // A thin glyph: its darkest pixel is near the text's colour, far from the dim one.
    QVERIFY(!InkBox(image, shown.Cell(2, 0)).isEmpty());
    QVERIFY(qGray(Darkest(image, shown.Cell(2, 0)).rgb()) < (qGray(kInk.rgb()) + qGray(kDim.rgb())) / 2);

    int row, col, length;
    std::string text;
    grid.MoveCurrent(0, 0);
    grid.MoveCurrent(2, 0, true);
    grid.GetSelectedText(row, col, length, text);
    QCOMPARE(text, std::string("AB\x01"));
}

void TestSpoolGridByteTables::hintNamesTheTablesCharacter()
{
    TShownGrid shown(TStringList{"\xC9\x1B"});
    TSpoolGrid& grid = shown.grid;
    QCOMPARE(grid.Hint(0, 0), QStringLiteral("Carattere: É — codice 201 (0xC9)"));
    TByteCharacters characters = Cp1252Characters();
    characters[0xC9] = {u'\u2554', false};
    characters[0x1B] = {u'\u2190', false};
    grid.SetByteCharacters(characters);
    QCOMPARE(grid.Hint(0, 0), QStringLiteral("Carattere: \u2554 — codice 201 (0xC9)"));
    QCOMPARE(grid.Hint(1, 0), QStringLiteral("Carattere: \u2190 — codice 27 (0x1B)"));
    grid.SetByteCharacters(Cp1252Characters());
    QCOMPARE(grid.Hint(1, 0), QStringLiteral("Carattere: \u241B — codice 27 (0x1B)"));
}

enum class TChange { SetTints, ClearTints, SetCharacters };
Q_DECLARE_METATYPE(TChange)

void TestSpoolGridByteTables::settingATableRepaints_data()
{
    QTest::addColumn<TChange>("change");
    QTest::newRow("tints set") << TChange::SetTints;
    QTest::newRow("tints cleared") << TChange::ClearTints;
    QTest::newRow("characters set") << TChange::SetCharacters;
}

void TestSpoolGridByteTables::settingATableRepaints()
{
    QFETCH(TChange, change);
    TShownGrid shown(TStringList{"A"});
    TSpoolGrid& grid = shown.grid;
    TPaintCounter counter(grid.viewport());
    QTest::qWait(50); // whatever showing the grid asked for is painted
    const int before = counter.paints;
    switch (change) {
    case TChange::SetTints: grid.SetByteTints({}); break;
    case TChange::ClearTints: grid.ClearByteTints(); break;
    case TChange::SetCharacters: grid.SetByteCharacters(Cp1252Characters()); break;
    }
    QTRY_VERIFY(counter.paints > before);
}

QTEST_MAIN(TestSpoolGridByteTables)
#include "tst_spoolgrid_bytetables.moc"
