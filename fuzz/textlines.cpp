// The text-to-lines rule: the fast splitter must agree with a plain
// byte-by-byte reading of the rule, and lines written back as text must
// read back unchanged.

#include "bytebuffer.h"
#include "fuzzcheck.h"
#include "stringlist.h"
#include "referencelines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
    const std::vector<std::string_view> expected = ReferenceLineViews(text);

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
        RequireLines(shifted, ReferenceLineViews(text.substr(1)), "SetText of a shifted text differs from the rule");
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
