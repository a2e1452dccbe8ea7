// Surveys of many spools: every file reported once, with the figures of a
// count of its own; the shown spool first; a warm cache reads no spool;
// a survey started again or cancelled reports nothing more of the old one;
// a changed file counted again; and the hard cases: a spool removed or
// truncated while it is counted, a folder of many files with some that
// cannot be read: nothing hangs, nothing wrong is reported, no stale count
// is remembered.

#include "coveragecache.h"
#include "coveragecount.h"
#include "spoolfixture.h"
#include "spoolfolder.h"
#include "spoolsurvey.h"
#include "surveypool.h"
#include "testbytes.h"

#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray SpoolText(int i)
{
    QByteArray text = "H=" + QByteArray::number(i) + "\r\n";
    for (int line = 0; line < 50 + i; ++line) {
        text += "riga " + QByteArray::number(line) + ' ' + char(0xA0 + i % 90) + "\r\n";
        if (line % 20 == 19)
            text += "\f\r\n";
    }
    return text;
}

// A ".txt" of about `megabytes` MB, many pieces long.
void WriteLarge(const QString& path, int megabytes)
{
    QByteArray line = "una riga di testo del rapporto, con un \xE0 e un \xE8\r\n";
    QByteArray text = "H=1\r\n";
    text.reserve(megabytes * (1 << 20) + 100);
    while (text.size() < megabytes * (1 << 20))
        text += line;
    text += "fine \xFE\r\n";
    WriteBytes(path, text);
}

std::map<QByteArray, TCoverageRef> Results(const QSignalSpy& spy)
{
    std::map<QByteArray, TCoverageRef> results;
    for (const QList<QVariant>& signal : spy)
        results[signal.at(0).toByteArray()] = signal.at(1).value<TCoverageRef>();
    return results;
}

} // namespace

