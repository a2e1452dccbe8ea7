/*
 * Checks the exact bytes proposed for a byte read in one code page and written for one target. A
 * table of hand-picked cases runs through a single test body, which looks up the page and the
 * target by name, builds a proposer from the two and compares its answer. Sweeps over the code
 * pages then check what a table cannot cover: which bytes get a proposal at all, and which bytes a
 * proposal may hold. The last tests cover a whole string of bytes, the line made from a key and
 * its replacement, and the target names. No state passes from one test to another.
 */
#include "codepage.h"
#include "replacementproposer.h"

#include <QtTest>

// What a byte, read in one of the display code pages, is proposed to become
// for each target: the replacement's exact bytes, or no proposal at all.
class TestProposals : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds this slot by its name, the test's own plus _data, and runs proposal() once for
    // each row it adds, so the two must be renamed together.
    void proposal_data();
    void proposal();
    void everyGlyphGetsUtf8AndHtml();
    void asciiProposalsArePrintableAscii();
    void proposeForKeepsOrderAndNamesTheRest();
    void targetNames();
};

namespace {

// Stands in the expected column for a missing proposal, which a QByteArray cannot express. It must
// stay a text that no row expects as a real replacement.
const char* kNone = "<nessuna>";

} // namespace

void TestProposals::proposal_data()
{
    // Each row must stream its values in this order and with these types. A bare string literal is
    // stored as a QString, which is why the expected bytes are wrapped in QByteArray.
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("expected"); // kNone: no proposal

    // The Italian vowel rule, from the DOS code pages and from the Windows ones.
    QTest::newRow("CP850 à ascii") << "CP850" << 0x85 << "ascii" << QByteArray("a'");
    QTest::newRow("CP850 à 1252") << "CP850" << 0x85 << "1252" << QByteArray("\xE0");
    // à is U+00E0, which UTF-8 writes as the two bytes C3 A0.
    QTest::newRow("CP850 à utf8") << "CP850" << 0x85 << "utf8" << QByteArray("\xC3\xA0");
    QTest::newRow("CP850 à html") << "CP850" << 0x85 << "html" << QByteArray("&agrave;");
    // The C++ escape leaves four characters, \'e0: RTF's hexadecimal form of the Windows-1252
    // byte, not of the CP850 byte 85 that was read.
    QTest::newRow("CP850 à rtf") << "CP850" << 0x85 << "rtf" << QByteArray("\\'e0");
    QTest::newRow("CP437 é ascii") << "CP437" << 0x82 << "ascii" << QByteArray("e'");
    QTest::newRow("CP850 É ascii") << "CP850" << 0x90 << "ascii" << QByteArray("E'");
    QTest::newRow("1252 É ascii") << "Windows-1252" << 0xC9 << "ascii" << QByteArray("E'");
    QTest::newRow("1252 ù ascii") << "Windows-1252" << 0xF9 << "ascii" << QByteArray("u'");
    QTest::newRow("ISO-8859-1 Ì ascii") << "ISO-8859-1" << 0xCC << "ascii" << QByteArray("I'");
    QTest::newRow("ISO-8859-15 ó ascii") << "ISO-8859-15" << 0xF3 << "ascii" << QByteArray("o'");
    // Other accents and letters go to their base letters.
    QTest::newRow("1252 ä ascii, no apostrophe") << "Windows-1252" << 0xE4 << "ascii" << QByteArray("a");
    QTest::newRow("1252 ô ascii") << "Windows-1252" << 0xF4 << "ascii" << QByteArray("o");
    QTest::newRow("CP850 ç ascii") << "CP850" << 0x87 << "ascii" << QByteArray("c");
    QTest::newRow("CP437 ß ascii") << "CP437" << 0xE1 << "ascii" << QByteArray("ss");
    QTest::newRow("ISO-8859-15 Š ascii") << "ISO-8859-15" << 0xA6 << "ascii" << QByteArray("S");
    QTest::newRow("1252 ý ascii (y is no vowel)") << "Windows-1252" << 0xFD << "ascii" << QByteArray("y");
    // Symbols.
    QTest::newRow("1252 € ascii") << "Windows-1252" << 0x80 << "ascii" << QByteArray("EUR");
    QTest::newRow("ISO-8859-15 € ascii") << "ISO-8859-15" << 0xA4 << "ascii" << QByteArray("EUR");
    // The same sign has a different byte in each page: A4 in ISO-8859-15, 80 in Windows-1252.
    // Copying the byte through would give ¤ instead.
    QTest::newRow("ISO-8859-15 € 1252") << "ISO-8859-15" << 0xA4 << "1252" << QByteArray("\x80");
    QTest::newRow("ISO-8859-15 € html") << "ISO-8859-15" << 0xA4 << "html" << QByteArray("&euro;");
    QTest::newRow("ISO-8859-15 € rtf") << "ISO-8859-15" << 0xA4 << "rtf" << QByteArray("\\'80");
    QTest::newRow("ISO-8859-15 € utf8") << "ISO-8859-15" << 0xA4 << "utf8" << QByteArray("\xE2\x82\xAC");
    QTest::newRow("CP850 ° ascii") << "CP850" << 0xF8 << "ascii" << QByteArray("o");
    QTest::newRow("CP850 ° 1252") << "CP850" << 0xF8 << "1252" << QByteArray("\xB0");
    QTest::newRow("1252 « ascii") << "Windows-1252" << 0xAB << "ascii" << QByteArray("<<");
    QTest::newRow("1252 » html") << "Windows-1252" << 0xBB << "html" << QByteArray("&raquo;");
    QTest::newRow("1252 ™ ascii") << "Windows-1252" << 0x99 << "ascii" << QByteArray("(TM)");
    QTest::newRow("1252 soft hyphen html") << "Windows-1252" << 0xAD << "html" << QByteArray("&shy;");
    QTest::newRow("1252 no-break space ascii") << "Windows-1252" << 0xA0 << "ascii" << QByteArray(" ");
    // With no byte of its own in Windows-1252, the sign falls back to a spelling, so a 1252
    // proposal can be longer than one byte.
    QTest::newRow("CP437 ₧ 1252, no such byte") << "CP437" << 0x9E << "1252" << QByteArray("Pts");
    QTest::newRow("CP437 ≡ ascii, by hand") << "CP437" << 0xF0 << "ascii" << QByteArray("=");
    QTest::newRow("CP437 ≡ html") << "CP437" << 0xF0 << "html" << QByteArray("&equiv;");
    // The number is the code point in decimal: ╬ is U+256C, which is 9580.
    QTest::newRow("CP437 ╬ html, by number") << "CP437" << 0xCE << "html" << QByteArray("&#9580;");
    // ≡ is U+2261, 8801 in decimal. The question mark is what an RTF reader without Unicode
    // support shows instead.
    QTest::newRow("CP437 ≡ rtf, by number") << "CP437" << 0xF0 << "rtf" << QByteArray("\\u8801?");
    QTest::newRow("CP437 α 1252, by hand") << "CP437" << 0xE0 << "1252" << QByteArray("a");
    QTest::newRow("CP437 α html") << "CP437" << 0xE0 << "html" << QByteArray("&alpha;");
    // CP437 holds the bullet operator U+2219, which Windows-1252 lacks; 95 is its ordinary bullet
    // U+2022, a lookalike and not the same character.
    QTest::newRow("CP437 ∙ 1252, the bullet") << "CP437" << 0xF9 << "1252" << QByteArray("\x95");
    QTest::newRow("1252 ¤ ascii: no spelling") << "Windows-1252" << 0xA4 << "ascii" << QByteArray(kNone);
    // The target decides: the sign that has no ASCII spelling in the row above still has its own
    // byte here.
    QTest::newRow("1252 ¤ 1252 is itself") << "Windows-1252" << 0xA4 << "1252" << QByteArray("\xA4");
    QTest::newRow("CP437 √ 1252: no spelling") << "CP437" << 0xFB << "1252" << QByteArray(kNone);
    QTest::newRow("CP437 √ utf8") << "CP437" << 0xFB << "utf8" << QByteArray("\xE2\x88\x9A");
    // Box drawing and blocks: the closest of + - | = #.
    QTest::newRow("CP437 ─ ascii") << "CP437" << 0xC4 << "ascii" << QByteArray("-");
    QTest::newRow("CP437 │ ascii") << "CP437" << 0xB3 << "ascii" << QByteArray("|");
    QTest::newRow("CP437 ┼ ascii") << "CP437" << 0xC5 << "ascii" << QByteArray("+");
    QTest::newRow("CP437 ═ ascii") << "CP437" << 0xCD << "ascii" << QByteArray("=");
    QTest::newRow("CP437 ║ 1252") << "CP437" << 0xBA << "1252" << QByteArray("|");
    QTest::newRow("CP437 ╔ ascii") << "CP437" << 0xC9 << "ascii" << QByteArray("+");
    QTest::newRow("CP850 ╬ 1252") << "CP850" << 0xCE << "1252" << QByteArray("+");
    QTest::newRow("CP437 █ ascii") << "CP437" << 0xDB << "ascii" << QByteArray("#");
    QTest::newRow("CP850 ░ 1252") << "CP850" << 0xB0 << "1252" << QByteArray("#");
    QTest::newRow("CP437 ╬ rtf") << "CP437" << 0xCE << "rtf" << QByteArray("\\u9580?");
    QTest::newRow("CP437 ═ utf8") << "CP437" << 0xCD << "utf8" << QByteArray("\xE2\x95\x90");
    // Control bytes and undefined bytes: no proposal, whatever the target.
    for (const char* target : {"1252", "ascii", "utf8", "html", "rtf"}) {
        // The target goes into the row's name, so the five passes of the loop stay distinguishable
        // in a failure report.
        QTest::addRow("escape %s", target) << "CP437" << 0x1B << target << QByteArray(kNone);
        QTest::addRow("DEL %s", target) << "CP850" << 0x7F << target << QByteArray(kNone);
        // 85 is à in CP850 but a control code here, so whether a proposal exists depends on the
        // page and not on the byte alone.
        QTest::addRow("ISO-8859-1 C1 0x85 %s", target) << "ISO-8859-1" << 0x85 << target << QByteArray(kNone);
        QTest::addRow("1252 undefined 0x81 %s", target) << "Windows-1252" << 0x81 << target << QByteArray(kNone);
        // "=" as a key: itself, so the line is "==="... for every target.
        QTest::addRow("= %s", target) << "ISO-8859-15" << int('=') << target << QByteArray("=");
    }
    // Printable ASCII that the markup targets must escape.
    QTest::newRow("& html") << "Windows-1252" << int('&') << "html" << QByteArray("&amp;");
    QTest::newRow("< html") << "CP850" << int('<') << "html" << QByteArray("&lt;");
    QTest::newRow("\\ rtf") << "CP437" << int('\\') << "rtf" << QByteArray("\\\\");
    QTest::newRow("{ rtf") << "CP437" << int('{') << "rtf" << QByteArray("\\{");
    // An ampersand has no special meaning in RTF, so only the html target escapes it.
    QTest::newRow("& rtf as itself") << "CP437" << int('&') << "rtf" << QByteArray("&");
}

