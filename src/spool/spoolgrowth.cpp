/*
 * Recognises a file that has only grown by hashing the start of the pages shown and hashing the
 * same ranges again in a later reading. Both sides use one helper, so equal bytes give equal
 * hashes. std::hash is only sure to agree within one run of the program, so fingerprints are not
 * for storing.
 */
#include "spoolgrowth.h"

#include "bytesource.h"
#include "errors.h"
#include "pagerecord.h"
#include "spooldocument.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

namespace {

// The hash of `length` bytes of `document`'s source at `offset`; none when
// they are not all there.
bool HashAt(const TSpoolDocument& document, std::uint64_t offset, std::uint64_t length, std::size_t& hash)
{
    const auto size = static_cast<std::size_t>(length);
    const auto bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    if (document.Source().ReadAt(offset, bytes.get(), size) != size)
        return false;
    hash = std::hash<std::string_view>{}(std::string_view(bytes.get(), size));
    return true;
}

} // namespace

TPageFingerprint FingerprintOf(const TSpoolDocument& document, const TPageRecord& page)
{
    TPageFingerprint print;
    print.offset = page.offset;
    // The inner minimum keeps the unsigned subtraction from wrapping: offset 500 with end 400
    // gives length 0. A page of 3 MiB is cut to 1 MiB.
    print.length = std::min(page.endOffset - std::min(page.offset, page.endOffset), kFingerprintBytes);
    if (!HashAt(document, print.offset, print.length, print.hash))
        throw ESpoolChanged(document.Path());
    return print;
}

bool OnlyAppended(const TSpoolDocument& before, const TSpoolDocument& after,
                  const std::vector<TPageFingerprint>& shown)
{
    if (!(before.Header() == after.Header()) || after.TextStart() != before.TextStart() ||
        after.TextLimit() < before.TextLimit())
        return false;
    try {
        for (const TPageFingerprint& print : shown) {
            std::size_t hash = 0;
            if (!HashAt(after, print.offset, print.length, hash) || hash != print.hash)
                return false;
        }
    } catch (const EError&) {
        // A failed read counts as a changed file.
        return false;
    }
    return true;
}
