// The coverage cache's readers: any bytes given as a record, straight to
// the decoder and as a record file in a cache folder, are refused or read
// as exactly what the encoder writes for them; a record found is the one of
// the identity asked for; the same bytes given as a folder's pack are
// refused or read entry by entry, each entry's record refused or read in
// place as what the encoder writes, every field of it within its bytes; a
// pack file in a cache folder never yields a coverage for another identity;
// no file is left open. The same under every kind of reading (a page rule,
// control sequences): bytes are read as a record of one reading at most.

#include "coveragecache.h"
#include "fuzzcheck.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

namespace {

const TFileIdentity kIdentity{1234, 7, 42, 1700000000, 5, 1700000001, 6};

// The default reading, one with a page rule, one with each set of sequences.
const TCoverageReading kReadings[] = {
    {},
    {TPageRule(TPageBreak::Start), TSequenceSet::None},
    {TPageRule(TPageBreak::Any), TSequenceSet::Pcl},
    {TPageRule(TPageBreak::Asa), TSequenceSet::Escp},
};

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string name = ScratchTemplate("fuzz_coveragecache");
        return ::mkdtemp(name.data()) ? name : std::string("/tmp");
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
    int readings = 0;
    for (const TCoverageReading& reading : kReadings) {
        const std::optional<TSpoolCoverage> read = DecodeCoverage(bytes, reading);
        if (!read)
            continue;
        ++readings;
        FUZZ_REQUIRE(EncodeCoverage(*read, reading) == bytes, "a record of a reading read is what was written");
        for (std::size_t b = 0; b < 256; ++b)
            FUZZ_REQUIRE(read->inSequences[b] <= read->count[static_cast<unsigned char>(b)],
                         "inside sequences at most as often as in all");
    }
    FUZZ_REQUIRE(readings <= 1, "a record is of one reading");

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

    // The same bytes as a pack: each entry read in place, every byte of it touched.
    const auto owner = std::make_shared<const std::string>(bytes);
    std::vector<TPackEntry> entries;
    // The folder the pack says it is of.
    std::uint64_t device = 0, inode = 0;
    for (std::size_t i = 0; i < 8 && 20 + i < size; ++i) {
        device |= std::uint64_t{data[12 + i]} << (8 * i);
        inode |= std::uint64_t{data[20 + i]} << (8 * i);
    }
    if (DecodePack(*owner, device, inode, entries)) {
        for (const TPackEntry& entry : entries) {
            FUZZ_REQUIRE(entry.name.data() >= owner->data() && entry.record.data() + entry.record.size() <= owner->data() + owner->size(),
                         "an entry lies within the pack");
            TCoverageRef read;
            TCoverageReading reading;
            for (const TCoverageReading& each : kReadings)
                if (!read && (read = CoverageInPlace(owner, entry.record, each)))
                    reading = each;
            if (!read)
                continue;
            FUZZ_REQUIRE(EncodeCoverage(*read, reading) == entry.record, "an entry read is what was written");
            for (int b = 0; b < 256; ++b) {
                const TFirstOccurrenceView first = read->first.View(static_cast<unsigned char>(b));
                FUZZ_REQUIRE((read->count[static_cast<unsigned char>(b)] != 0) == (first.page != 0), "a byte held has its first occurrence");
                FUZZ_REQUIRE(first.before.size() <= TFirstOccurrence::kContext && first.after.size() <= TFirstOccurrence::kContext,
                             "contexts within their bounds");
            }
        }
    }
    // As the pack of a folder in a cache folder: found only for its identity.
    {
        const std::string spools = Folder() + "/spools";
        const std::string cacheFolder = Folder() + "/cache";
        static const bool made = [&] {
            ::mkdir(spools.c_str(), 0700);
            ::mkdir(cacheFolder.c_str(), 0700);
            if (FILE* file = std::fopen((spools + "/s.txt").c_str(), "wb")) {
                std::fputs("H\r\nab\xE0\r\n", file);
                std::fclose(file);
            }
            return true;
        }();
        (void)made;
        struct stat folder {};
        ::stat(spools.c_str(), &folder);
        char name[64];
        std::snprintf(name, sizeof name, "/%016llx-%016llx.pack", static_cast<unsigned long long>(folder.st_dev),
                      static_cast<unsigned long long>(folder.st_ino));
        if (FILE* file = std::fopen((cacheFolder + name).c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        const TCoverageCache packs(cacheFolder);
        const std::string spool = spools + "/s.txt";
        const std::optional<TFileIdentity> identity = IdentityOfPath(spool);
        if (identity) {
            const TCoverageRef found = packs.Find(spool, *identity);
            FUZZ_REQUIRE(!found || found->identity == *identity, "a pack's entry found is the spool's");
        }
    }
    FUZZ_REQUIRE(OpenFiles() == before, "no file left open");
    return 0;
}
