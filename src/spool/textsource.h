#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class TPageIndexer;
class TSpoolPage;
struct TPageRecord;
struct TSearchHit;
struct TSearchRequest;

// Where the rows of a spool document's pages come from: the bytes of a file,
// split at their line ends (TFileTextSource), or lines held in memory, kept
// exactly as they were given, whatever bytes they hold (TListTextSource).
// The document's page index says where the pages lie; its offsets are the
// source's own (bytes of the file, or lines of the list).
class TTextSource {
public:
    virtual ~TTextSource() = default;

    // The rows of the page that `page` records. The page keeps no hold on
    // the source, which must outlive it.
    [[nodiscard]] virtual std::shared_ptr<TSpoolPage> OpenPage(const TPageRecord& page) const = 0;
    // A NUL is a byte of the text where the index took it for one (inside
    // a control sequence): told before a page is opened.
    virtual void SetNulsInText(bool nulsInText) { (void)nulsInText; }
    // Whether a line of the text starts at `offset`, as far as the source
    // tells: an offset at or past where the index saw the text end is for
    // the caller to rule out.
    [[nodiscard]] virtual bool HasTextAt(std::uint64_t offset) const = 0;
    // The match that `request` asks for (it can match: see SearchSpool),
    // pages and rows taken from `index`, which must be complete or being
    // built. Throws TSearchCancelled once `cancel` is set, ESpoolChanged
    // when the file no longer holds what was indexed.
    [[nodiscard]] virtual std::optional<TSearchHit> Find(const TPageIndexer& index, const TSearchRequest& request,
                                                         const std::atomic<bool>& cancel) const = 0;
};
