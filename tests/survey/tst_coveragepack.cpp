// The pack of a folder's records: a warm survey finds every spool in it
// with no record and no spool read; a pack cut short or damaged anywhere (as
// a bad disk or a tool that is not spooltab leaves it) never yields a count
// that is not the spool's; a writer killed meanwhile leaves nothing believed; processes filling one pack at once leave every spool of
// each in it; a spool changed with its modification time put back is
// counted again; a pack or a record of another version is not read; the
// cap holds.

#include "coveragecache.h"
#include "coveragecount.h"
#include "spoolfixture.h"
#include "spoolfolder.h"
#include "surveypool.h"
#include "testbytes.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray SpoolText(int i)
{
    QByteArray text = "H=" + QByteArray::number(i) + "\r\n";
    for (int line = 0; line < 30 + i; ++line) {
        text += "riga " + QByteArray::number(line) + ' ' + char(0xA0 + i % 90) + "\tfine\r\n";
        if (line % 20 == 19)
            text += "\f\r\n";
    }
    return text;
}

QStringList Files(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
}

void RemoveRecords(const QString& folder)
{
    for (const QString& name : Files(folder, "*.cov"))
        QVERIFY(QFile::remove(folder + '/' + name));
}

std::uint64_t FolderSize(const QString& folder)
{
    std::uint64_t total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += static_cast<std::uint64_t>(file.size());
    return total;
}

void ExpectCounts(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& got)
{
    QCOMPARE(got.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        QVERIFY2(*got[i] == CountCoverage(paths[i]), paths[i].c_str());
}

} // namespace

