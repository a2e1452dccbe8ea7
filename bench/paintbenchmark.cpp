#include "benchmarks.h"

#include "figures.h"
#include "spoolgrid.h"
#include "stringlist.h"

#include <QCoreApplication>
#include <QImage>

#include <memory>
#include <string>

namespace {

constexpr QSize kViewport(1920, 1080);

// A page of `rows` lines of `cols` printable code page 1252 bytes each, so
// that every visible cell holds a character.
TStringList DensePage(int cols, int rows)
{
    TStringList page;
    std::string line;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < cols; ++c) {
            const int k = (r * 7 + c * 13) % 190;
            line.push_back(static_cast<char>(k < 94 ? 0x21 + k : 0xA1 + (k - 94)));
        }
        page.Add(line);
    }
    return page;
}

// A spool grid set up like the program's, showing a dense page, whose
// viewport is exactly kViewport.
std::unique_ptr<TSpoolGrid> DenseGrid()
{
    auto grid = std::make_unique<TSpoolGrid>();
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goDrawFocusSelected);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(11);
    grid->setFont(font);
    grid->LoadSpool(DensePage(400, 150), 66);
    grid->ShowPage(1);
    grid->resize(kViewport);
    grid->show();
    QCoreApplication::processEvents();
    // The frame and the scroll bars take their share; the cells get the rest.
    grid->resize(grid->size() + (kViewport - grid->viewport()->size()));
    QCoreApplication::processEvents();
    return grid;
}

} // namespace

void RegisterPaintBenchmark()
{
    RegisterFigure(BenchName::Paint, [](benchmark::State& state) {
        const auto grid = DenseGrid();
        QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state)
            grid->viewport()->render(&image);
        const QSize cell(grid->DefaultColWidth(), grid->DefaultRowHeight());
        if (grid->viewport()->size() != kViewport || cell.isEmpty() ||
            grid->ColCount() * cell.width() < kViewport.width() || grid->RowCount() * cell.height() < kViewport.height())
            state.SkipWithError("the grid does not fill 1920 x 1080 with text");
        state.SetLabel(std::to_string(cell.width()) + "x" + std::to_string(cell.height()) + " cells");
    });
}
