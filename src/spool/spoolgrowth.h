#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TSpoolDocument;
struct TPageRecord;

// What a page held when it was shown: where its bytes lie in the file (up
// to kFingerprintBytes of them) and a hash of them.
struct TPageFingerprint {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::size_t hash = 0;
};

// How much of a page the fingerprint covers.
constexpr std::uint64_t kFingerprintBytes = 1024 * 1024;

// The fingerprint of `page` of `document`, read now. Throws ESpoolChanged
// when its bytes are no longer there.
TPageFingerprint FingerprintOf(const TSpoolDocument& document, const TPageRecord& page);

// Whether `after`, read from the same file later, is `before` with bytes
// added at the end of its text only, as far as the pages shown tell: the
// same header items, the text at the same place and no shorter, and every
// page shown (`shown`, taken from `before`) still there byte for byte (a
// spool still being written). The file's other bytes are not compared: they
// are no longer there to compare with once the file was written in place.
bool OnlyAppended(const TSpoolDocument& before, const TSpoolDocument& after,
                  const std::vector<TPageFingerprint>& shown);
