#pragma once

#include "bytefold.h"

#include <cstdint>
#include <string>

// What a search of a spool looks for, and what it finds.

enum class TSearchDirection { Forward, Backward };

// A place in a spool's text: a line of the whole text and a column, both from 0.
struct TTextPos {
    std::uint64_t line = 0;
    std::uint64_t col = 0;
};

// What to look for, and from where. A match lies inside one line and never
// takes in the form feed that ends a page, which is not shown.
struct TSearchRequest {
    std::string pattern;             // spool bytes; one with CR, LF or NUL matches nothing
    const TByteFold* fold = nullptr; // null: case counts
    TSearchDirection direction = TSearchDirection::Forward;
    // Forward: the first match that starts at `from` or after it; backward:
    // the last match that starts before it.
    TTextPos from;
    // Whether the search goes on from the other end of the text.
    bool wrap = true;
};

struct TSearchHit {
    std::uint64_t page = 0; // from 1
    std::uint64_t row = 0;  // in the page
    std::uint64_t col = 0;
    std::uint64_t line = 0; // of the whole text
    std::uint64_t length = 0;
    bool wrapped = false; // found past the end (or the start) of the text
};

struct TSearchResult {
    enum class TOutcome { Found, NotFound, Cancelled, Failed };
    TOutcome outcome = TOutcome::NotFound;
    TSearchHit hit;
    std::string error;    // what stopped a failed search
    bool changed = false; // it failed because the file changed since it was opened
};

// Thrown inside a search once it is cancelled; the search's caller turns
// it into a Cancelled outcome.
struct TSearchCancelled {};
