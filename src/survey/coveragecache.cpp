#include "coveragecache.h"

#include "coveragerecord.h"
#include "unixfd.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace R = CoverageRecord;

// "spooltab coverage", then the version of the record's layout: a record of
// another version is not read.
constexpr char kMagic[8] = {'S', 'T', 'C', 'O', 'V', 'E', 'R', '\n'};
// A pack: "spooltab pack", its version, the folder's device and inode, the
// number of entries, a checksum of those; then per entry the name's length
// (2 bytes), the name, the record's length (4 bytes) and the record.
constexpr char kPackMagic[8] = {'S', 'T', 'C', 'P', 'A', 'C', 'K', '\n'};
constexpr std::uint32_t kPackVersion = 1;
constexpr std::size_t kPackHeader = 8 + 4 + 8 + 8 + 4 + 8;
// The largest record Encode writes is about 20 KB.
constexpr std::size_t kLargestRecord = 64 * 1024;
constexpr char kSuffix[] = ".cov";
constexpr char kPackSuffix[] = ".pack";
// Temporary files of a writer that was killed are removed by Trim after this long.
constexpr int kStaleTemporarySeconds = 3600;
// How stale a record's time of use may get.
constexpr int kTouchEverySeconds = 24 * 3600;
// How long a pack's writer waits for another one to finish.
constexpr int kLockAttempts = 50;
constexpr std::chrono::milliseconds kLockPause{4};
// How a pack's records are shared out to be checked.
constexpr std::size_t kCheckThreads = 4;
constexpr std::size_t kChecksPerThread = 1000;

