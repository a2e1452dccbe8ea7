#pragma once

#include "pageindexer.h"
#include "pagerule.h"
#include "stringlist.h"
#include "textsource.h"

// A spool text held in memory as a list of lines, each kept exactly as
// given, whatever bytes it holds (a line may hold a CR or an LF). The page
// rule says where pages break; offsets count lines.
class TListTextSource : public TTextSource {
public:
    explicit TListTextSource(TStringList lines, TPageRule rule = {}) : m_lines(std::move(lines)), m_rule(rule) {}

    // The whole index of the list: a record of every page, and its bytes
    // counted, every byte of a line but the form feeds that break a page.
    [[nodiscard]] TPageIndexer::TComplete Index() const;

    [[nodiscard]] std::shared_ptr<TSpoolPage> OpenPage(const TPageRecord& page) const override;
    [[nodiscard]] bool HasTextAt(std::uint64_t offset) const override;
    [[nodiscard]] std::optional<TSearchHit> Find(const TPageIndexer& index, const TSearchRequest& request,
                                                 const std::atomic<bool>& cancel) const override;

private:
    TStringList m_lines;
    TPageRule m_rule;
};
