#pragma once

#include "pagerule.h"
#include "textsource.h"

class TByteSource;

// A spool text read from the bytes [textStart, textLimit) of a file, up to
// where the index saw it end (its first NUL, or under a reading of control
// sequences its first NUL outside one), and split at its line ends as it is read; offsets are
// those of the file.
class TFileTextSource : public TTextSource {
public:
    // `source` must outlive this and every page it opens.
    TFileTextSource(const TByteSource& source, std::uint64_t textLimit, TPageRule rule = {})
        : m_source(source), m_textLimit(textLimit), m_rule(rule)
    {
    }

    [[nodiscard]] std::shared_ptr<TSpoolPage> OpenPage(const TPageRecord& page) const override;
    void SetNulsInText(bool nulsInText) override { m_nulsInText = nulsInText; }
    [[nodiscard]] bool HasTextAt(std::uint64_t offset) const override;
    [[nodiscard]] std::optional<TSearchHit> Find(const TPageIndexer& index, const TSearchRequest& request,
                                                 const std::atomic<bool>& cancel) const override;

private:
    const TByteSource& m_source;
    std::uint64_t m_textLimit;
    TPageRule m_rule;
    bool m_nulsInText = false;
};