std::uint64_t Rotate(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

std::uint64_t Word(const char* at) { return R::Get(at, 8); }

// A 64-bit checksum that reads 32 bytes a step (the xxHash64 scheme): a
// pack of thousands of records is checked at the speed of memory.
std::uint64_t Checksum(std::string_view bytes)
{
    constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ull, p2 = 0xC2B2AE3D27D4EB4Full, p3 = 0x165667B19E3779F9ull,
                            p4 = 0x85EBCA77C2B2AE63ull, p5 = 0x27D4EB2F165667C5ull;
    const auto round = [](std::uint64_t acc, std::uint64_t input) { return Rotate(acc + input * p2, 31) * p1; };
    const auto merge = [&](std::uint64_t acc, std::uint64_t lane) { return (acc ^ round(0, lane)) * p1 + p4; };
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    std::uint64_t h;
    if (bytes.size() >= 32) {
        std::uint64_t v1 = p1 + p2, v2 = p2, v3 = 0, v4 = 0 - p1;
        for (; end - at >= 32; at += 32) {
            v1 = round(v1, Word(at));
            v2 = round(v2, Word(at + 8));
            v3 = round(v3, Word(at + 16));
            v4 = round(v4, Word(at + 24));
        }
        h = Rotate(v1, 1) + Rotate(v2, 7) + Rotate(v3, 12) + Rotate(v4, 18);
        h = merge(merge(merge(merge(h, v1), v2), v3), v4);
    } else {
        h = p5;
    }
    h += bytes.size();
    for (; end - at >= 8; at += 8)
        h = Rotate(h ^ round(0, Word(at)), 27) * p1 + p4;
    for (; at < end; ++at)
        h = Rotate(h ^ (static_cast<unsigned char>(*at) * p5), 11) * p1;
    h ^= h >> 33;
    h *= p2;
    h ^= h >> 29;
    h *= p3;
    return h ^ (h >> 32);
}

void Put(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A file's bytes read whole into memory of their own, mapped in one go:
// a pack of megabytes costs no page fault a page.
struct TFileBytes {
    char* data = nullptr;
    std::size_t size = 0;
    explicit TFileBytes(std::size_t n) : size(n)
    {
        void* at = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        data = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~TFileBytes()
    {
        if (data)
            ::munmap(data, size);
    }
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;
    std::string_view View() const { return {data, size}; }
};

// The bytes of the regular file `fd`, up to `limit`; none when larger or unreadable.
std::shared_ptr<const TFileBytes> ReadWhole(int fd, std::uint64_t limit, struct stat& st)
{
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > limit)
        return nullptr;
    auto bytes = std::make_shared<TFileBytes>(static_cast<std::size_t>(st.st_size));
    if (!bytes->data)
        return nullptr;
    std::size_t got = 0;
    while (got < bytes->size) {
        const ssize_t n = ::read(fd, bytes->data + got, bytes->size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

// As IdentityOfPath has it.
TFileIdentity IdentityOfStat(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_size),        static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

TFileIdentity IdentityOfRecord(const char* record)
{
    TFileIdentity id;
    std::uint64_t v[7];
    for (std::size_t i = 0; i < 7; ++i)
        v[i] = R::Get(record + R::kIdentityAt + 8 * i, 8);
    id.size = v[0];
    id.device = v[1];
    id.inode = v[2];
    id.mtimeSec = static_cast<std::int64_t>(v[3]);
    id.mtimeNsec = static_cast<std::int64_t>(v[4]);
    id.ctimeSec = static_cast<std::int64_t>(v[5]);
    id.ctimeNsec = static_cast<std::int64_t>(v[6]);
    return id;
}

// Whether the `n` numbers of `width` bytes at `at` are all non-zero, and the largest.
template <std::size_t W>
bool NonZero(const char* at, std::size_t n, std::uint64_t& largest)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t v = R::Get(at + i * W, W);
        if (!v)
            return false;
        largest = std::max(largest, v);
    }
    return true;
}

bool NonZero(const char* at, std::size_t width, std::size_t n, std::uint64_t& largest)
{
    switch (width) {
    case 1:
        return NonZero<1>(at, n, largest);
    case 2:
        return NonZero<2>(at, n, largest);
    case 4:
        return NonZero<4>(at, n, largest);
    default:
        return NonZero<8>(at, n, largest);
    }
}

// The codes of a reading in its record: stored, so never renumbered.
unsigned RuleCode(TPageRule rule)
{
    switch (rule.Kind()) {
    case TPageBreak::End: return 0;
    case TPageBreak::Start: return 1;
    case TPageBreak::Any: return 2;
    case TPageBreak::Asa: return 3;
    }
    return 0;
}

unsigned SequencesCode(TSequenceSet set)
{
    switch (set) {
    case TSequenceSet::None: return 0;
    case TSequenceSet::Pcl: return 1;
    case TSequenceSet::Escp: return 2;
    }
    return 0;
}

bool HasSequences(TCoverageReading reading) { return reading.sequences != TSequenceSet::None; }

// The bytes a record of `reading` holds after its context bytes.
std::size_t ReadingSize(TCoverageReading reading, unsigned held, std::size_t width)
{
    if (reading.IsDefault())
        return 0;
    return 2 + (HasSequences(reading) ? std::size_t{held} * width : 0);
}

// Whether `bytes` is a whole record of `reading` as Encode writes it:
// frame, checksum, and every field in its canonical form.
bool IsRecord(std::string_view bytes, TCoverageReading reading)
{
    if (bytes.size() < R::kNumbersAt + R::kChecksumSize || bytes.size() > kLargestRecord ||
        bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic) ||
        R::Get(bytes.data() + R::kVersionAt, 4) != (reading.IsDefault() ? R::kVersion : R::kReadingVersion))
        return false;
    const std::size_t bodySize = bytes.size() - R::kChecksumSize;
    if (R::Get(bytes.data() + bodySize, 8) != Checksum(bytes.substr(0, bodySize)))
        return false;
    const char* record = bytes.data();
    const std::size_t width = R::WidthOf(record);
    if (width != 1 && width != 2 && width != 4 && width != 8)
        return false;
    const unsigned held = R::HeldOf(record).Count();
    if (R::HeldCountOf(record) != held)
        return false;
    const std::size_t slotsAt = R::kNumbersAt + 4 * std::size_t{held} * width;
    const std::size_t textAt = slotsAt + 4 * std::size_t{held};
    if (textAt > bodySize)
        return false;
    std::uint64_t largest = 0;
    if (!NonZero(record + R::kNumbersAt, width, 4 * std::size_t{held}, largest))
        return false;
    std::size_t text = 0;
    for (unsigned r = 0; r < held; ++r) {
        const char* slot = record + slotsAt + 4 * std::size_t{r};
        const std::size_t before = static_cast<unsigned char>(slot[2]), after = static_cast<unsigned char>(slot[3]);
        if (R::Get(slot, 2) != text || before > TFirstOccurrence::kContext || after > TFirstOccurrence::kContext)
            return false;
        text += before + after;
    }
    const std::size_t readingAt = textAt + text;
    if (readingAt + ReadingSize(reading, held, width) != bodySize)
        return false;
    if (!reading.IsDefault()) {
        if (static_cast<unsigned char>(record[readingAt]) != RuleCode(reading.rule) ||
            static_cast<unsigned char>(record[readingAt + 1]) != SequencesCode(reading.sequences))
            return false;
        // Inside sequences at most as often as in all.
        for (unsigned r = 0; HasSequences(reading) && r < held; ++r)
            if (R::Get(record + readingAt + 2 + std::size_t{r} * width, width) > R::Number(record, r, 0))
                return false;
    }
    // The smallest width that holds the numbers.
    return !(width > 1 && largest < (std::uint64_t{1} << (4 * width)));
}

} // namespace

std::string ReadingSuffix(TCoverageReading reading)
{
    if (reading.IsDefault())
        return {};
    return '-' + std::string(reading.rule.Name()) + '-' + std::string(SequenceSetName(reading.sequences));
}

std::string EncodeCoverage(const TSpoolCoverage& coverage, TCoverageReading reading)
{
    std::string out(kMagic, sizeof kMagic);
    Put(out, reading.IsDefault() ? R::kVersion : R::kReadingVersion, 4);
    const TFileIdentity& id = coverage.identity;
    for (const std::uint64_t v : {id.size, id.device, id.inode, static_cast<std::uint64_t>(id.mtimeSec),
                                  static_cast<std::uint64_t>(id.mtimeNsec), static_cast<std::uint64_t>(id.ctimeSec),
                                  static_cast<std::uint64_t>(id.ctimeNsec)})
        Put(out, v, 8);
    const std::array<std::uint64_t, 4> held = coverage.count.Held();
    std::size_t heldCount = 0;
    for (const std::uint64_t w : held) {
        Put(out, w, 8);
        heldCount += R::Bits(w);
    }
    Put(out, heldCount, 2);
    std::vector<unsigned char> bytes;
    std::vector<TFirstOccurrenceView> firsts;
    std::uint64_t largest = 0;
    for (int b = 0; b < 256; ++b) {
        if (!((held[static_cast<std::size_t>(b >> 6)] >> (b & 63)) & 1))
            continue;
        const auto byte = static_cast<unsigned char>(b);
        bytes.push_back(byte);
        firsts.push_back(coverage.first.View(byte));
        for (const std::uint64_t v : {coverage.count[byte], firsts.back().page, firsts.back().line, firsts.back().column})
            largest = std::max(largest, v);
        if (HasSequences(reading))
            largest = std::max(largest, coverage.inSequences[byte]);
    }
    std::size_t width = 1;
    while (width < 8 && largest >= (std::uint64_t{1} << (8 * width)))
        width *= 2;
    Put(out, width, 1);
    for (std::size_t r = 0; r < bytes.size(); ++r)
        for (const std::uint64_t v : {coverage.count[bytes[r]], firsts[r].page, firsts[r].line, firsts[r].column})
            Put(out, v, width);
    std::size_t text = 0;
    for (const TFirstOccurrenceView& first : firsts) {
        const std::size_t before = std::min(first.before.size(), TFirstOccurrence::kContext);
        const std::size_t after = std::min(first.after.size(), TFirstOccurrence::kContext);
        Put(out, text, 2);
        Put(out, before, 1);
        Put(out, after, 1);
        text += before + after;
    }
    for (const TFirstOccurrenceView& first : firsts) {
        out.append(first.before.substr(0, TFirstOccurrence::kContext));
        out.append(first.after.substr(0, TFirstOccurrence::kContext));
    }
    if (!reading.IsDefault()) {
        Put(out, RuleCode(reading.rule), 1);
        Put(out, SequencesCode(reading.sequences), 1);
        if (HasSequences(reading))
            for (const unsigned char byte : bytes)
                Put(out, coverage.inSequences[byte], width);
    }
    Put(out, Checksum(out), 8);
    return out;
}

namespace {

// A record of `reading` already checked by IsRecord, read in place.
TCoverageRef InPlace(const std::shared_ptr<const void>& bytes, std::string_view record, TCoverageReading reading)
{
    auto coverage = std::make_shared<TSpoolCoverage>();
    coverage->identity = IdentityOfRecord(record.data());
    const TRecordBytes in(bytes, record.data());
    coverage->count = TByteCounts(in);
    coverage->first = TFirstOccurrences(in);
    if (HasSequences(reading)) {
        // The counts inside sequences end the record, before its checksum.
        const std::size_t table = std::size_t{R::HeldCountOf(record.data())} * R::WidthOf(record.data());
        coverage->inSequences = TInSequenceCounts(in, record.size() - R::kChecksumSize - table);
    }
    return coverage;
}

} // namespace

TCoverageRef CoverageInPlace(const std::shared_ptr<const void>& bytes, std::string_view record,
                             TCoverageReading reading)
{
    return IsRecord(record, reading) ? InPlace(bytes, record, reading) : nullptr;
}

std::optional<TSpoolCoverage> DecodeCoverage(std::string_view bytes, TCoverageReading reading)
{
    if (!IsRecord(bytes, reading))
        return std::nullopt;
    const auto copy = std::make_shared<const std::string>(bytes);
    return *CoverageInPlace(copy, *copy, reading);
}

std::string EncodePack(std::uint64_t device, std::uint64_t inode, const std::vector<TPackEntry>& entries)
{
    std::string out(kPackMagic, sizeof kPackMagic);
    Put(out, kPackVersion, 4);
    Put(out, device, 8);
    Put(out, inode, 8);
    Put(out, entries.size(), 4);
    Put(out, Checksum(out), 8);
    for (const TPackEntry& entry : entries) {
        Put(out, entry.name.size(), 2);
        out.append(entry.name);
        Put(out, entry.record.size(), 4);
        out.append(entry.record);
    }
    return out;
}

bool DecodePack(std::string_view bytes, std::uint64_t device, std::uint64_t inode, std::vector<TPackEntry>& entries)
{
    entries.clear();
    if (bytes.size() < kPackHeader || bytes.substr(0, sizeof kPackMagic) != std::string_view(kPackMagic, sizeof kPackMagic))
        return false;
    const char* at = bytes.data();
    if (R::Get(at + 8, 4) != kPackVersion || R::Get(at + 12, 8) != device || R::Get(at + 20, 8) != inode ||
        R::Get(at + 32, 8) != Checksum(bytes.substr(0, 32)))
        return false;
    const std::uint64_t count = R::Get(at + 28, 4);
    std::size_t pos = kPackHeader;
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() / 8)));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (bytes.size() - pos < 2)
            break;
        const std::size_t nameSize = R::Get(at + pos, 2);
        if (bytes.size() - pos - 2 < nameSize + 4)
            break;
        const std::string_view name = bytes.substr(pos + 2, nameSize);
        const std::size_t recordSize = R::Get(at + pos + 2 + nameSize, 4);
        pos += 2 + nameSize + 4;
        if (bytes.size() - pos < recordSize)
            break;
        // In name order, each name once: a lookup halves its way there.
        if (name.empty() || (!entries.empty() && !(entries.back().name < name)))
            break;
        entries.push_back({name, bytes.substr(pos, recordSize)});
        pos += recordSize;
    }
    return true;
}