class TestSpoolSurvey : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_cache = std::make_shared<TCoverageCache>(m_dir->filePath("cache").toStdString());
        QDir().mkpath(m_dir->filePath("MSpool"));
        m_paths.clear();
        for (int i = 0; i < 24; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("MSpool/s%1.txt").arg(i, 2, 10, QLatin1Char('0')));
            WriteBytes(path, SpoolText(i));
            m_paths.push_back(path.toStdString());
        }
    }

    void everyFileOnceWithItsOwnCount()
    {
        TSpoolSurvey survey(m_cache);
        QSignalSpy counted(&survey, &TSpoolSurvey::Counted);
        QSignalSpy progressed(&survey, &TSpoolSurvey::Progressed);
        QSignalSpy finished(&survey, &TSpoolSurvey::Finished);
        survey.Start(SpoolsOfFolder(m_dir->filePath("MSpool").toStdString()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(counted.size(), 24);
        const auto results = Results(counted);
        QCOMPARE(results.size(), std::size_t(24));
        for (const std::string& path : m_paths)
            QVERIFY(*results.at(QByteArray::fromStdString(path)) == CountCoverage(path));
        QCOMPARE(progressed.last().at(0).toInt(), 24);
        QCOMPARE(progressed.last().at(1).toInt(), 24);
        QVERIFY(!survey.Running());
    }

    // With one worker the order is plain: as given, a preferred one moved
    // ahead of those still waiting; the survey counts the shown spool first.
    void shownSpoolFirst()
    {
        std::vector<std::size_t> order;
        std::mutex mutex;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> taken;
        TSurveyPool pool(nullptr, [&](std::size_t index, const std::string&, TCoverageRef) {
            if (index == 100) {
                taken.set_value();
                released.wait(); // holds the one worker while the queue is arranged
            }
            const std::lock_guard lock(mutex);
            order.push_back(index);
        }, 1);
        pool.Add(100, m_paths[10]);
        taken.get_future().wait();
        pool.Add(7, m_paths[7]);
        for (std::size_t i = 0; i < 6; ++i)
            pool.Add(i, m_paths[i]);
        pool.Prefer(m_paths[5]);
        release.set_value();
        pool.Wait();
        QCOMPARE(order, (std::vector<std::size_t>{100, 5, 7, 0, 1, 2, 3, 4}));

        TSpoolSurvey survey(nullptr);
        QSignalSpy counted(&survey, &TSpoolSurvey::Counted);
        QSignalSpy finished(&survey, &TSpoolSurvey::Finished);
        survey.Start(m_paths, m_paths[20]);
        QVERIFY(finished.wait(10000));
        QCOMPARE(counted.size(), 24);
    }

    // Remembered, the spools are not opened again: a ".spool" held by
    // another program is still known.
    void warmCacheReadsNoSpool()
    {
        const QString held = m_dir->filePath("MSpool/held.spool");
        WriteBytes(held, Container("H", "a\xA7"));
        std::vector<std::string> paths = m_paths;
        paths.push_back(held.toStdString());
        QVERIFY(SurveyNow(paths, m_cache.get())[24]->Readable());
        const int fd = ::open(held.toLocal8Bit().constData(), O_RDONLY);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        const std::vector<TCoverageRef> warm = SurveyNow(paths, m_cache.get());
        QVERIFY(warm[24]->Readable());
        QCOMPARE(warm[24]->count[0xA7], std::uint64_t(1));
        // Without the cache it cannot be read now.
        QVERIFY(!SurveyNow(paths, nullptr)[24]->Readable());
        ::close(fd);
    }

    // Each reading is remembered apart: counted once under each, a folder
    // is known warm under every one of them in turn, back and forth, with
    // no spool read (a ".spool" held by another program is still known),
    // each as its own reading counts it.
    void readingsAreRememberedApart()
    {
        // Pages that start with a form feed; a byte that shows only inside PCL data.
        const QString start = m_dir->filePath("MSpool/start.txt");
        WriteBytes(start, "H\r\n\funo \xE0\r\n\fdue\r\n");
        const QString held = m_dir->filePath("MSpool/pcl.spool");
        WriteBytes(held, Container("H", "\x1B*b2W\xFC\x0C" "ok \xE8\r\n"));
        std::vector<std::string> paths = m_paths;
        paths.push_back(start.toStdString());
        paths.push_back(held.toStdString());
        const std::vector<TCoverageReading> readings = {
            {}, {TPageRule(TPageBreak::Start), TSequenceSet::None}, {TPageRule(TPageBreak::Any), TSequenceSet::Pcl}};
        std::vector<std::vector<TSpoolCoverage>> own(readings.size());
        for (std::size_t r = 0; r < readings.size(); ++r) {
            for (const std::string& path : paths)
                own[r].push_back(CountCoverage(path, {}, readings[r]));
            const std::vector<TCoverageRef> cold = SurveyNow(paths, m_cache.get(), 0, readings[r]);
            for (std::size_t i = 0; i < paths.size(); ++i)
                QVERIFY2(*cold[i] == own[r][i], paths[i].c_str());
        }
        // The readings do tell these spools apart.
        QVERIFY(own[0].back().inSequences.Empty() && !own[2].back().inSequences.Empty());
        QVERIFY(own[0][24].count['\f'] != 0 && own[1][24].count['\f'] == 0);

        const int fd = ::open(held.toLocal8Bit().constData(), O_RDONLY);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        for (const std::size_t r : {2, 0, 1, 2, 1, 0}) {
            const TCoverageCache cache(m_dir->filePath("cache").toStdString());
            const std::vector<TCoverageRef> warm = SurveyNow(paths, &cache, 0, readings[r]);
            for (std::size_t i = 0; i < paths.size(); ++i)
                QVERIFY2(*warm[i] == own[r][i], paths[i].c_str());
        }
        ::close(fd);
    }

    void startAgainOrCancelReportsNothingOld()
    {
        std::vector<std::string> large;
        for (int i = 0; i < 4; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("large%1.txt").arg(i));
            WriteLarge(path, 8);
            large.push_back(path.toStdString());
        }
        TSpoolSurvey survey(nullptr);
        QSignalSpy counted(&survey, &TSpoolSurvey::Counted);
        QSignalSpy finished(&survey, &TSpoolSurvey::Finished);
        survey.Start(large);
        survey.Start({m_paths[0], m_paths[1]});
        QVERIFY(finished.wait(10000));
        QTest::qWait(300); // the large ones, given up or finished meanwhile, say nothing
        QCOMPARE(counted.size(), 2);
        QCOMPARE(finished.size(), 1);
        for (const QList<QVariant>& signal : counted)
            QVERIFY(!signal.at(0).toByteArray().contains("large"));

        counted.clear();
        survey.Start(large);
        survey.Cancel();
        QTest::qWait(500);
        QCOMPARE(counted.size(), 0);
        QVERIFY(!survey.Running());
    }

    void changedFileCountedAgain()
    {
        TSpoolSurvey survey(m_cache);
        QSignalSpy counted(&survey, &TSpoolSurvey::Counted);
        QSignalSpy finished(&survey, &TSpoolSurvey::Finished);
        QSignalSpy progressed(&survey, &TSpoolSurvey::Progressed);
        survey.Start({m_paths[0]});
        QVERIFY(finished.wait(10000));
        const TCoverageRef before = counted.last().at(1).value<TCoverageRef>();
        // Same size, other bytes.
        QByteArray text = SpoolText(0);
        text.replace('\xA0', '\xB5');
        WriteBytes(QString::fromStdString(m_paths[0]), text);
        QVERIFY(IdentityOfPath(m_paths[0]) != before->identity);
        survey.Recount(m_paths[0]);
        QVERIFY(finished.wait(10000));
        const TCoverageRef after = counted.last().at(1).value<TCoverageRef>();
        QCOMPARE(after->count[0xA0], std::uint64_t(0));
        QVERIFY(after->count[0xB5] > 0);
        QCOMPARE(after->identity, *IdentityOfPath(m_paths[0]));
        QCOMPARE(progressed.last().at(0).toInt(), 2);
        QCOMPARE(progressed.last().at(1).toInt(), 2);
    }

    // A spool truncated or removed while it is counted: the result is a
    // failure, or the count of the file as it was read (its identity then
    // tells it is no longer the file); the cache keeps no count under the
    // identity of the file as it is now that a fresh count would not give.
    void spoolChangedWhileCounted_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("truncated") << false;
        QTest::newRow("removed") << true;
    }
    void spoolChangedWhileCounted()
    {
        QFETCH(bool, remove);
        const QString path = m_dir->filePath("large.txt");
        for (const int delayMs : {0, 2, 10, 30}) {
            WriteLarge(path, 24);
            std::thread change([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                if (remove)
                    QFile::remove(path);
                else
                    QVERIFY(::truncate(path.toLocal8Bit().constData(), 1 << 20) == 0);
            });
            const std::vector<TCoverageRef> results = SurveyNow({path.toStdString()}, m_cache.get());
            change.join();
            const TSpoolCoverage& got = *results[0];
            const std::optional<TFileIdentity> now = IdentityOfPath(path.toStdString());
            if (got.Readable() && now == got.identity)
                QVERIFY(got == CountCoverage(path.toStdString())); // counted after the change
            if (now) {
                const std::optional<TSpoolCoverage> remembered = m_cache->Find(*now);
                if (remembered)
                    QVERIFY(*remembered == CountCoverage(path.toStdString()));
                // The next survey gives the file as it is.
                QVERIFY(*SurveyNow({path.toStdString()}, m_cache.get())[0] == CountCoverage(path.toStdString()));
            }
        }
    }

    // Many files, some that cannot be read (".spool" files held by another
    // program, one malformed): every file reported, the unreadable with a
    // reason, the others counted.
    void manyFilesSomeUnreadable()
    {
        const QString folder = m_dir->filePath("many");
        QDir().mkpath(folder);
        std::vector<int> held;
        for (int i = 0; i < 2000; ++i) {
            const QString name = QStringLiteral("%1/f%2").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
            if (i % 400 == 7) {
                WriteBytes(name + ".spool", Container("H", "x\xA9"));
                const int fd = ::open((name + ".spool").toLocal8Bit().constData(), O_RDONLY);
                QCOMPARE(::flock(fd, LOCK_EX), 0);
                held.push_back(fd);
            } else if (i == 1999) {
                WriteBytes(name + ".spool", "SPL1\x05");
            } else {
                WriteBytes(name + ".txt", "H\r\nab\xA9\r\n");
            }
        }
        QDir().mkpath(folder + "/sub.txt"); // a folder, not a spool
        const std::vector<std::string> paths = SpoolsOfFolder(folder.toStdString());
        QCOMPARE(paths.size(), std::size_t(2000));
        TSpoolSurvey survey(m_cache);
        QSignalSpy counted(&survey, &TSpoolSurvey::Counted);
        QSignalSpy finished(&survey, &TSpoolSurvey::Finished);
        survey.Start(paths);
        QVERIFY(finished.wait(30000));
        for (const int fd : held)
            ::close(fd);
        const auto results = Results(counted);
        QCOMPARE(results.size(), std::size_t(2000));
        int unreadable = 0;
        for (const auto& [path, coverage] : results) {
            if (coverage->Readable()) {
                QCOMPARE(coverage->count[0xA9], std::uint64_t(1));
                continue;
            }
            ++unreadable;
            QVERIFY(path.endsWith(".spool"));
            QVERIFY(!coverage->error.empty());
        }
        QCOMPARE(unreadable, 6);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<TCoverageCache> m_cache;
    std::vector<std::string> m_paths;
};

QTEST_GUILESS_MAIN(TestSpoolSurvey)
#include "tst_spoolsurvey.moc"