void TestProposals::proposal()
{
    QFETCH(QString, codePage);
    QFETCH(int, byte);
    QFETCH(QString, target);
    QFETCH(QByteArray, expected);
    const TCodePage* page = TCodePage::ByName(codePage.toStdString());
    // A failed QVERIFY returns from the test, so an unknown page name is reported here and the
    // null pointer is not dereferenced below.
    QVERIFY(page);
    const auto id = ProposalTargetByName(target.toStdString());
    QVERIFY(id);
    const TReplacementProposer proposer(*page, *id);
    const auto& proposal = proposer.Proposal(static_cast<unsigned char>(byte));
    // The size is passed along so that the whole replacement is compared, even if it held a zero
    // byte.
    const QByteArray got = proposal ? QByteArray(proposal->data(), static_cast<qsizetype>(proposal->size()))
                                    : QByteArray(kNone);
    QCOMPARE(got, expected);
}

void TestProposals::everyGlyphGetsUtf8AndHtml()
{
    for (const TCodePageId id : TCodePage::All()) {
        const TCodePage& page = TCodePage::Get(id);
        const TReplacementProposer utf8(page, TProposalTarget::Utf8);
        const TReplacementProposer html(page, TProposalTarget::Html);
        const TReplacementProposer rtf(page, TProposalTarget::Rtf);
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            // Comparing the two answers checks both directions: a glyph without a proposal fails,
            // and so does a proposal for a byte without a glyph.
            QCOMPARE(utf8.Proposal(byte).has_value(), page.HasGlyph(byte));
            QCOMPARE(html.Proposal(byte).has_value(), page.HasGlyph(byte));
            QCOMPARE(rtf.Proposal(byte).has_value(), page.HasGlyph(byte));
            // Decoding the proposal must give back the page's own character, so a wrong but
            // present replacement fails too. The glyph test comes first because only then is there
            // surely a value to dereference.
            if (page.HasGlyph(byte))
                QCOMPARE(QString::fromUtf8(utf8.Proposal(byte)->c_str()), QString(page.ToChar(byte)));
        }
    }
}