// What the cache knows of one folder of spools: its pack as read, the
// entries of it found true this run, and what was stored since.
struct TCoverageCache::TPack {
    std::mutex mutex;
    TCoverageReading reading;
    bool loaded = false;
    bool known = false; // the folder's device and inode are known
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string folder;
    std::shared_ptr<const void> bytes;
    std::vector<TPackEntry> entries;
    std::vector<char> whole; // per entry: a whole record (IsRecord)
    std::unordered_map<std::string_view, std::size_t> byName;
    std::vector<char> used; // per entry: found true this run
    std::map<std::string, TCoverageRef> fresh; // by name: found in a record or stored
    bool changed = false;
};

TCoverageCache::TCoverageCache(std::string folder, std::uint64_t capBytes) : m_folder(std::move(folder)), m_cap(capBytes)
{
}

std::string TCoverageCache::DefaultFolder()
{
    // The cache folder of spooltab whatever the executable is called: the
    // command line and the window share it.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    return QFile::encodeName(base + QStringLiteral("/spooltab/coverage")).toStdString();
}

std::string TCoverageCache::RecordPath(const TFileIdentity& identity, TCoverageReading reading) const
{
    return m_folder + '/' + Hex(identity.device) + '-' + Hex(identity.inode) + ReadingSuffix(reading) + kSuffix;
}

