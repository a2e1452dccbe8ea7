#pragma once

#include "byteinventory.h"
#include "controlsequences.h"

class TSpoolDocument;

// The inventory of a document's whole text, counted in one pass that looks
// for page ends only and builds no index of lines or pages: for a caller
// that wants the counts alone. The bytes are read on this thread and counted
// on one of their own. Throws ESpoolChanged when the file changes meanwhile.
// With `sequences`, the bytes inside those control sequences are counted
// apart too (TByteInventory::inSequences), and a NUL inside one is a byte
// of the text, which ends at the first NUL outside them.
//
// Where the pieces are counted: on the reading thread while every core of
// the process has a scan of its own (the piece just read is still in this
// core's cache), on a thread of their own while a core would otherwise be
// idle (the default); always one way; or each way in turn, a piece at a
// time (the hand-over both ways, as the default may do it, made certain).
enum class TCountingThread { WhenIdle, Here, OwnThread, InTurn };
TByteInventory ScanInventory(const TSpoolDocument& document, TSequenceSet sequences = TSequenceSet::None,
                             TCountingThread thread = TCountingThread::WhenIdle);
