// The display code pages: a few bytes each against the published tables,
// the symbols shown for bytes without a glyph, every character back to its
// byte, case folding, and the names a choice and the command line use.

#include "codepage.h"

#include <QtTest>

// Lets a test column hold a TCodePageId, for addColumn() and QFETCH.
Q_DECLARE_METATYPE(TCodePageId)

class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    void bytesShowAs_data();
    void bytesShowAs();
    void everyCharacterBackToItsByte();
    void caseFolding_data();
    void caseFolding();
    void names();
};

void TestCodePage::bytesShowAs_data()
{
    QTest::addColumn<TCodePageId>("page");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("glyph");

    using P = TCodePageId;
    // Control bytes below 0x20 show the picture at 0x2400 plus the byte, here 0x2400 + 0x1B.
    // Delete does not follow that sum: 0x7F shows U+2421.
    const QString controlPicture(QChar(0x241B)); // ESC
    // Shared by the bytes that are undefined or are C1 controls in their code page, so a symbol
    // alone does not tell which byte it came from.
    const QString substitute(QChar(0x2426));
    QTest::newRow("1252 0xC9") << P::Windows1252 << 0xC9 << QStringLiteral("É") << true;
    QTest::newRow("437 0xC9") << P::Cp437 << 0xC9 << QStringLiteral("╔") << true;
    QTest::newRow("850 0xC9") << P::Cp850 << 0xC9 << QStringLiteral("╔") << true;
    QTest::newRow("8859-1 0xC9") << P::Iso8859_1 << 0xC9 << QStringLiteral("É") << true;
    QTest::newRow("1252 0x80 euro") << P::Windows1252 << 0x80 << QStringLiteral("€") << true;
    QTest::newRow("8859-15 0xA4 euro") << P::Iso8859_15 << 0xA4 << QStringLiteral("€") << true;
    QTest::newRow("8859-1 0xA4 currency") << P::Iso8859_1 << 0xA4 << QStringLiteral("¤") << true;
    QTest::newRow("8859-15 0xBD oe") << P::Iso8859_15 << 0xBD << QStringLiteral("œ") << true;
    QTest::newRow("437 0x82") << P::Cp437 << 0x82 << QStringLiteral("é") << true;
    QTest::newRow("437 0xE1") << P::Cp437 << 0xE1 << QStringLiteral("ß") << true;
    QTest::newRow("850 0x9B") << P::Cp850 << 0x9B << QStringLiteral("ø") << true;
    QTest::newRow("850 0xD5 dotless i") << P::Cp850 << 0xD5 << QStringLiteral("ı") << true;
    QTest::newRow("escape, any code page") << P::Cp437 << 0x1B << controlPicture << false;
    QTest::newRow("1252 undefined 0x81") << P::Windows1252 << 0x81 << substitute << false;
    QTest::newRow("8859-1 C1 control 0x85") << P::Iso8859_1 << 0x85 << substitute << false;
    // The soft hyphen is at another byte in each page, 0xAD in 1252 and 0xF0 in 850. It counts as
    // a glyph, although its symbol is that of the ordinary hyphen 0x2D.
    QTest::newRow("1252 soft hyphen as a hyphen") << P::Windows1252 << 0xAD << QStringLiteral("-") << true;
    QTest::newRow("850 soft hyphen as a hyphen") << P::Cp850 << 0xF0 << QStringLiteral("-") << true;
    QTest::newRow("437 0x7F is delete") << P::Cp437 << 0x7F << QString(QChar(0x2421)) << false;
}

void TestCodePage::bytesShowAs()
{
    QFETCH(TCodePageId, page);
    QFETCH(int, byte);
    QFETCH(QString, shown);
    QFETCH(bool, glyph);
    const TCodePage& codePage = TCodePage::Get(page);
    const auto b = static_cast<unsigned char>(byte);
    QCOMPARE(QString(codePage.Symbol(b)), shown);
    QCOMPARE(codePage.HasGlyph(b), glyph);
}

