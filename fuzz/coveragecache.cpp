// The coverage cache's reader: any bytes given as a record, straight to
// the decoder and as a record file in a cache folder, are refused or read
// as exactly what the encoder writes for them; a record found is the one of
// the identity asked for; no file is left open.

#include "coveragecache.h"
#include "fuzzcheck.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace {

const TFileIdentity kIdentity{1234, 7, 42, 1700000000, 5, 1700000001, 6};

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_coveragecacheXXXXXX";
        return std::string(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

int OpenFiles()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<TSpoolCoverage> decoded = DecodeCoverage(bytes);
    if (decoded)
        FUZZ_REQUIRE(EncodeCoverage(*decoded) == bytes, "a record read is what was written");

    const int before = OpenFiles();
    const std::string path = Folder() + "/0000000000000007-000000000000002a.cov";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const TCoverageCache cache(Folder());
    const std::optional<TSpoolCoverage> found = cache.Find(kIdentity);
    FUZZ_REQUIRE(found.has_value() == (decoded && decoded->identity == kIdentity), "found only when whole and its own");
    if (found)
        FUZZ_REQUIRE(*found == *decoded, "the record found is the one decoded");
    FUZZ_REQUIRE(OpenFiles() == before, "no file left open");
    return 0;
}
