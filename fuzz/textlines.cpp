// The text-to-lines rule: the fast splitter must agree with a plain
// byte-by-byte reading of the rule, and lines written back as text must
// read back unchanged.

#include "bytebuffer.h"
#include "fuzzcheck.h"
#include "stringlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rule as written: the text ends at its first NUL; a line runs up to the
// next CR or LF; then one CR, then one LF, is skipped.
std::vector<std::string_view> ReferenceLines(std::string_view text)
{
    const std::size_t end = text.find('\0') == std::string_view::npos ? text.size() : text.find('\0');
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < end) {
        std::size_t j = i;
        while (j < end && text[j] != '\r' && text[j] != '\n')
            ++j;
        lines.push_back(text.substr(i, j - i));
        i = j;
        if (i < end && text[i] == '\r')
            ++i;
        if (i < end && text[i] == '\n')
            ++i;
    }
    return lines;
}

void RequireLines(const TStringList& list, const std::vector<std::string_view>& expected, const char* what)
{
    FUZZ_REQUIRE(list.Count() == static_cast<int>(expected.size()), what);
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_REQUIRE(list[i] == expected[static_cast<std::size_t>(i)], what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> expected = ReferenceLines(text);

    TStringList copied;
    copied.Add("left over from before");
    copied.SetText(text);
    RequireLines(copied, expected, "SetText differs from the rule");

    TByteBuffer buffer;
    buffer.Append(text);
    TStringList adopted;
    adopted.AdoptText(std::move(buffer));
    RequireLines(adopted, expected, "AdoptText differs from the rule");

    // The scanner reads sixteen bytes at a time; an odd start moves every
    // line end to another place within those blocks.
    if (!text.empty()) {
        TStringList shifted;
        shifted.SetText(text.substr(1));
        RequireLines(shifted, ReferenceLines(text.substr(1)), "SetText of a shifted text differs from the rule");
    }

    const std::string written = copied.Text();
    std::size_t expectedSize = 0;
    for (std::string_view line : expected)
        expectedSize += line.size() + 2;
    FUZZ_REQUIRE(written.size() == expectedSize, "Text() is not every line followed by CR LF");
    TStringList reread;
    reread.SetText(written);
    FUZZ_REQUIRE(reread == copied, "lines written as text read back changed");
    return 0;
}
