// The ".spool" container from any bytes: either both blocks, cut exactly
// where the length fields say and lying within the input, or
// ESpoolFormatError with a reason; never another exception, and never a
// block longer than the input.

#include "fuzzcheck.h"
#include "spoolformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

namespace {

struct TReferenceBlocks {
    std::string_view header;
    std::string_view text;
};

// Lead-in, then two blocks each after a 32-bit little-endian signed length;
// a length of 0 or below is an empty block. Nothing when the input ends
// inside a field or a block.
std::optional<TReferenceBlocks> ReferenceParse(std::string_view bytes)
{
    std::size_t pos = 4;
    if (bytes.size() < pos)
        return std::nullopt;
    auto block = [&](std::string_view& into) {
        if (bytes.size() - pos < 4)
            return false;
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = raw << 8 | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
        pos += 4;
        const std::int32_t length = static_cast<std::int32_t>(raw);
        const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (n > bytes.size() - pos)
            return false;
        into = bytes.substr(pos, n);
        pos += n;
        return true;
    };
    TReferenceBlocks blocks;
    if (!block(blocks.header) || !block(blocks.text))
        return std::nullopt;
    return blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<TReferenceBlocks> expected = ReferenceParse(bytes);
    try {
        const TSpoolBlocks blocks = ParseSpoolContainer(bytes);
        FUZZ_REQUIRE(expected.has_value(), "a container that breaks the rules was accepted");
        FUZZ_REQUIRE(blocks.header.size() <= size, "the header is longer than the input");
        FUZZ_REQUIRE(12 + blocks.header.size() + blocks.text.Size() <= size, "the blocks do not fit in the input");
        FUZZ_REQUIRE(blocks.header == expected->header, "the header block is not the bytes its length names");
        FUZZ_REQUIRE(blocks.text.View() == expected->text, "the text block is not the bytes its length names");
    } catch (const ESpoolFormatError& e) {
        FUZZ_REQUIRE(!expected.has_value(), "a valid container was refused");
        FUZZ_REQUIRE(!e.Reason().empty() && *e.what() != '\0', "a refusal without its reason");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        FUZZ_REQUIRE(false, "parsing failed with something other than ESpoolFormatError");
    }
    return 0;
}
