/*
 * Compares the breaks counted for other rules and keeps the largest count.
 */
#include "otherruleoffer.h"

std::optional<TOtherRuleOffer> OfferOtherRule(const TPageIndexer::TProgress& progress, TPageRule inForce)
{
    if (!progress.complete || progress.changed || progress.pages != 1)
        return std::nullopt;
    const TPageScanner::TOtherBreaks& breaks = progress.otherBreaks;
    std::optional<TOtherRuleOffer> best;
    auto consider = [&](TPageBreak kind, std::uint64_t count) {
        // Strictly greater, so a tie keeps the earlier candidate: with neither rule in force, 3
        // form feeds at line starts and 3 at line ends offer Start.
        if (count && TPageRule(kind) != inForce && (!best || count > best->breaks))
            best = TOtherRuleOffer{TPageRule(kind), count};
    };
    consider(TPageBreak::Start, breaks.formFeedStarts);
    consider(TPageBreak::End, breaks.formFeedEnds);
    if (breaks.notAsa == 0)
        consider(TPageBreak::Asa, breaks.asaOnes);
    return best;
}