std::string TCoverageCache::PackPath(const TPack& pack) const
{
    return m_folder + '/' + Hex(pack.device) + '-' + Hex(pack.inode) + ReadingSuffix(pack.reading) + kPackSuffix;
}

std::optional<TSpoolCoverage> TCoverageCache::Find(const TFileIdentity& identity, TCoverageReading reading) const
{
    if (m_folder.empty())
        return std::nullopt;
    const std::string path = RecordPath(identity, reading);
    const TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.Get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > kLargestRecord)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    std::optional<TSpoolCoverage> coverage = DecodeCoverage(bytes, reading);
    if (!coverage || !(coverage->identity == identity))
        return std::nullopt;
    // Used now: Trim keeps the records used last. Told a day at a time, so
    // that a warm survey writes nothing.
    if (::time(nullptr) - st.st_mtim.tv_sec > kTouchEverySeconds)
        ::futimens(fd.Get(), nullptr);
    return coverage;
}

namespace {

// Writes `bytes` whole under a temporary name in `folder` and renames it to
// `target`: the rename puts a whole file in place of the old one, or nothing.
bool WriteReplacing(const std::string& folder, const std::string& target, std::string_view bytes, const char* suffix)
{
    if (!QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(folder))))
        return false;
    static std::atomic<unsigned> serial{0};
    const std::string temporary = folder + "/.tmp-" + std::to_string(::getpid()) + '-' +
                                  std::to_string(serial.fetch_add(1)) + suffix;
    bool written = false;
    {
        const TFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.Get() < 0)
            return false;
        written = WriteAll(fd.Get(), bytes);
    }
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The folder and the name of the spool at `path`.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds an exclusive lock on the cache folder while a pack is merged and
// written; not held when another writer kept it for too long.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        for (int attempt = 0; m_fd.Get() >= 0 && attempt < kLockAttempts; ++attempt) {
            if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            std::this_thread::sleep_for(kLockPause);
        }
    }
    bool Held() const { return m_held; }

