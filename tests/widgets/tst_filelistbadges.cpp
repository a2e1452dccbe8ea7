// The marks at the right end of the file list's rows: kept by name across
// the folder's readings, painted beside a name cut short for them, and told
// in the row's hint.

#include "filelistbox.h"

#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

using TBadge = TFileListBox::TBadge;
using TTone = TFileListBox::TBadgeTone;

void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

int CountColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

class TFileListBadgesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        for (const char* name : {"a.spool", "b.txt", "un_nome_molto_lungo_di_spool_notturno.spool"})
            Touch(m_dir->filePath(QString::fromLatin1(name)));
    }

    void KeptByNameAcrossReadings()
    {
        TFileListBox list(nullptr, QStringLiteral("*.spool;*.txt"));
        list.SetDirectory(m_dir->path());
        QSignalSpy read(&list, &TFileListBox::FolderRead);
        list.SetBadge("b.txt", {QStringLiteral("3"), QStringLiteral("3 caratteri da convertire"), TTone::Attention});
        // A name not listed yet keeps its mark for when it is.
        list.SetBadge("c.txt", {QStringLiteral("✓"), {}, TTone::Good});
        Touch(m_dir->filePath(QStringLiteral("c.txt")));
        QFile::remove(m_dir->filePath(QStringLiteral("a.spool")));
        list.Reread("b.txt");
        QCOMPARE(read.count(), 1);
        QCOMPARE(list.NamePaths(),
                 (std::vector<std::string>{"b.txt", "c.txt", "un_nome_molto_lungo_di_spool_notturno.spool"}));
        QCOMPARE(list.Badge("b.txt").text, QStringLiteral("3"));
        QCOMPARE(list.Badge("c.txt").tone, TTone::Good);
        list.RemoveBadge("b.txt");
        QVERIFY(list.Badge("b.txt").text.isEmpty());
        list.ClearBadges();
        QVERIFY(list.Badge("c.txt").text.isEmpty());
    }

    // The mark is painted at the row's right end in its tone, and a long name
    // is cut short before it rather than under it.
    void PaintedAtTheRowsEnd()
    {
        TFileListBox list(nullptr, QStringLiteral("*.spool;*.txt"));
        list.resize(170, 120);
        list.SetDirectory(m_dir->path());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const std::string longName = "un_nome_molto_lungo_di_spool_notturno.spool";
        list.SetBadge(longName, {QStringLiteral("12"), QStringLiteral("12 caratteri da convertire"), TTone::Attention});
        list.SetBadge("a.spool", {QStringLiteral("?"), QStringLiteral("Impossibile leggere"), TTone::Problem});
        const QImage image = list.viewport()->grab().toImage();
        // A name wider than the list: its row runs past the list's edge.
        const QRect longRow = list.visualItemRect(list.item(2)).intersected(list.viewport()->rect());
        const QColor attention(255, 221, 180);
        const QRect right(longRow.right() - 30, longRow.top(), 30, longRow.height());
        const QRect left(longRow.left(), longRow.top(), longRow.width() - 40, longRow.height());
        QVERIFY(CountColour(image, right, attention) > 20);
        QCOMPARE(CountColour(image, left, attention), 0);
        const QRect firstRow = list.visualItemRect(list.item(0)).intersected(list.viewport()->rect());
        QVERIFY(CountColour(image, firstRow.adjusted(firstRow.width() - 30, 0, 0, 0), QColor(255, 208, 208)) > 20);
        // The row without a mark has none of either ground.
        const QRect plainRow = list.visualItemRect(list.item(1));
        QCOMPARE(CountColour(image, plainRow, attention), 0);
    }

    // The hint says what the mark means, and the whole name when the mark
    // cut it short.
    void HintTellsTheMark_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("hint");
        QTest::newRow("short name, mark") << 0 << QStringLiteral("Nessun carattere da convertire");
        QTest::newRow("short name, no mark") << 1 << QString();
        QTest::newRow("long name, mark")
            << 2 << QStringLiteral("un_nome_molto_lungo_di_spool_notturno.spool\n12 caratteri da convertire");
    }
    void HintTellsTheMark()
    {
        QFETCH(int, row);
        QFETCH(QString, hint);
        TFileListBox list(nullptr, QStringLiteral("*.spool;*.txt"));
        list.resize(170, 120);
        list.SetDirectory(m_dir->path());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.SetBadge("a.spool",
                      {QStringLiteral("✓"), QStringLiteral("Nessun carattere da convertire"), TTone::Good});
        list.SetBadge("un_nome_molto_lungo_di_spool_notturno.spool",
                      {QStringLiteral("12"), QStringLiteral("12 caratteri da convertire"), TTone::Attention});
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &help);
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), hint);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TFileListBadgesTest)
#include "tst_filelistbadges.moc"
