/*
 * Looks a character's name up in a fixed list for the C0 controls and in ICU for the rest, with
 * ICU's extended names as the last resort.
 */
#include "unicodename.h"

#include <unicode/uchar.h>

#include <array>

namespace {

// The names Unicode gives the C0 controls as aliases, which ICU does not
// return.
constexpr std::array<const char*, 32> kControlNames = {
    "NULL", "START OF HEADING", "START OF TEXT", "END OF TEXT", "END OF TRANSMISSION", "ENQUIRY", "ACKNOWLEDGE",
    "BELL", "BACKSPACE", "CHARACTER TABULATION", "LINE FEED", "LINE TABULATION", "FORM FEED", "CARRIAGE RETURN",
    "SHIFT OUT", "SHIFT IN", "DATA LINK ESCAPE", "DEVICE CONTROL ONE", "DEVICE CONTROL TWO", "DEVICE CONTROL THREE",
    "DEVICE CONTROL FOUR", "NEGATIVE ACKNOWLEDGE", "SYNCHRONOUS IDLE", "END OF TRANSMISSION BLOCK", "CANCEL",
    "END OF MEDIUM", "SUBSTITUTE", "ESCAPE", "INFORMATION SEPARATOR FOUR", "INFORMATION SEPARATOR THREE",
    "INFORMATION SEPARATOR TWO", "INFORMATION SEPARATOR ONE"};

// The ICU name of the kind `choice`, or an empty string when ICU fails or has none; the caller
// takes empty as the sign to try another kind.
std::string IcuName(char32_t character, UCharNameChoice choice)
{
    std::array<char, 128> name{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_charName(static_cast<UChar32>(character), choice, name.data(), static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    // Built from the length, not up to a NUL: a name that fills the buffer exactly comes back
    // unterminated with a mere warning.
    return std::string(name.data(), static_cast<std::size_t>(std::min<int32_t>(length, name.size())));
}

} // namespace

std::string UnicodeName(char32_t character)
{
    // The code is the index: 0x1B is 27, "ESCAPE".
    if (character < kControlNames.size())
        return kControlNames[character];
    if (character == 0x7F)
        return "DELETE";
    std::string name = IcuName(character, U_UNICODE_CHAR_NAME);
    if (name.empty())
        name = IcuName(character, U_EXTENDED_CHAR_NAME);
    return name;
}