private:
    TFd m_fd; // closing it releases the lock
    bool m_held = false;
};

} // namespace

void TCoverageCache::Store(const TSpoolCoverage& coverage, TCoverageReading reading) const
{
    if (m_folder.empty() || !coverage.Readable())
        return;
    const std::string record = EncodeCoverage(coverage, reading);
    // A coverage that no record can hold is counted again next time.
    if (!IsRecord(record, reading))
        return;
    if (WriteReplacing(m_folder, RecordPath(coverage.identity, reading), record, kSuffix))
        m_stored = true;
}

// Checks every record of the pack once, and finds them by name: a warm
// survey's lookups are then a few memory reads each (and this is done while
// the folder is listed, see Preload).
void TCoverageCache::Index(TPack& pack)
{
    pack.whole.assign(pack.entries.size(), 0);
    pack.used.assign(pack.entries.size(), 0);
    pack.byName.clear();
    pack.byName.reserve(pack.entries.size());
    // Thousands of records are checked on a few threads, while this one indexes them.
    const std::size_t n = pack.entries.size();
    const std::size_t threads = std::min<std::size_t>(kCheckThreads, n / kChecksPerThread + 1);
    const auto check = [&pack](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            pack.whole[i] = IsRecord(pack.entries[i].record, pack.reading);
    };
    {
        const std::size_t share = n / threads + 1;
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(check, std::min(n, t * share), std::min(n, (t + 1) * share));
        for (std::size_t i = 0; i < n; ++i)
            pack.byName.emplace(pack.entries[i].name, i);
        check(0, std::min(n, share));
    }
}

