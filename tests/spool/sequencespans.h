#pragma once

// The control sequences that a tokenizer finds in a whole text, for the
// tests and the fuzzer: fed at once, or in pieces cut at given places.

#include "controlsequences.h"
#include "../referencepages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSequenceSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string name;
    std::string key;
    bool cut = false;
    bool operator==(const TSequenceSpan&) const = default;
};

class TSpanRecorder : public TSequenceTokenizer::TSink {
public:
    std::vector<TSequenceSpan> spans;
    void Ended(const TSequenceTokenizer& t, std::uint64_t start, std::uint64_t end) override
    {
        spans.push_back({start, end, t.Name(), t.Key(), t.Cut()});
    }
};

// The text fed in pieces of `piece` bytes (0: all at once).
inline std::vector<TSequenceSpan> SequenceSpans(TSequenceSet set, std::string_view text, std::size_t piece = 0)
{
    TSequenceTokenizer tokenizer(set);
    TSpanRecorder recorder;
    const std::size_t step = piece ? piece : std::max<std::size_t>(text.size(), 1);
    for (std::size_t at = 0; at < text.size(); at += step)
        tokenizer.Feed(text.data() + at, std::min(step, text.size() - at), at, recorder);
    tokenizer.Finish(text.size(), recorder);
    return recorder.spans;
}

// Where the text ends under a reading of `set`: at its first NUL that no
// sequence holds (a NUL that a sequence takes is one of its bytes), else at
// its end.
inline std::size_t SequenceTextEnd(TSequenceSet set, std::string_view text)
{
    const std::vector<TSequenceSpan> spans = SequenceSpans(set, text);
    auto span = spans.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (span != spans.end() && span->end <= i)
            ++span;
        const bool inside = span != spans.end() && span->start <= i;
        if (text[i] == '\0' && !inside)
            return i;
    }
    return text.size();
}

// How many of each byte lie inside the spans and would be counted by the
// inventory: line ends are not, nor a form feed that the page rule hides
// (under the default rule, one that ends its line).
inline std::vector<std::uint64_t> BytesInside(std::string_view text, const std::vector<TSequenceSpan>& spans,
                                              TPageBreak rule = TPageBreak::End,
                                              std::size_t end = std::string_view::npos)
{
    std::vector<bool> hidden(text.size());
    for (const TReferenceHidden& h : ReferenceHiddenFormFeeds(text, rule, end))
        hidden[h.offset] = true;
    std::vector<std::uint64_t> inside(256);
    for (const TSequenceSpan& span : spans)
        for (std::uint64_t i = span.start; i < span.end; ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n' || hidden[i])
                continue;
            ++inside[static_cast<unsigned char>(c)];
        }
    return inside;
}