void TestProposals::asciiProposalsArePrintableAscii()
{
    // Whatever the library answers, an ascii proposal is a line's worth of
    // printable ASCII, and a 1252 one holds no control byte.
    for (const TCodePageId id : TCodePage::All()) {
        const TCodePage& page = TCodePage::Get(id);
        const TReplacementProposer ascii(page, TProposalTarget::Ascii);
        const TReplacementProposer cp1252(page, TProposalTarget::Cp1252);
        // Counts the spelled bytes, since the checks below would pass if nothing were proposed.
        // The limit leaves room for bytes without a glyph: ISO-8859-1 has 32 control codes among
        // these 128, leaving 96.
        int withAscii = 0;
        for (int b = 0x80; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            if (const auto& p = ascii.Proposal(byte)) {
                ++withAscii;
                // An empty replacement would slip through the character loop, which would have
                // nothing to check.
                QVERIFY(!p->empty());
                // Works whether char is signed or not: a byte such as E0 is either negative and
                // below 20, or above 7E.
                for (const char c : *p)
                    QVERIFY2(c >= 0x20 && c <= 0x7E, qPrintable(QString::number(b, 16)));
            }
            // Bytes from 80 up are legitimate here, so the check casts to unsigned char; a signed
            // E0 would wrongly fail the lower limit.
            if (const auto& p = cp1252.Proposal(byte))
                for (const char c : *p)
                    QVERIFY(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
        // Most of every upper half has a spelling.
        QVERIFY2(withAscii > 80, page.Name());
    }
}

void TestProposals::proposeForKeepsOrderAndNamesTheRest()
{
    const TReplacementProposer proposer(TCodePage::Get(TCodePageId::Cp850), TProposalTarget::Ascii);
    // The input is à, escape, è, à again and bell. The second à must add no entry, which leaves
    // two entries for five bytes.
    const TProposals proposals = ProposeFor("\x85\x1B\x8A\x85\x07", proposer);
    QCOMPARE(proposals.entries.size(), std::size_t(2));
    QCOMPARE(proposals.entries[0].first, static_cast<unsigned char>(0x85));
    QCOMPARE(proposals.entries[0].second, std::string("a'"));
    QCOMPARE(proposals.entries[1].first, static_cast<unsigned char>(0x8A));
    QCOMPARE(proposals.entries[1].second, std::string("e'"));
    // Escape before bell is the order of the input; sorted by value, 07 would come before 1B.
    QCOMPARE(proposals.without, std::string("\x1B\x07"));
    // The three signs are the key, the separator and the replacement.
    QCOMPARE(TableLine('=', "="), std::string("==="));
    QCOMPARE(TableLine(0x85, "a'"), std::string("\x85=a'"));
}

void TestProposals::targetNames()
{
    for (const TProposalTarget target : AllProposalTargets())
        QCOMPARE(ProposalTargetByName(ProposalTargetName(target)), std::optional(target));
    // Names are matched with their case: "ascii" is a target, "ASCII" is not.
    QCOMPARE(ProposalTargetByName("ASCII"), std::nullopt);
    QCOMPARE(ProposalTargetByName("latin1"), std::nullopt);
}

// Supplies main(), which runs the private slots. The moc file is included after it because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestProposals)
#include "tst_proposals.moc"
