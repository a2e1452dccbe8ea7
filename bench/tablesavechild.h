#pragma once

// The child process of the "Salva" figures: the benchmark program run again
// with kTableSaveChildFlag, so that every run starts from fresh memory.
//
//   spooltab_bench --table-save-child APPFOLDER [CHANGE]
//
// It opens "Tabella" on APPFOLDER/CvTable with one new entry, as the insert
// command does, and presses "Salva". With a CHANGE another program has
// changed the file first, so the save merges: --changed adds a line at its
// end, --changed-in-place changes a byte of the first line's replacement,
// --inserted-at-top inserts a line before the first, --deleted-in-middle
// deletes the middle line, and --changed-at-ends-and-middle changes the
// first and the last line in place and inserts a line in the middle. It
// prints one "name value" line per figure (see TableSaveCounter) and exits
// 0, or exits 1 with the reason on stderr.
inline constexpr const char* kTableSaveChildFlag = "--table-save-child";
inline constexpr const char* kChangedFlag = "--changed";
inline constexpr const char* kChangedInPlaceFlag = "--changed-in-place";
inline constexpr const char* kInsertedAtTopFlag = "--inserted-at-top";
inline constexpr const char* kDeletedInMiddleFlag = "--deleted-in-middle";
inline constexpr const char* kChangedAtEndsAndMiddleFlag = "--changed-at-ends-and-middle";

// Needs a QApplication on the offscreen platform.
int RunTableSaveChild(int argc, char** argv);
