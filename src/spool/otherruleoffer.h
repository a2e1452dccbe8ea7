#pragma once

#include "pageindexer.h"
#include "pagerule.h"

#include <cstdint>
#include <optional>

// Another page rule to offer for a text that the rule in force reads as
// one page while the other would break it: the rule, and how many breaks
// it would find.
struct TOtherRuleOffer {
    TPageRule rule;
    std::uint64_t breaks = 0;
};

// The rule that would break the text most, once the index is complete
// and found one page: a form feed at line starts or at line ends, or ASA
// control when every line starts with one of its controls. None while the
// index is built, for a text of several pages, or when no rule breaks it.
std::optional<TOtherRuleOffer> OfferOtherRule(const TPageIndexer::TProgress& progress, TPageRule inForce);