class TestCoveragePack : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_spools = m_dir->filePath("MSpool");
        m_cacheFolder = m_dir->filePath("cache");
        QDir().mkpath(m_spools);
        for (int i = 0; i < 30; ++i)
            WriteBytes(m_spools + QStringLiteral("/s%1.txt").arg(i, 2, 10, QLatin1Char('0')), SpoolText(i));
        WriteBytes(m_spools + "/held.spool", Container("H", "a\xA7\r\nb"));
        m_paths = SpoolsOfFolder(m_spools.toStdString());
    }

    // Warm, every spool comes from the one pack: no record is there to be
    // read, and a spool another program holds is known all the same.
    void warmSurveyReadsThePackOnly()
    {
        {
            const TCoverageCache cache(m_cacheFolder.toStdString());
            ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
        }
        QCOMPARE(Files(m_cacheFolder, "*.pack").size(), 1);
        RemoveRecords(m_cacheFolder);
        const int fd = ::open((m_spools + "/held.spool").toLocal8Bit().constData(), O_RDONLY);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        const TCoverageCache cache(m_cacheFolder.toStdString());
        const std::vector<TCoverageRef> warm = SurveyNow(m_paths, &cache);
        ::close(fd);
        ExpectCounts(m_paths, warm);
        // Nothing new: nothing written.
        QVERIFY(Files(m_cacheFolder, "*.cov").isEmpty());
    }

    // A pack cut at any length, or with any byte changed, is never believed
    // for more than what it holds whole: every survey gives each spool's
    // own count, and writes a whole pack again.
    void damagedPackIsNeverBelieved()
    {
        {
            const TCoverageCache cache(m_cacheFolder.toStdString());
            SurveyNow(m_paths, &cache);
        }
        RemoveRecords(m_cacheFolder);
        const QString pack = m_cacheFolder + '/' + Files(m_cacheFolder, "*.pack").first();
        const QByteArray whole = ReadBytes(pack);
        // The spools are as the pack holds them: whatever of it is read whole is believed.
        for (qsizetype cut : {qsizetype(0), qsizetype(10), qsizetype(39), qsizetype(40), whole.size() / 3, whole.size() / 2, whole.size() - 9, whole.size() - 1}) {
            WriteBytes(pack, whole.left(cut));
            const TCoverageCache cache(m_cacheFolder.toStdString());
            ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
            QVERIFY(Files(m_cacheFolder, ".tmp-*").isEmpty());
            RemoveRecords(m_cacheFolder);
        }
        // One byte changed anywhere: that entry, or the whole pack, is refused.
        for (qsizetype at = 0; at < whole.size(); at += 37) {
            QByteArray damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
            WriteBytes(pack, damaged);
            const TCoverageCache cache(m_cacheFolder.toStdString());
            ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
            RemoveRecords(m_cacheFolder);
        }
    }

    // A writer killed while writing leaves only its temporary file: never
    // read, and removed once old.
    void killedWriterLeavesNothingBelieved()
    {
        QDir().mkpath(m_cacheFolder);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const TCoverageCache cache(m_cacheFolder.toStdString());
            for (;;)
                SurveyNow(m_paths, &cache); // counts, stores, packs, again and again
        }
        ::usleep(150 * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        for (const QString& name : Files(m_cacheFolder, ".tmp-*")) {
            const timespec old[2] = {{1, 0}, {1, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, (m_cacheFolder + '/' + name).toLocal8Bit().constData(), old, 0), 0);
        }
        const TCoverageCache cache(m_cacheFolder.toStdString(), 1);
        ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
        QVERIFY(Files(m_cacheFolder, ".tmp-*").isEmpty());
    }

    // Four processes survey overlapping parts of one folder at once: the
    // pack ends up holding every spool any of them counted, each whole.
    void processesFillOnePack()
    {
        std::vector<pid_t> children;
        for (int p = 0; p < 4; ++p) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                std::vector<std::string> part;
                for (std::size_t i = 0; i < m_paths.size(); ++i)
                    if (i % 4 == static_cast<std::size_t>(p) || i % 4 == static_cast<std::size_t>((p + 1) % 4))
                        part.push_back(m_paths[i]);
                const TCoverageCache cache(m_cacheFolder.toStdString());
                for (int round = 0; round < 5; ++round)
                    SurveyNow(part, &cache);
                ::_exit(0);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        QCOMPARE(Files(m_cacheFolder, "*.pack").size(), 1);
        QVERIFY(Files(m_cacheFolder, ".tmp-*").isEmpty());
        RemoveRecords(m_cacheFolder);
        struct stat folder {};
        QCOMPARE(::stat(m_spools.toLocal8Bit().constData(), &folder), 0);
        const QByteArray bytes = ReadBytes(m_cacheFolder + '/' + Files(m_cacheFolder, "*.pack").first());
        std::vector<TPackEntry> entries;
        QVERIFY(DecodePack(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           static_cast<std::uint64_t>(folder.st_dev), static_cast<std::uint64_t>(folder.st_ino), entries));
        QCOMPARE(entries.size(), m_paths.size());
        // Read from the pack alone, each is its spool's count.
        const TCoverageCache cache(m_cacheFolder.toStdString());
        for (const std::string& path : m_paths) {
            const TCoverageRef found = cache.Find(path, *IdentityOfPath(path));
            QVERIFY2(found, path.c_str());
            QVERIFY(*found == CountCoverage(path));
        }
    }

    // Changed in place with the same size and its modification time put
    // back: the change time tells, and the spool is counted again.
    void changeWithModificationTimePutBackIsCounted()
    {
        const std::size_t at = static_cast<std::size_t>(std::find(m_paths.begin(), m_paths.end(), (m_spools + "/s03.txt").toStdString()) - m_paths.begin());
        QVERIFY(at < m_paths.size());
        const std::string path = m_paths[at];
        {
            const TCoverageCache cache(m_cacheFolder.toStdString());
            SurveyNow(m_paths, &cache);
        }
        struct stat before {};
        QCOMPARE(::stat(path.c_str(), &before), 0);
        QByteArray text = ReadBytes(QString::fromStdString(path));
        text.replace(char(0xA3), char(0xB9));
        WriteBytes(QString::fromStdString(path), text);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const TCoverageCache cache(m_cacheFolder.toStdString());
        const std::vector<TCoverageRef> after = SurveyNow(m_paths, &cache);
        QCOMPARE(after[at]->count[0xA3], std::uint64_t(0));
        QVERIFY(after[at]->count[0xB9] > 0);
        ExpectCounts(m_paths, after);
    }

    // A pack of another version, or of another folder, is not read; nor is
    // a record inside a pack that is of another version.
    void otherVersionOrFolderIsNotRead()
    {
        const TSpoolCoverage coverage = CountCoverage(m_paths[0]);
        const std::string record = EncodeCoverage(coverage);
        const std::vector<TPackEntry> one = {{"s00.txt", record}};
        const std::string pack = EncodePack(7, 42, one);
        std::vector<TPackEntry> entries;
        QVERIFY(DecodePack(pack, 7, 42, entries));
        QCOMPARE(entries.size(), std::size_t(1));
        QVERIFY(!DecodePack(pack, 7, 43, entries));
        QVERIFY(!DecodePack(pack, 8, 42, entries));
        for (const char version : {'\0', '\2', '\3'}) {
            std::string other = pack;
            other[8] = version;
            QVERIFY(!DecodePack(other, 7, 42, entries));
            QVERIFY(entries.empty());
        }
        std::string oldRecord = record;
        oldRecord[8] = 2;
        const auto bytes = std::make_shared<const std::string>(EncodePack(7, 42, {{"s00.txt", oldRecord}}));
        QVERIFY(DecodePack(*bytes, 7, 42, entries));
        QVERIFY(!CoverageInPlace(bytes, entries.front().record));
        const auto whole = std::make_shared<const std::string>(pack);
        QVERIFY(DecodePack(*whole, 7, 42, entries));
        const TCoverageRef read = CoverageInPlace(whole, entries.front().record);
        QVERIFY(read && *read == coverage);
    }

    // The cache stays under its cap: a pack holds at most half of it, and
    // Trim removes spools' records before packs.
    void capHolds()
    {
        const std::uint64_t record = EncodeCoverage(CountCoverage(m_paths[29])).size();
        const std::uint64_t cap = 12 * record;
        {
            const TCoverageCache cache(m_cacheFolder.toStdString(), cap);
            ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
        }
        QVERIFY2(FolderSize(m_cacheFolder) <= cap, std::to_string(FolderSize(m_cacheFolder)).c_str());
        const QStringList packs = Files(m_cacheFolder, "*.pack");
        QCOMPARE(packs.size(), 1);
        QVERIFY(static_cast<std::uint64_t>(QFileInfo(m_cacheFolder + '/' + packs.first()).size()) <= cap / 2);
        // What the pack could not hold is counted again, rightly.
        const TCoverageCache cache(m_cacheFolder.toStdString(), cap);
        ExpectCounts(m_paths, SurveyNow(m_paths, &cache));
        QVERIFY(FolderSize(m_cacheFolder) <= cap);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_spools;
    QString m_cacheFolder;
    std::vector<std::string> m_paths;
};

QTEST_GUILESS_MAIN(TestCoveragePack)
#include "tst_coveragepack.moc"
