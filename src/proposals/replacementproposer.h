#pragma once

#include "proposaltarget.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCodePage;

// What each byte, shown as a character of a display code page, should
// become in the converted document for a target: the table's replacement
// bytes.
//   1252   the character's Windows-1252 byte, else its transliteration
//   ascii  plain ASCII: a vowel with a grave or acute accent as the vowel
//          and an apostrophe (à → a', É → E'), other letters their base
//          letters, symbols their ASCII spelling, box lines + - | = #
//   utf8   the character's UTF-8 bytes
//   html   its HTML entity by name where HTML has one, else &#N;
//          ("&", "<", ">" and '"' by name too)
//   rtf    \'hh for a Windows-1252 character, else \uN? ("\", "{" and "}"
//          escaped)
// A byte without a glyph (a control byte, a byte the code page leaves
// undefined) gets no proposal, and so does a character that the target
// cannot spell (¤ in ASCII).
class TReplacementProposer {
public:
    TReplacementProposer(const TCodePage& codePage, TProposalTarget target);

    const std::optional<std::string>& Proposal(unsigned char byte) const { return m_proposals[byte]; }
    TProposalTarget Target() const { return m_target; }

private:
    TProposalTarget m_target;
    std::array<std::optional<std::string>, 256> m_proposals;
};

// The proposals for `bytes`, each byte once in the order given: the bytes
// with a proposal and their replacements, and the bytes without one.
struct TProposals {
    std::vector<std::pair<unsigned char, std::string>> entries;
    std::string without;
};
TProposals ProposeFor(std::string_view bytes, const TReplacementProposer& proposer);

// The table line of an entry: the key byte, "=", the replacement (so the
// "=" key gives a line starting "==").
std::string TableLine(unsigned char key, std::string_view replacement);

// The Italian typewriter's spelling of a vowel with a grave or acute
// accent: the vowel and an apostrophe ("a'" for à, "E'" for É); nothing
// for any other character.
std::optional<std::string> ItalianVowel(char16_t ch);
