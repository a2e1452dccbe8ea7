// The cache of coverages: a record reads back as written; any damage (a
// byte changed anywhere, a record cut short, another version, another
// identity) is refused and the next store replaces it; a record left half
// written by a killed process is never believed; processes storing into one
// folder at once leave only whole records; a folder that cannot be written
// costs nothing but the record; the cap removes the records used least
// recently.

#include "coveragecache.h"
#include "coveragecount.h"
#include "testbytes.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TSpoolCoverage Sample(std::uint64_t inode)
{
    TSpoolCoverage coverage;
    coverage.identity = {1234, 7, inode, 1700000000, 5, 1700000001, 6};
    for (int b : {9, 32, 65, 0xE0, 0xFF}) {
        coverage.count[b] = static_cast<std::uint64_t>(b) * 1000 + inode;
        coverage.first.Set(static_cast<unsigned char>(b)) = {static_cast<std::uint64_t>(b % 7 + 1), 3, static_cast<std::uint64_t>(b + 1),
                             std::string(static_cast<std::size_t>(b % 21), 'x'), "after"};
    }
    return coverage;
}

std::string Record(const QString& folder, const TFileIdentity& id)
{
    return (folder + QStringLiteral("/%1-%2.cov").arg(id.device, 16, 16, QLatin1Char('0')).arg(id.inode, 16, 16, QLatin1Char('0')))
        .toStdString();
}

QStringList Records(const QString& folder) { return QDir(folder).entryList({"*.cov"}, QDir::Files | QDir::Hidden); }

} // namespace

