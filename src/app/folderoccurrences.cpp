#include "folderoccurrences.h"

#include "filelistbox.h"
#include "filepaths.h"
#include "findcommands.h"
#include "foldercoverage.h"
#include "guardedconnect.h"
#include "spoolfinder.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <limits>

TFolderOccurrences::TFolderOccurrences(QObject* parent, TFolderCoverage& coverage, TFindCommands& find,
                                       TFileListBox& list, TWindowCalls calls)
    : QObject(parent), m_coverage(coverage), m_find(find), m_list(list), m_calls(std::move(calls))
{
    ConnectGuarded(&m_find, &TFindCommands::SpoolEndReached, this, &TFolderOccurrences::EndReached);
    ConnectGuarded(&m_find.Finder(), &TSpoolFinder::Found, this, [this] { m_misses = 0; });
}

std::string TFolderOccurrences::ShownName() const
{
    const std::string shown = m_calls.shownPath();
    return !shown.empty() && FolderOf(shown) == m_list.FolderPath() ? NameOf(shown) : std::string();
}

void TFolderOccurrences::GoToFirst(unsigned char byte)
{
    const std::vector<std::string> holding = m_coverage.SpoolsHolding(byte);
    if (holding.empty())
        return;
    m_misses = 0;
    // The spool of the row's first occurrence: the first that holds the
    // byte outside control sequences, where one does.
    const auto outside = std::find_if(holding.begin(), holding.end(), [&](const std::string& name) {
        const TCoverageRef coverage = m_coverage.CoverageOf(name);
        return coverage && coverage->HoldsOutside(byte);
    });
    SearchIn(outside != holding.end() ? *outside : holding.front(), byte, TSearchDirection::Forward, {});
}

void TFolderOccurrences::SearchIn(const std::string& name, unsigned char byte, TSearchDirection direction,
                                  const QString& note)
{
    if (name != ShownName())
        m_calls.open(JoinPath(m_list.FolderPath(), name));
    // A spool that could not be opened is not shown: the error box said why.
    if (ShownName() != name)
        return;
    const bool forward = direction == TSearchDirection::Forward;
    const TTextPos from = forward ? TTextPos{0, 0} : TTextPos{std::numeric_limits<std::uint64_t>::max(), 0};
    m_find.StartSearchAcrossSpools(byte, direction, from, note);
}

void TFolderOccurrences::EndReached(TSearchDirection direction)
{
    const unsigned char byte = m_find.AcrossSpoolsByte();
    // The spool shown, searched from where the search was, and then each
    // spool that holds the byte, from its start: none of them met it.
    if (++m_misses > static_cast<int>(m_coverage.SpoolsHolding(byte).size())) {
        m_misses = 0;
        m_find.Report(QStringLiteral("Non trovato"));
        return;
    }
    const std::vector<std::string> order = m_list.NamePaths();
    const std::string shown = ShownName();
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), shown);
    // From the spool shown; from either end when it is not one of the list's.
    const std::ptrdiff_t start =
        at == order.end() ? (direction == TSearchDirection::Forward ? -1 : n) : at - order.begin();
    const int step = direction == TSearchDirection::Forward ? 1 : -1;
    for (std::ptrdiff_t k = 1; k <= n; ++k) {
        const std::ptrdiff_t i = ((start + step * k) % n + n) % n;
        const std::string& name = order[static_cast<std::size_t>(i)];
        const TCoverageRef coverage = m_coverage.CoverageOf(name);
        if (!coverage || !coverage->Holds(byte))
            continue;
        // Past the list's last spool (or its first), round to the other end.
        const bool round = direction == TSearchDirection::Forward ? i <= start : i >= start;
        const QString spool = QFile::decodeName(QByteArray::fromStdString(name));
        const bool forward = direction == TSearchDirection::Forward;
        SearchIn(name, byte, direction,
                 name == shown ? (forward ? QStringLiteral("Ricominciata dall'inizio")
                                          : QStringLiteral("Ricominciata dalla fine"))
                 : round ? (direction == TSearchDirection::Forward
                              ? QStringLiteral("Ricominciata dal primo spool: %1").arg(spool)
                              : QStringLiteral("Ricominciata dall'ultimo spool: %1").arg(spool))
                       : QStringLiteral("Continua in %1").arg(spool));
        return;
    }
    m_find.Report(QStringLiteral("Non trovato"));
}
