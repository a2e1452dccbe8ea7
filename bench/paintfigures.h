#pragma once

#include "figures.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The repaint figures: timed by the painting thread's CPU time, with the wall
// time beside it.
namespace PaintName {
inline const std::string Full = "paint/1920x1080";
inline const std::string Tinted = "paint/1920x1080/tints";
inline const std::string NewTints = "paint/1920x1080/new-tints";
} // namespace PaintName

// One row of the table: a median, its target, and whether it was met
// (nothing when it has no target or did not run). Each figure's row is
// followed by one of its wall time.
struct TPaintRow {
    std::string label;
    std::string median;
    std::string target;
    std::optional<bool> met;
};
std::vector<TPaintRow> PaintRows(const std::map<std::string, TMedian>& medians);
