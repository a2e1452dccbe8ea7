#pragma once

// Every page of a spool document as it gives them, to compare with the
// reference pages (referencepages.h).

#include "spooldocument.h"
#include "spoolpage.h"
#include "../referencepages.h"

#include <cstdint>
#include <optional>
#include <string>

// What row `r` shows, a slice at a time (a long row gives a slice of it).
inline std::string ShownRow(TSpoolPage& page, std::uint64_t r)
{
    std::string shown;
    for (;;) {
        constexpr std::uint64_t kSlice = 64 * 1024;
        const std::string_view part = page.Row(r, shown.size(), kSlice);
        shown += part;
        if (part.size() < kSlice)
            return shown;
    }
}

// Each row as RowText gives it and as it shows.
inline TReferencePages DocumentPages(const TSpoolDocument& document)
{
    TReferencePages pages;
    for (std::uint64_t n = 1;; ++n) {
        const std::optional<TPageRecord> record = document.PageNow(n);
        if (!record)
            break;
        auto page = document.OpenPage(*record);
        auto& rows = pages.emplace_back();
        for (std::uint64_t r = 0; r < page->RowCount(); ++r)
            rows.push_back({page->RowText(r), ShownRow(*page, r)});
    }
    return pages;
}
