#include "coveragecache.h"

#include "unixfd.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "spooltab coverage", then the version of the record's layout: a record of
// another version is not read.
constexpr char kMagic[8] = {'S', 'T', 'C', 'O', 'V', 'E', 'R', '\n'};
constexpr std::uint32_t kVersion = 2;
// The largest record Encode writes is about 20 KB.
constexpr std::size_t kLargestRecord = 64 * 1024;
constexpr char kSuffix[] = ".cov";
// Temporary files of a writer that was killed are removed by Trim after this long.
constexpr int kStaleTemporarySeconds = 3600;
// How stale a record's time of use may get.
constexpr int kTouchEverySeconds = 24 * 3600;

std::uint64_t Checksum(std::string_view bytes)
{
    // FNV-1a, 64 bits: enough to tell a damaged or half-written record.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void Put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

class TRecordReader {
public:
    explicit TRecordReader(std::string_view bytes) : m_bytes(bytes) {}
    bool Get(std::uint64_t& value, int bytes)
    {
        if (m_bytes.size() - m_pos < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(m_bytes[m_pos + static_cast<std::size_t>(i)])} << (8 * i);
        m_pos += static_cast<std::size_t>(bytes);
        return true;
    }
    bool GetSigned(std::int64_t& value)
    {
        std::uint64_t v = 0;
        if (!Get(v, 8))
            return false;
        value = static_cast<std::int64_t>(v);
        return true;
    }
    bool GetText(std::string& text)
    {
        std::uint64_t n = 0;
        if (!Get(n, 1) || n > TFirstOccurrence::kContext || m_bytes.size() - m_pos < n)
            return false;
        text.assign(m_bytes.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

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

} // namespace

std::string EncodeCoverage(const TSpoolCoverage& coverage)
{
    std::string out(kMagic, sizeof kMagic);
    Put(out, kVersion, 4);
    const TFileIdentity& id = coverage.identity;
    for (const std::uint64_t v : {id.size, id.device, id.inode, static_cast<std::uint64_t>(id.mtimeSec),
                                  static_cast<std::uint64_t>(id.mtimeNsec), static_cast<std::uint64_t>(id.ctimeSec),
                                  static_cast<std::uint64_t>(id.ctimeNsec)})
        Put(out, v, 8);
    int held = 0;
    for (int b = 0; b < 256; ++b)
        held += coverage.count[b] != 0;
    Put(out, static_cast<std::uint64_t>(held), 2);
    for (int b = 0; b < 256; ++b) {
        if (!coverage.count[b])
            continue;
        const TFirstOccurrence& first = coverage.first[static_cast<unsigned char>(b)];
        Put(out, static_cast<std::uint64_t>(b), 1);
        Put(out, coverage.count[b], 8);
        Put(out, first.page, 8);
        Put(out, first.line, 8);
        Put(out, first.column, 8);
        for (const std::string* text : {&first.before, &first.after}) {
            const std::size_t n = std::min(text->size(), TFirstOccurrence::kContext);
            Put(out, n, 1);
            out.append(*text, 0, n);
        }
    }
    Put(out, Checksum(out), 8);
    return out;
}

std::optional<TSpoolCoverage> DecodeCoverage(std::string_view bytes)
{
    if (bytes.size() < sizeof kMagic + 8 || bytes.size() > kLargestRecord)
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    TRecordReader sum(bytes.substr(body.size()));
    std::uint64_t checksum = 0;
    if (!sum.Get(checksum, 8) || checksum != Checksum(body) || body.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
        return std::nullopt;
    TRecordReader in(body.substr(sizeof kMagic));
    std::uint64_t version = 0;
    if (!in.Get(version, 4) || version != kVersion)
        return std::nullopt;
    TSpoolCoverage coverage;
    TFileIdentity& id = coverage.identity;
    if (!in.Get(id.size, 8) || !in.Get(id.device, 8) || !in.Get(id.inode, 8) || !in.GetSigned(id.mtimeSec) ||
        !in.GetSigned(id.mtimeNsec) || !in.GetSigned(id.ctimeSec) || !in.GetSigned(id.ctimeNsec))
        return std::nullopt;
    std::uint64_t held = 0;
    if (!in.Get(held, 2) || held > 256)
        return std::nullopt;
    coverage.first.Reserve(held);
    int previous = -1;
    for (std::uint64_t i = 0; i < held; ++i) {
        std::uint64_t byte = 0;
        if (!in.Get(byte, 1) || static_cast<int>(byte) <= previous)
            return std::nullopt;
        previous = static_cast<int>(byte);
        TFirstOccurrence& first = coverage.first.Set(static_cast<unsigned char>(byte));
        std::uint64_t& count = coverage.count[byte];
        if (!in.Get(count, 8) || !in.Get(first.page, 8) || !in.Get(first.line, 8) || !in.Get(first.column, 8) ||
            !in.GetText(first.before) || !in.GetText(first.after))
            return std::nullopt;
        if (!count || !first.page || !first.line || !first.column)
            return std::nullopt;
    }
    if (!in.AtEnd())
        return std::nullopt;
    return coverage;
}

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

std::string TCoverageCache::RecordPath(const TFileIdentity& identity) const
{
    return m_folder + '/' + Hex(identity.device) + '-' + Hex(identity.inode) + kSuffix;
}

std::optional<TSpoolCoverage> TCoverageCache::Find(const TFileIdentity& identity) const
{
    if (m_folder.empty())
        return std::nullopt;
    const std::string path = RecordPath(identity);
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
    std::optional<TSpoolCoverage> coverage = DecodeCoverage(bytes);
    if (!coverage || !(coverage->identity == identity))
        return std::nullopt;
    // Used now: Trim keeps the records used last. Told a day at a time, so
    // that a warm survey writes nothing.
    if (::time(nullptr) - st.st_mtim.tv_sec > kTouchEverySeconds)
        ::futimens(fd.Get(), nullptr);
    return coverage;
}

void TCoverageCache::Store(const TSpoolCoverage& coverage) const
{
    if (m_folder.empty() || !coverage.Readable())
        return;
    if (!QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(m_folder))))
        return;
    static std::atomic<unsigned> serial{0};
    const std::string temporary = m_folder + "/.tmp-" + std::to_string(::getpid()) + '-' +
                                  std::to_string(serial.fetch_add(1)) + kSuffix;
    const std::string bytes = EncodeCoverage(coverage);
    bool written = false;
    {
        const TFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.Get() < 0)
            return;
        written = WriteAll(fd.Get(), bytes);
    }
    // The rename puts a whole record in place of the old one, or nothing.
    if (!written || ::rename(temporary.c_str(), RecordPath(coverage.identity).c_str()) != 0)
        ::unlink(temporary.c_str());
    else
        m_stored = true;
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
            if (!name.ends_with(kSuffix))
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
            records.push_back({path, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec});
            total += static_cast<std::uint64_t>(st.st_size);
        }
    }
    if (total <= m_cap)
        return;
    std::sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) { return a.used < b.used; });
    for (const TRecord& record : records) {
        if (total <= m_cap / 4 * 3)
            break;
        if (::unlink(record.path.c_str()) == 0)
            total -= record.size;
    }
}
