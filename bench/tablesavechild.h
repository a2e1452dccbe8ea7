#pragma once

// The child process of the "Salva" figures: the benchmark program run again
// with kTableSaveChildFlag, so that every run starts from fresh memory.
//
//   spooltab_bench --table-save-child APPFOLDER [--changed | --changed-in-place]
//
// It opens "Tabella" on APPFOLDER/CvTable with one new entry, as the insert
// command does, and presses "Salva"; with --changed another program has
// added a line to the file first, so the save merges; with
// --changed-in-place it has changed a byte of the first line's replacement. It prints one
// "name value" line per figure (see TableSaveCounter) and exits 0, or exits
// 1 with the reason on stderr.
inline constexpr const char* kTableSaveChildFlag = "--table-save-child";
inline constexpr const char* kChangedFlag = "--changed";
inline constexpr const char* kChangedInPlaceFlag = "--changed-in-place";

// Needs a QApplication on the offscreen platform.
int RunTableSaveChild(int argc, char** argv);