// Uses ToChar(), not Symbol(): several bytes may share a symbol, while each byte from 1 to 255
// needs a character of its own to come back from.
void TestCodePage::everyCharacterBackToItsByte()
{
    for (const TCodePageId id : TCodePage::All()) {
        const TCodePage& page = TCodePage::Get(id);
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const auto back = page.FromChar(page.ToChar(byte));
            // FromChar() gives an optional, tested before it is read. The message names page and
            // byte, which the loops would otherwise hide.
            QVERIFY2(back && *back == byte, qPrintable(QStringLiteral("%1 byte %2").arg(page.Name()).arg(b)));
        }
        std::string all;
        for (int b = 1; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        // The same bytes as one string: a single character that failed to convert would make the
        // whole result empty.
        QCOMPARE(page.FromString(page.ToString(all)), std::optional<std::string>(all));
    }
    QCOMPARE(TCodePage::Get(TCodePageId::Cp437).FromChar(QChar(0x20AC)), std::nullopt); // no euro in 437
    // "a" has a byte in Windows-1252, but the box character has none, so the string is refused
    // whole rather than converted in part.
    QCOMPARE(TCodePage::Windows1252().FromString(QStringLiteral("a╔")), std::nullopt);
}

// No fixed distance links the two cases: É to é is +0x20 in 1252, Š to š is +0x10, Œ to œ in
// 8859-15 is +1, and É to é in 437 goes down from 0x90 to 0x82. The same byte may also fold in one
// page and stay in another, as 0xC9 does in 1252 and 437.
void TestCodePage::caseFolding_data()
{
    QTest::addColumn<TCodePageId>("page");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("folded");
    using P = TCodePageId;
    QTest::newRow("ASCII") << P::Windows1252 << int('A') << int('a');
    QTest::newRow("lower case stays") << P::Windows1252 << int('a') << int('a');
    QTest::newRow("1252 É") << P::Windows1252 << 0xC9 << 0xE9;
    QTest::newRow("1252 Š") << P::Windows1252 << 0x8A << 0x9A;
    QTest::newRow("437 É to é") << P::Cp437 << 0x90 << 0x82;
    QTest::newRow("437 box drawing stays") << P::Cp437 << 0xC9 << 0xC9;
    QTest::newRow("8859-15 Œ") << P::Iso8859_15 << 0xBC << 0xBD;
    QTest::newRow("8859-1 ÿ, lower case already") << P::Iso8859_1 << 0xFF << 0xFF;
    QTest::newRow("controls stay") << P::Windows1252 << 0x1B << 0x1B;
}

void TestCodePage::caseFolding()
{
    QFETCH(TCodePageId, page);
    QFETCH(int, byte);
    QFETCH(int, folded);
    // Compared as int, the type of the column.
    QCOMPARE(int(TCodePage::Get(page).Fold(static_cast<unsigned char>(byte))), folded);
}

void TestCodePage::names()
{
    // Compares addresses: ByName() and Get() must give the same object for a page, not an equal
    // copy.
    for (const TCodePageId id : TCodePage::All())
        QCOMPARE(TCodePage::ByName(TCodePage::Get(id).Name()), &TCodePage::Get(id));
    // Case is ignored, but the name must be complete: "CP43" finds nothing.
    QCOMPARE(TCodePage::ByName("cp437"), &TCodePage::Get(TCodePageId::Cp437));
    QCOMPARE(TCodePage::ByName("iso-8859-15"), &TCodePage::Get(TCodePageId::Iso8859_15));
    QCOMPARE(TCodePage::ByName("CP43"), nullptr);
    // An empty name gives null, not a default page; the choice of a fallback is left to the
    // caller.
    QCOMPARE(TCodePage::ByName(""), nullptr);
    QCOMPARE(TCodePage::All().front(), TCodePageId::Windows1252);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
