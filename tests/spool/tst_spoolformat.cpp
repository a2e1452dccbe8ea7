/*
 * Feeds small hand-built spool files to ParseSpoolContainer and checks the two blocks it returns,
 * or the exact reason it gives for refusing. The bytes are a four-byte lead-in, a little-endian
 * header length, the header, a text length and the text. Each data function fills a table of
 * files, and the test of the same name runs once per row. Offsets and sizes in the expected
 * reasons follow from that layout, so a change to it touches both tables.
 */
#include "spoolformat.h"
#include "stringlist.h"
#include "../testbytes.h"
#include "spoolfixture.h"

#include <QtTest>

class TestSpoolFormat : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void malformed_data();
    void malformed();
};

void TestSpoolFormat::blocks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("both blocks") << Container("A=1,B=2", "L1\r\nL2") << QByteArray("A=1,B=2") << QByteArray("L1\r\nL2");
    QTest::newRow("zero lengths, 12 bytes") << Container("", "") << QByteArray() << QByteArray();
    QTest::newRow("lead-in is never looked at")
        << Container("H", "T", QByteArray("\xff\xff\xff\xff", 4)) << QByteArray("H") << QByteArray("T");
    QTest::newRow("bytes after the text block ignored")
        << Container("H", "T") + QByteArray(1000, 'z') << QByteArray("H") << QByteArray("T");
    QTest::newRow("trailing partial length ignored")
        << Container("H", "T") + QByteArray("\x01\x02", 2) << QByteArray("H") << QByteArray("T");
    QTest::newRow("header length 0 puts text length at 8")
        << QByteArray("LEAD") + Le32(0) + Le32(2) + "ok" << QByteArray() << QByteArray("ok");
    // The -5 moves nothing: the text length is still read at offset 8, as with a header length of
    // 0.
    QTest::newRow("negative header length: empty block, text follows the field")
        << QByteArray("LEAD") + Le32(-5) + Le32(2) + "ok" << QByteArray() << QByteArray("ok");
    // INT32_MIN has no positive counterpart in 32 bits, so negating it is no way to handle this
    // row.
    QTest::newRow("negative text length: empty text")
        << QByteArray("LEAD") + Le32(1) + "H" + Le32(INT32_MIN) << QByteArray("H") << QByteArray();
    // The explicit sizes matter: built from the literal alone, a QByteArray would stop at the
    // first NUL.
    QTest::newRow("nul bytes kept in blocks")
        << Container(QByteArray("A\0B", 3), QByteArray("x\0y", 3)) << QByteArray("A\0B", 3) << QByteArray("x\0y", 3);
}

void TestSpoolFormat::blocks()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, text);
    const TSpoolBlocks blocks = ParseSpoolContainer(Bytes(file));
    QCOMPARE(blocks.header, Bytes(header));
    QCOMPARE(std::string(blocks.text.View()), Bytes(text));
}

void TestSpoolFormat::malformed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << "il file termina dentro il campo iniziale (offset 0)";
    QTest::newRow("inside lead-in") << QByteArray("LE") << "il file termina dentro il campo iniziale (offset 0)";
    // The offset reported is where the field starts, not where the file ends: 4 here, though the
    // file has 5 bytes.
    QTest::newRow("inside header length")
        << QByteArray("LEAD\x01", 5) << "il file termina dentro il campo lunghezza dell'intestazione (offset 4)";
    QTest::newRow("header longer than file")
        << QByteArray("LEAD") + Le32(100) + "abc"
        << "la lunghezza dell'intestazione (100 byte) supera il file (11 byte)";
    QTest::newRow("huge header length allocates nothing")
        << QByteArray("LEAD") + Le32(INT32_MAX)
        << "la lunghezza dell'intestazione (2.147.483.647 byte) supera il file (8 byte)";
    // 10 is under the file's 16 bytes, but 4 + 4 are already used and 8 remain, so the reason
    // differs from that of a length above the whole file.
    QTest::newRow("header that fits the file but not what follows the field")
        << QByteArray("LEAD") + Le32(10) + "abcdefgh"
        << "la lunghezza dell'intestazione (10 byte) supera quanto resta del file (8 byte su 16)";
    QTest::newRow("missing text length")
        << QByteArray("LEAD") + Le32(1) + "H" << "il file termina dentro il campo lunghezza del testo (offset 9)";
    QTest::newRow("inside text length")
        << QByteArray("LEAD") + Le32(0) + "\x05" << "il file termina dentro il campo lunghezza del testo (offset 8)";
    QTest::newRow("text longer than file")
        << QByteArray("LEAD") + Le32(0) + Le32(10) + "short"
        << "la lunghezza del testo (10 byte) supera quanto resta del file (5 byte su 17)";
    QTest::newRow("text longer than the whole file")
        << QByteArray("LEAD") + Le32(0) + Le32(1234567) + "short"
        << "la lunghezza del testo (1.234.567 byte) supera il file (17 byte)";
}

void TestSpoolFormat::malformed()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    try {
        ParseSpoolContainer(Bytes(file));
        // Reached only when nothing was thrown; an exception of another type is not caught here
        // and fails the test too.
        QFAIL("accepted");
    } catch (const ESpoolFormatError& e) {
        QCOMPARE(QString::fromUtf8(e.Reason()), reason);
    }
}

QTEST_APPLESS_MAIN(TestSpoolFormat)
#include "tst_spoolformat.moc"
