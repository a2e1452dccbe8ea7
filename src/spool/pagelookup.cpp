#include "pagelookup.h"

#include "spooldocument.h"

namespace {

// Whether a line of the text follows `page`: known from the index once a
// later page has ended or the scan is over; otherwise the byte after the
// page tells.
bool IsLast(const TSpoolDocument& document, const TPageRecord& page)
{
    const TSpoolDocument::TProgress progress = document.Progress();
    if (progress.pages > page.number)
        return false;
    if (progress.complete)
        return true;
    return !document.HasTextAt(page.endOffset);
}

TPageView Found(const TSpoolDocument& document, const TPageRecord& page)
{
    return {page, page.linesBefore, IsLast(document, page)};
}

} // namespace

std::optional<TPageView> LookUpPage(const TSpoolDocument& document, std::uint64_t N)
{
    const TSpoolDocument::TPageLookup found = document.FindPage(N);
    switch (found.outcome) {
    case TSpoolDocument::TLookup::Found: return Found(document, found.page);
    case TSpoolDocument::TLookup::Beyond: return TPageView{std::nullopt, found.linesBefore, true};
    case TSpoolDocument::TLookup::NotYet: break;
    }
    return std::nullopt;
}

TPageView LookUpPageNow(const TSpoolDocument& document, std::uint64_t N)
{
    if (const std::optional<TPageRecord> page = document.PageNow(N))
        return Found(document, *page);
    // Only a complete index knows that there is no page N.
    return {std::nullopt, document.Progress().lines, true};
}