std::shared_ptr<TCoverageCache::TPack> TCoverageCache::PackOf(const std::string& folder,
                                                               TCoverageReading reading) const
{
    std::shared_ptr<TPack> pack;
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<TPack>& slot = m_packs[{folder, ReadingSuffix(reading)}];
        if (!slot) {
            slot = std::make_shared<TPack>();
            slot->folder = folder;
            slot->reading = reading;
        }
        pack = slot;
    }
    const std::lock_guard lock(pack->mutex);
    if (pack->loaded)
        return pack;
    pack->loaded = true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return pack;
    pack->known = true;
    pack->device = static_cast<std::uint64_t>(st.st_dev);
    pack->inode = static_cast<std::uint64_t>(st.st_ino);
    const std::string path = PackPath(*pack);
    const TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat packStat {};
    const std::shared_ptr<const TFileBytes> bytes = ReadWhole(fd.Get(), m_cap, packStat);
    if (!bytes)
        return pack;
    pack->bytes = bytes;
    if (!DecodePack(bytes->View(), pack->device, pack->inode, pack->entries))
        pack->entries.clear();
    Index(*pack);
    // Used now, for Trim; a day at a time, so that a warm survey writes nothing.
    if (::time(nullptr) - packStat.st_mtim.tv_sec > kTouchEverySeconds)
        ::futimens(fd.Get(), nullptr);
    return pack;
}

void TCoverageCache::Preload(const std::string& folder, TCoverageReading reading) const
{
    if (m_folder.empty())
        return;
    // The folder as Find names it from a spool's path.
    std::string name, spools;
    SplitPath(folder + (folder.ends_with('/') ? "" : "/") + "-", spools, name);
    PackOf(spools, reading);
}

TCoverageRef TCoverageCache::Find(const std::string& path, const TFileIdentity& identity,
                                  TCoverageReading reading) const
{
    if (m_folder.empty())
        return nullptr;
    std::string folder, name;
    SplitPath(path, folder, name);
    const std::shared_ptr<TPack> pack = PackOf(folder, reading);
    {
        const std::lock_guard lock(pack->mutex);
        const auto at = pack->byName.find(name);
        if (at != pack->byName.end() && pack->whole[at->second] &&
            IdentityOfRecord(pack->entries[at->second].record.data()) == identity) {
            pack->used[at->second] = 1;
            return InPlace(pack->bytes, pack->entries[at->second].record, reading);
        }
    }
    std::optional<TSpoolCoverage> record = Find(identity, reading);
    if (!record)
        return nullptr;
    auto coverage = std::make_shared<const TSpoolCoverage>(std::move(*record));
    const std::lock_guard lock(pack->mutex);
    pack->fresh[name] = coverage;
    pack->changed = true;
    return coverage;
}

void TCoverageCache::Store(const std::string& path, const TCoverageRef& coverage, TCoverageReading reading) const
{
    if (m_folder.empty() || !coverage || !coverage->Readable() || !IsRecord(EncodeCoverage(*coverage, reading), reading))
        return;
    Store(*coverage, reading);
    std::string folder, name;
    SplitPath(path, folder, name);
    const std::shared_ptr<TPack> pack = PackOf(folder, reading);
    const std::lock_guard lock(pack->mutex);
    pack->fresh[name] = coverage;
    pack->changed = true;
}

void TCoverageCache::Flush() const
{
    std::vector<std::shared_ptr<TPack>> packs;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [folder, pack] : m_packs)
            packs.push_back(pack);
    }
    for (const std::shared_ptr<TPack>& pack : packs) {
        const std::lock_guard lock(pack->mutex);
        if (pack->changed && pack->known)
            WritePack(*pack);
    }
    Trim();
}

