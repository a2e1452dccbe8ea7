#pragma once

#include "pagerecord.h"

#include <cstdint>
#include <optional>

class TSpoolDocument;

// Page N of a document as a view needs it: the page's record, the lines of
// the text before it, and whether a line follows it. The view's one way to
// ask the document's index for a page by its number.
struct TPageView {
    std::optional<TPageRecord> page; // none: the text has fewer pages
    std::uint64_t linesBefore = 0;   // every line of the text when there is no page N
    bool last = true;                // no line of the text follows the page
};

// Page N (pages count from 1; a number below 1 is page 1) as the index
// knows it now, or nothing while the scan has not got past it. Never waits.
// Throws ESpoolChanged when the file no longer matches the index.
[[nodiscard]] std::optional<TPageView> LookUpPage(const TSpoolDocument& document, std::uint64_t N);
// The same, found now: with no worker scanning, the rest is scanned here;
// with one, this waits until it has got past the page.
[[nodiscard]] TPageView LookUpPageNow(const TSpoolDocument& document, std::uint64_t N);
