/*
 * Finds which byte values occur in the spools, asks a proposer for their replacements and prints
 * the answers as table lines. All arguments are resolved and all counts checked before the first
 * write to `out`, so an unreadable spool leaves no partial table behind.
 */
#include "suggestcommand.h"

#include "checkcommand.h"
#include "codepage.h"
#include "errors.h"
#include "replacementproposer.h"
#include "surveypool.h"
#include "tableentries.h"

#include <QString>
#include <QStringList>

#include <array>

void WriteSuggestions(const std::vector<std::string>& arguments, const TTableEntries& table,
                      const TCodePage& codePage, TProposalTarget target, bool allBytes, const TOutputSink& out,
                      const TOutputSink& err, const TCoverageCache* cache)
{
    std::vector<std::string> unreadable;
    const std::vector<std::string> spools = SpoolArguments(arguments, unreadable);
    if (!unreadable.empty())
        throw EError(unreadable.front());
    // One flag per byte value, merged over the spools: a byte found in several files is proposed
    // for once.
    std::array<bool, 256> found{};
    for (const TCoverageRef& coverage : SurveyNow(spools, cache)) {
        if (!coverage->Readable())
            throw EError(coverage->error);
        for (int b = 0; b < 256; ++b)
            found[b] = found[b] || coverage->count[b] != 0;
    }
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // With `allBytes` the table is not consulted: 0x1F and 0x7F are taken when found, 0x41 is
        // not, whatever its entry says.
        const bool outside = byte < 0x20 || byte > 0x7E;
        if (found[b] && (allBytes ? outside : table.ToConvert(byte)))
            bytes.push_back(static_cast<char>(byte));
    }
    const TReplacementProposer proposer(codePage, target);
    const TProposals proposals = ProposeFor(bytes, proposer);
    std::string lines;
    for (const auto& [byte, replacement] : proposals.entries)
        lines += TableLine(byte, replacement) + "\r\n";
    out(lines);
    if (proposals.without.empty())
        return;
    QStringList named;
    for (const char c : proposals.without) {
        // char may be signed: without the cast 0xE0 would be shown as -32 instead of 224.
        const auto byte = static_cast<unsigned char>(c);
        // All texts go into one arg call, so a percent sign among them is not taken for a
        // placeholder. Byte 10 ends as "10 (0x0A)".
        named << QStringLiteral("%1 %2 (0x%3)")
                     .arg(QString(codePage.Named(byte)), QString::number(byte),
                          QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
    }
    const QString message = QStringLiteral("Nessuna proposta per %1 %2: %3.\n")
                                .arg(QString::number(named.size()),
                                     named.size() == 1 ? QStringLiteral("carattere") : QStringLiteral("caratteri"),
                                     named.join(QStringLiteral(", ")));
    const QByteArray utf8 = message.toUtf8();
    err(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
