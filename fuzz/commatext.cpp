// The comma text of a spool header: items parsed from any bytes never hold a
// NUL or more bytes than the text, items without quotes never hold a blank
// or a comma, and any list of items written in quotes reads back unchanged.

#include "fuzzcheck.h"
#include "stringlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x20; }

// The items of a text without quotes, counted another way: cut the text at
// its commas; a field gives one item per blank-separated word, and a field
// without words gives one empty item, except the last field, which gives it
// only when it is empty (a final comma as the very last byte).
std::size_t FieldItemCount(std::string_view text)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const bool last = comma == std::string_view::npos;
        const std::string_view field = text.substr(start, last ? std::string_view::npos : comma - start);
        std::size_t words = 0;
        for (std::size_t i = 0; i < field.size(); ++i)
            if (!IsBlank(field[i]) && (i == 0 || IsBlank(field[i - 1])))
                ++words;
        if (words)
            count += words;
        else if (!last || (field.empty() && start > 0))
            ++count;
        if (last)
            return count;
        start = comma + 1;
    }
}

void CheckParsedItems(std::string_view input)
{
    const std::string_view text = input.substr(0, input.find('\0'));
    TStringList list;
    list.Add("left over from before");
    list.SetCommaText(input);

    bool blanksOnly = true;
    for (char c : text)
        blanksOnly = blanksOnly && IsBlank(c);
    FUZZ_REQUIRE((list.Count() == 0) == blanksOnly, "a text gives no items exactly when it is blanks only");

    const bool hasQuote = text.find('"') != std::string_view::npos;
    std::size_t itemBytes = 0;
    std::string joined;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string_view item = list[i];
        FUZZ_REQUIRE(item.find('\0') == std::string_view::npos, "an item holds a NUL");
        itemBytes += item.size();
        if (!hasQuote) {
            for (char c : item)
                FUZZ_REQUIRE(!IsBlank(c) && c != ',', "an item of a text without quotes holds a blank or a comma");
            joined += item;
        }
    }
    FUZZ_REQUIRE(itemBytes <= text.size(), "the items hold more bytes than the text");

    if (!hasQuote) {
        // Without quotes, blanks and commas only separate: every other byte
        // lands in an item, in order.
        std::string kept;
        for (char c : text)
            if (!IsBlank(c) && c != ',')
                kept += c;
        FUZZ_REQUIRE(joined == kept, "the items of a text without quotes lose or reorder its bytes");
        FUZZ_REQUIRE(list.Count() == static_cast<int>(FieldItemCount(text)),
                     "a text without quotes gives the wrong number of items");
    }
}

// The input, cut at its NUL bytes, is a list of items; written as quoted
// items separated by commas it must read back as exactly that list.
void CheckQuotedRoundTrip(std::string_view input)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nul = input.find('\0', start);
        items.push_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        if (nul == std::string_view::npos)
            break;
        start = nul + 1;
    }

    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += ',';
        text += '"';
        for (char c : items[i]) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }

    TStringList list;
    list.SetCommaText(text);
    FUZZ_REQUIRE(list.Count() == static_cast<int>(items.size()), "quoted items read back as a different count");
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_REQUIRE(list[i] == items[static_cast<std::size_t>(i)], "a quoted item reads back changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckParsedItems(input);
    CheckQuotedRoundTrip(input);
    return 0;
}