class TestCoverageCache : public QObject {
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("s.txt"), "H\r\nab\xE0\tc\r\n\f\r\nd\xE1\r\n");
        const TSpoolCoverage counted = CountCoverage(dir.filePath("s.txt").toStdString());
        for (const TSpoolCoverage& coverage : {counted, Sample(1), TSpoolCoverage()}) {
            const std::optional<TSpoolCoverage> back = DecodeCoverage(EncodeCoverage(coverage));
            QVERIFY(back);
            QVERIFY(*back == coverage);
        }
        const TCoverageCache cache(dir.filePath("cache").toStdString());
        QVERIFY(!cache.Find(counted.identity));
        cache.Store(counted);
        QVERIFY(cache.Find(counted.identity) == counted);
    }

    void damageIsRefused()
    {
        const std::string bytes = EncodeCoverage(Sample(1));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
            QVERIFY2(!DecodeCoverage(damaged), std::to_string(i).c_str());
        }
        for (std::size_t n = 0; n < bytes.size(); ++n)
            QVERIFY2(!DecodeCoverage(bytes.substr(0, n)), std::to_string(n).c_str());
        QVERIFY(!DecodeCoverage(bytes + '\0'));
    }

    // A record of another layout version, well formed and with a right
    // checksum, is not read.
    void otherVersionIsRefused()
    {
        std::string bytes = EncodeCoverage(Sample(1));
        bytes[8] = 3;
        bytes.resize(bytes.size() - 8);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : bytes)
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        for (int i = 0; i < 8; ++i)
            bytes += static_cast<char>((h >> (8 * i)) & 0xFF);
        QVERIFY(!DecodeCoverage(bytes));
    }

    // Each reading (page rule, control sequences) has records of its own: a
    // record reads back only under the reading it was written for, and any
    // damage to it is refused; a cache that holds one spool's coverage under
    // several readings gives each only for its own, and the default's
    // record keeps its old name. A coverage that no record can hold (more
    // occurrences inside sequences than in all) is not remembered.
    void readingsKeepRecordsApart()
    {
        const std::vector<TCoverageReading> readings = {
            {},
            {TPageRule(TPageBreak::Start), TSequenceSet::None},
            {TPageRule(), TSequenceSet::Pcl},
            {TPageRule(TPageBreak::Asa), TSequenceSet::Escp},
        };
        QTemporaryDir dir;
        const TCoverageCache cache(dir.path().toStdString());
        std::vector<TSpoolCoverage> stored;
        for (std::size_t r = 0; r < readings.size(); ++r) {
            TSpoolCoverage coverage = Sample(1);
            coverage.count[65] += r; // the same file, counted otherwise
            if (readings[r].sequences != TSequenceSet::None)
                for (int b : {9, 0xE0})
                    coverage.inSequences[static_cast<std::size_t>(b)] = static_cast<std::uint64_t>(b) + r;
            const std::string bytes = EncodeCoverage(coverage, readings[r]);
            for (std::size_t o = 0; o < readings.size(); ++o)
                QCOMPARE(DecodeCoverage(bytes, readings[o]).has_value(), o == r);
            QVERIFY(*DecodeCoverage(bytes, readings[r]) == coverage);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                std::string damaged = bytes;
                damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
                QVERIFY2(!DecodeCoverage(damaged, readings[r]), std::to_string(i).c_str());
            }
            QVERIFY(!DecodeCoverage(bytes.substr(0, bytes.size() - 1), readings[r]));
            cache.Store(coverage, readings[r]);
            stored.push_back(coverage);
        }
        QCOMPARE(Records(dir.path()).size(), qsizetype(readings.size()));
        QVERIFY(QFile::exists(QString::fromStdString(Record(dir.path(), stored[0].identity))));
        for (std::size_t r = 0; r < readings.size(); ++r)
            QVERIFY(cache.Find(stored[r].identity, readings[r]) == stored[r]);

        TSpoolCoverage impossible = Sample(2);
        impossible.inSequences[65] = impossible.count[65] + 1;
        QVERIFY(!DecodeCoverage(EncodeCoverage(impossible, readings[2]), readings[2]));
        cache.Store(impossible, readings[2]);
        QVERIFY(!cache.Find(impossible.identity, readings[2]));
        QCOMPARE(Records(dir.path()).size(), qsizetype(readings.size()));
    }

    // The record of a file that has changed since is not its record.
    void otherIdentityIsNotFound()
    {
        QTemporaryDir dir;
        const TCoverageCache cache(dir.path().toStdString());
        const TSpoolCoverage coverage = Sample(1);
        cache.Store(coverage);
        for (auto change : {&TFileIdentity::size, &TFileIdentity::device, &TFileIdentity::inode}) {
            TFileIdentity other = coverage.identity;
            ++(other.*change);
            QVERIFY(!cache.Find(other));
        }
        for (auto change : {&TFileIdentity::mtimeSec, &TFileIdentity::mtimeNsec, &TFileIdentity::ctimeSec,
                            &TFileIdentity::ctimeNsec}) {
            TFileIdentity other = coverage.identity;
            ++(other.*change);
            QVERIFY(!cache.Find(other));
        }
        // A changed file stores over its old record: one record per file.
        TSpoolCoverage changed = Sample(1);
        ++changed.identity.mtimeSec;
        changed.count[65] = 1;
        cache.Store(changed);
        QCOMPARE(Records(dir.path()).size(), 1);
        QVERIFY(!cache.Find(coverage.identity));
        QVERIFY(cache.Find(changed.identity) == changed);
    }

    // What a writer killed midway leaves where the record belongs (had it
    // written in place): a record cut short is not believed, and is replaced.
    void halfWrittenRecordIsNotBelieved()
    {
        QTemporaryDir dir;
        const TCoverageCache cache(dir.path().toStdString());
        const TSpoolCoverage coverage = Sample(3);
        const std::string whole = EncodeCoverage(coverage);
        WriteBytes(QString::fromStdString(Record(dir.path(), coverage.identity)),
                   QByteArray::fromStdString(whole.substr(0, whole.size() / 2)));
        QVERIFY(!cache.Find(coverage.identity));
        cache.Store(coverage);
        QVERIFY(cache.Find(coverage.identity) == coverage);
        // A temporary file of a writer killed long ago is removed; a fresh one, maybe being written, stays.
        WriteBytes(dir.filePath(".tmp-99999-0.cov"), "half");
        WriteBytes(dir.filePath(".tmp-99999-1.cov"), "half");
        const timespec old[2] = {{1, 0}, {1, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, dir.filePath(".tmp-99999-0.cov").toLocal8Bit().constData(), old, 0), 0);
        const TCoverageCache storing(dir.path().toStdString(), 0);
        storing.Store(Sample(4));
        storing.Trim(); // after a store: the cap of 0 empties it
        QVERIFY(!cache.Find(Sample(4).identity));
        QVERIFY(!QFile::exists(dir.filePath(".tmp-99999-0.cov")));
        QVERIFY(QFile::exists(dir.filePath(".tmp-99999-1.cov")));
    }

    // Four processes store the same records and others at once: every
    // record is whole and reads back as one of them wrote it.
    void processesFillOneCache()
    {
        QTemporaryDir dir;
        const std::string folder = dir.filePath("cache").toStdString();
        std::vector<pid_t> children;
        for (int p = 0; p < 4; ++p) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                const TCoverageCache cache(folder);
                for (int round = 0; round < 50; ++round)
                    for (std::uint64_t inode = 1; inode <= 20; ++inode)
                        cache.Store(Sample(inode + (round % 2 ? 0 : 100 * static_cast<std::uint64_t>(p + 1))));
                ::_exit(0);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const TCoverageCache cache(folder);
        for (std::uint64_t inode = 1; inode <= 20; ++inode)
            QVERIFY(cache.Find(Sample(inode).identity) == Sample(inode));
        const QStringList records = Records(QString::fromStdString(folder));
        QCOMPARE(records.size(), 20 + 4 * 20); // no temporary file left
        for (const QString& name : records)
            QVERIFY2(DecodeCoverage(Bytes(ReadBytes(QString::fromStdString(folder) + '/' + name))), qPrintable(name));
    }

    // A cache that cannot be written: nothing stored, nothing found, no failure.
    void unwritableFolderCostsSpeedOnly()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("file"), "x");
        const TCoverageCache cache(dir.filePath("file/cache").toStdString());
        cache.Store(Sample(1));
        QVERIFY(!cache.Find(Sample(1).identity));
        cache.Trim();
        const TCoverageCache none("");
        none.Store(Sample(1));
        QVERIFY(!none.Find(Sample(1).identity));
    }

    void capRemovesLeastRecentlyUsed()
    {
        QTemporaryDir dir;
        const std::uint64_t size = EncodeCoverage(Sample(1)).size();
        const TCoverageCache cache(dir.path().toStdString(), 10 * size);
        for (std::uint64_t inode = 1; inode <= 12; ++inode) {
            cache.Store(Sample(inode));
            // Stored in order, a second apart.
            const timespec at[2] = {{static_cast<time_t>(1000 + inode), 0}, {static_cast<time_t>(1000 + inode), 0}};
            QCOMPARE(::utimensat(AT_FDCWD, Record(dir.path(), Sample(inode).identity).c_str(), at, 0), 0);
        }
        QVERIFY(cache.Find(Sample(1).identity)); // used now: the most recent
        TCoverageCache(dir.path().toStdString(), 10 * size).Trim(); // nothing stored by this one: no trim
        QCOMPARE(Records(dir.path()).size(), 12);
        cache.Trim();
        const QStringList records = Records(dir.path());
        QCOMPARE(std::uint64_t(records.size()), 10 * 3 / 4);
        QVERIFY(cache.Find(Sample(1).identity));
        for (std::uint64_t inode = 2; inode <= 6; ++inode)
            QVERIFY(!cache.Find(Sample(inode).identity));
        QVERIFY(cache.Find(Sample(12).identity));
        // Under the cap nothing goes.
        cache.Trim();
        QCOMPARE(Records(dir.path()).size(), records.size());
    }
};

QTEST_GUILESS_MAIN(TestCoverageCache)
#include "tst_coveragecache.moc"
