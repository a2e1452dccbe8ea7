#pragma once

#include <algorithm>

// A cell address: X is the column, Y the row, both from 0.
struct TGridCoord {
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

// A block of cells, Left <= Right and Top <= Bottom, ends included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;

    // The smallest block that holds both cells.
    static TGridRect Spanning(TGridCoord a, TGridCoord b)
    {
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

// The states the painting hands to DrawCell with each cell.
struct TGridDrawState {
    bool gdSelected = false;
    bool gdFocused = false;
    bool gdFixed = false;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goEditing = 1u << 6,
    goThumbTracking = 1u << 7,
};
using TGridOptions = unsigned;
