#pragma once

// A TSpoolGrid whose progress events are written down, and a compact
// picture of its cells, for tests of paging.

#include "spoolgrid.h"

#include <QStringList>

class TGridProbe {
public:
    explicit TGridProbe(TSpoolGrid& grid) : m_grid(grid)
    {
        grid.SetOnProgressEvent([this](TSpoolGrid*) { events << "E"; });
        grid.SetOnProgressStart([this](TSpoolGrid*, int max) { events << QStringLiteral("S%1").arg(max); });
        grid.SetOnProgressEnd([this](TSpoolGrid*) { events << "X"; });
    }

    // One text per row: a cell's character, or "." for an empty cell.
    QStringList Rows() const
    {
        QStringList rows;
        for (int r = 0; r < m_grid.RowCount(); ++r) {
            QString row;
            for (int c = 0; c < m_grid.ColCount(); ++c) {
                const std::string cell = m_grid.Cells(c, r);
                row += cell.empty() ? QStringLiteral(".")
                                    : (cell == "\f" ? QStringLiteral("<FF>") : QString::fromLatin1(cell.c_str()));
            }
            rows << row;
        }
        return rows;
    }

    QStringList events;

private:
    TSpoolGrid& m_grid;
};