void TCoverageCache::WritePack(TPack& pack) const
{
    pack.changed = false;
    const TFd folder(::open(pack.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != pack.device ||
        static_cast<std::uint64_t>(st.st_ino) != pack.inode)
        return;
    const TFolderLock lock(m_folder);
    if (!lock.Held())
        return;
    // What this process knows to be true now comes first: what it stored or
    // found in records, and the entries of its pack it found true.
    std::map<std::string_view, std::string_view> merged;
    std::vector<std::string> encoded;
    encoded.reserve(pack.fresh.size());
    for (const auto& [name, coverage] : pack.fresh) {
        encoded.push_back(EncodeCoverage(*coverage, pack.reading));
        merged.emplace(name, encoded.back());
    }
    for (std::size_t i = 0; i < pack.entries.size(); ++i)
        if (pack.used[i])
            merged.emplace(pack.entries[i].name, pack.entries[i].record);
    // Then what the pack holds now (another process may have written it
    // since) and what this one read of it: an entry kept only while its
    // spool is still the file it was counted from.
    const std::string path = PackPath(pack);
    std::shared_ptr<const TFileBytes> current;
    std::vector<TPackEntry> currentEntries;
    {
        const TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat packStat {};
        current = ReadWhole(fd.Get(), m_cap, packStat);
        if (current)
            DecodePack(current->View(), pack.device, pack.inode, currentEntries);
    }
    for (const std::vector<TPackEntry>* others : {&currentEntries, &pack.entries}) {
        for (const TPackEntry& entry : *others) {
            if (merged.count(entry.name) || !IsRecord(entry.record, pack.reading))
                continue;
            const std::string name(entry.name);
            struct stat spool {};
            if (::fstatat(folder.Get(), name.c_str(), &spool, 0) == 0 && S_ISREG(spool.st_mode) &&
                IdentityOfStat(spool) == IdentityOfRecord(entry.record.data()))
                merged.emplace(entry.name, entry.record);
        }
    }
    // A pack holds at most half the cap: the rest of a huge folder is counted again.
    std::vector<TPackEntry> entries;
    entries.reserve(merged.size());
    std::uint64_t size = kPackHeader;
    for (const auto& [name, record] : merged) {
        size += 6 + name.size() + record.size();
        if (name.size() > 0xFFFF || size > m_cap / 2)
            continue;
        entries.push_back({name, record});
    }
    const auto bytes = std::make_shared<const std::string>(EncodePack(pack.device, pack.inode, entries));
    if (!WriteReplacing(m_folder, path, *bytes, kPackSuffix))
        return;
    m_stored = true;
    // The records stay, for a process that asks for a spool by itself; Trim
    // removes them before any pack.
    pack.fresh.clear();
    // From now on this process reads what it wrote.
    pack.bytes = bytes;
    DecodePack(*bytes, pack.device, pack.inode, pack.entries);
    Index(pack);
}

void TCoverageCache::Trim() const
{
    // Only records stored can take the folder past its cap.
    if (m_folder.empty() || !m_stored.exchange(false))
        return;
    struct TRecord {
        std::string path;
        std::uint64_t size;
        std::int64_t used;
        bool pack;
    };
    std::vector<TRecord> records;
    std::uint64_t total = 0;
    const std::int64_t now = ::time(nullptr);
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_folder.c_str()), ::closedir);
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (!name.ends_with(kSuffix) && !name.ends_with(kPackSuffix))
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            const std::string path = m_folder + '/' + name;
            if (name.starts_with(".tmp-")) {
                if (now - st.st_mtim.tv_sec > kStaleTemporarySeconds)
                    ::unlink(path.c_str());
                continue;
            }
            records.push_back({path, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, name.ends_with(kPackSuffix)});
            total += static_cast<std::uint64_t>(st.st_size);
        }
    }
    if (total <= m_cap)
        return;
    // A spool's own record goes before the packs, which hold the same records
    // and many more; in each kind, the one used least recently first.
    std::sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
        return a.pack != b.pack ? !a.pack : a.used < b.used;
    });
    for (const TRecord& record : records) {
        if (total <= m_cap / 4 * 3)
            break;
        if (::unlink(record.path.c_str()) == 0)
            total -= record.size;
    }
}
