/*
 * Keeps one entry per listed spool, holding its coverage or null while unknown, and derives the
 * list's marks and the panel's folder figures from those entries. FolderRead brings the entries in
 * line with the list; StartSurvey hands the whole list to the survey, and Recount queues single
 * spools. Results come back through Counted, which stores them, updates the mark and schedules
 * Gather to rebuild the figures. m_startPending says that a whole count is due but not begun:
 * while it is set, Progressed does not announce completion and Complete is false.
 */
#include "foldercoverage.h"

#include "bytesource.h"
#include "characterspanel.h"
#include "filelistbox.h"
#include "filepaths.h"
#include "foldercharactersmodel.h"
#include "errorbox.h"
#include "guardedconnect.h"
#include "spoolsurvey.h"

#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QLocale>


namespace {

using TBadge = TFileListBox::TBadge;
using TTone = TFileListBox::TBadgeTone;

// The order of the tests matters: null must be caught before anything is read through it, and a
// failed read before the count, so that its mark shows the error and not a number.
TBadge BadgeOf(const TCoverageRef& coverage, const TTableEntries& table)
{
    if (!coverage)
        return {QStringLiteral("…"), QStringLiteral("Analisi in corso…"), TTone::Quiet};
    if (!coverage->Readable())
        return {QStringLiteral("?"),
                QStringLiteral("Impossibile leggere lo spool: ") + QString::fromStdString(coverage->error),
                TTone::Problem};
    const int n = ToConvertCount(*coverage, table);
    if (n == 0)
        return {QStringLiteral("✓"), QStringLiteral("Nessun carattere da convertire"), TTone::Good};
    return {QString::number(n),
            n == 1 ? QStringLiteral("1 carattere da convertire") : QStringLiteral("%1 caratteri da convertire").arg(n),
            TTone::Attention};
}

} // namespace

// The survey is created as a child of this object, which deletes it. Only the timers' intervals
// are set here: m_check starts in FollowListFolder, the other two when there is work for them.
TFolderCoverage::TFolderCoverage(QObject* parent, TFileListBox& list, TCharactersPanel& panel, QLabel& progress,
                                 std::shared_ptr<const TCoverageCache> cache)
    : QObject(parent),
      m_list(list),
      m_listView(list.viewport()),
      m_panel(panel),
      m_progress(progress),
      m_survey(new TSpoolSurvey(std::move(cache), this))
{
    m_survey->setObjectName(QStringLiteral("SpoolSurvey"));
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGatherMs);
    ConnectGuarded(&m_gather, &QTimer::timeout, this, &TFolderCoverage::Gather);
    m_startLate.setSingleShot(true);
    m_startLate.setInterval(kStartLateMs);
    ConnectGuarded(&m_startLate, &QTimer::timeout, this, &TFolderCoverage::StartSurvey);
    m_listView->installEventFilter(this);
    m_check.setInterval(kCheckMs);
    ConnectGuarded(&m_check, &QTimer::timeout, this, &TFolderCoverage::CheckSpools);
    ConnectGuarded(&m_list, &TFileListBox::FolderRead, this, &TFolderCoverage::FolderRead);
    ConnectGuarded(m_survey, &TSpoolSurvey::Counted, this, &TFolderCoverage::Counted);
    ConnectGuarded(m_survey, &TSpoolSurvey::Progressed, this, &TFolderCoverage::Progressed);
    m_progress.hide();
}

// m_following must be set first, since FolderRead returns at once without it.
void TFolderCoverage::FollowListFolder()
{
    m_following = true;
    FolderRead();
    m_check.start();
}

// The filter sees the paint before the viewport does, so the start is queued for the event loop.
// Several paints may queue several starts; the first clears m_startPending and the rest do
// nothing. The event is passed on, so the list still paints.
bool TFolderCoverage::eventFilter(QObject* watched, QEvent* event)
{
    // Behind the paint, once it is over.
    if (m_startPending && watched == m_listView && event->type() == QEvent::Paint)
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { StartSurvey(); }); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// Reached from the paint, from the late timer or from ReadingChanged, whichever comes first; the
// flag lets one of them through.
void TFolderCoverage::StartSurvey()
{
    if (!m_startPending)
        return;
    m_startPending = false;
    m_startLate.stop();
    m_survey->SetReading(m_reading ? m_reading() : TCoverageReading{});
    // Reads the survey's reading, so it has to follow SetReading.
    ShowSequencesColumn();
    std::vector<std::string> paths;
    paths.reserve(m_order.size());
    for (const std::string& name : m_order)
        paths.push_back(PathOf(name));
    // The paths go in the list's order; m_shown tells the survey which spool is on screen.
    m_survey->Start(paths, m_shown);
}

void TFolderCoverage::CheckSpools()
{
    bool changed = false;
    for (auto& [name, entry] : m_entries) {
        // An entry without coverage is still waiting to be counted, so there is nothing to
        // compare.
        if (!entry.coverage || IdentityOfPath(PathOf(name)) == entry.coverage->identity)
            continue;
        entry.coverage.reset();
        m_survey->Recount(PathOf(name));
        ShowBadge(name, entry);
        changed = true;
    }
    // A gather already due is left alone: restarting the timer at each change would keep putting
    // it off while changes arrive faster than its interval.
    if (changed && !m_gather.isActive())
        m_gather.start();
}

TFolderCoverage::~TFolderCoverage() = default;

std::string TFolderCoverage::PathOf(const std::string& name) const { return JoinPath(m_folder, name); }

// Takes one of three ways: another folder drops everything and schedules a count; the same folder
// with a count still to start only renews the names; otherwise known coverage is carried over and
// just the new or changed spools are queued.
void TFolderCoverage::FolderRead()
{
    // Before the window points the list at its folder, the list shows the
    // current folder, which is not counted.
    if (!m_following)
        return;
    const std::vector<std::string> names = m_list.NamePaths();
    if (m_list.FolderPath() != m_folder) {
        // Another folder: everything starts over.
        m_folder = m_list.FolderPath();
        m_entries.clear();
        m_list.ClearBadges();
        m_order = names;
        // Indexing creates the entry with null coverage, so each mark starts as "…".
        for (const std::string& name : names)
            ShowBadge(name, m_entries[name]);
        m_survey->Cancel();
        Progressed(0, static_cast<int>(names.size()));
        m_startPending = true;
        m_startLate.start();
        // No spool has coverage yet, so this hands the panel an empty inventory and the former
        // folder's figures go at once.
        Gather();
        return;
    }
    if (m_startPending) {
        // The count to come takes the names as they are then.
        std::unordered_map<std::string, TEntry> entries;
        for (const std::string& name : names) {
            // No Recount here: StartSurvey will queue every name in m_order.
            entries.emplace(name, TEntry{});
            ShowBadge(name, entries[name]);
        }
        for (const auto& [name, entry] : m_entries)
            if (!entries.count(name))
                m_list.RemoveBadge(name);
        m_entries = std::move(entries);
        m_order = names;
        Progressed(0, static_cast<int>(names.size()));
        return;
    }
    std::unordered_map<std::string, TEntry> entries;
    entries.reserve(names.size());
    // A spool gone or a new order is a change even with nothing to count, because the totals and
    // the first occurrences depend on both.
    bool changed = names != m_order;
    for (const std::string& name : names) {
        const auto known = m_entries.find(name);
        // Copied, not moved: m_entries must stay whole until the loop below has found the names
        // that are gone.
        TEntry entry = known == m_entries.end() ? TEntry{} : known->second;
        const bool added = known == m_entries.end();
        // A spool written, replaced or truncated since it was counted is
        // counted again; what was counted of it is of no file now.
        const bool stale = entry.coverage && IdentityOfPath(PathOf(name)) != entry.coverage->identity;
        if (stale)
            entry.coverage.reset();
        // A spool known but still waiting is neither added nor stale, so it is not queued a second
        // time.
        if (added || stale) {
            m_survey->Recount(PathOf(name));
            ShowBadge(name, entry);
            changed = true;
        }
        entries.emplace(name, std::move(entry));
    }
    for (const auto& [name, entry] : m_entries)
        if (!entries.count(name))
            m_list.RemoveBadge(name);
    m_entries = std::move(entries);
    m_order = names;
    if (changed && !m_gather.isActive())
        m_gather.start();
}

// Results may arrive after the list has moved on, so the folder and the name are checked before
// anything is stored.
void TFolderCoverage::Counted(const QByteArray& path, const TCoverageRef& coverage)
{
    const std::string bytes = path.toStdString();
    if (FolderOf(bytes) != m_folder)
        return;
    const std::string name = NameOf(bytes);
    const auto at = m_entries.find(name);
    if (at == m_entries.end())
        return; // gone meanwhile
    // A file that changed while it was counted: what was counted is of no file.
    if (coverage && IdentityOfPath(bytes) != coverage->identity && coverage->Readable()) {
        at->second.coverage.reset();
        ShowBadge(name, at->second);
        m_survey->Recount(bytes);
        if (!m_gather.isActive())
            m_gather.start();
        return;
    }
    at->second.coverage = coverage;
    ShowBadge(name, at->second);
    if (!m_gather.isActive())
        m_gather.start();
}

// Called on the survey's signal and also directly, with 0 done, when a count is about to start.
void TFolderCoverage::Progressed(int done, int total)
{
    const bool running = done < total;
    if (running) {
        const QString folder = QFile::decodeName(QByteArray::fromStdString(NameOf(m_folder)));
        // Groups digits the Italian way: 12345 shows as 12.345.
        const QLocale italian(QLocale::Italian);
        m_progress.setText(
            QStringLiteral("Analisi di %1: %2 di %3").arg(folder, italian.toString(done), italian.toString(total)));
    }
    m_progress.setVisible(running);
    m_panel.SetFolderCounting(done, total);
    if (!running && !m_startPending) {
        // The last figures are gathered now, not when the timer fires, so whoever hears Completed
        // finds the panel up to date.
        m_gather.stop();
        Gather();
        emit Completed();
    }
}

void TFolderCoverage::SetTable(const TTableEntries& table)
{
    if (table == m_table)
        return;
    // Stored before the loop, since ShowBadge reads the verdicts from m_table.
    m_table = table;
    // The verdicts only: every count stays as it was.
    for (const auto& [name, entry] : m_entries)
        ShowBadge(name, entry);
    m_panel.FolderModel().SetTable(m_table);
}

void TFolderCoverage::SetReadingSource(std::function<TCoverageReading()> reading) { m_reading = std::move(reading); }

// The reading the survey was last given, which may lag behind the source until a count starts.
TCoverageReading TFolderCoverage::Reading() const { return m_survey->Reading(); }

// Before the list is followed, only the reading and the column change, as there are no entries to
// count again.
void TFolderCoverage::ReadingChanged()
{
    const TCoverageReading reading = m_reading ? m_reading() : TCoverageReading{};
    // A count still to start takes the reading then.
    if (m_startPending || reading == m_survey->Reading())
        return;
    m_survey->SetReading(reading);
    ShowSequencesColumn();
    if (!m_following)
        return;
    // What was counted under the other reading is of no use now.
    m_survey->Cancel();
    for (auto& [name, entry] : m_entries) {
        entry.coverage.reset();
        ShowBadge(name, entry);
    }
    // StartSurvey does nothing without this flag. It is also set ahead of Progressed, which for an
    // empty list gets 0 of 0 and would otherwise announce completion before the count starts.
    m_startPending = true;
    Progressed(0, static_cast<int>(m_order.size()));
    Gather();
    StartSurvey();
}

void TFolderCoverage::ShowSequencesColumn()
{
    m_panel.GrdCartella->setColumnHidden(TFolderCharactersModel::ColInSequences,
                                         m_survey->Reading().sequences == TSequenceSet::None);
}

// The path is remembered even when it lies in another folder, for the next StartSurvey to pass on.
void TFolderCoverage::Showing(const std::string& path)
{
    m_shown = path;
    if (!path.empty() && FolderOf(path) == m_folder)
        m_survey->Prefer(path);
}

void TFolderCoverage::ShowBadge(const std::string& name, const TEntry& entry)
{
    m_list.SetBadge(name, BadgeOf(entry.coverage, m_table));
}

// Rebuilds the figures from nothing each time, so a spool recounted or dropped needs no
// subtraction. It walks m_order because the map has no order of its own and the first occurrence
// depends on the list's.
void TFolderCoverage::Gather()
{
    TFolderInventory inventory;
    for (const std::string& name : m_order) {
        const auto at = m_entries.find(name);
        if (at == m_entries.end() || !at->second.coverage || !at->second.coverage->Readable())
            continue;
        const TSpoolCoverage& coverage = *at->second.coverage;
        for (int b = 0; b < 256; ++b) {
            const std::uint64_t count = coverage.count[b];
            if (!count)
                continue;
            TFolderByte& figures = inventory[b];
            figures.total += count;
            figures.inSequences += coverage.inSequences[static_cast<std::size_t>(b)];
            ++figures.spools;
            // The first occurrence outside control sequences, where there
            // is one in any spool (as --check reports it).
            const bool outside = coverage.HoldsOutside(static_cast<unsigned char>(b));
            // Say A holds the byte only inside sequences, B and C outside them. A is taken as the
            // first seen, B replaces it for being outside, and C changes nothing because
            // firstOutside is already set. Had none been outside, A would stay.
            if (figures.firstSpool.empty() || (outside && !figures.firstOutside)) {
                figures.firstSpool = name;
                figures.firstPage = coverage.first[b].page;
                figures.firstOutside = outside;
            }
        }
    }
    m_panel.FolderModel().SetInventory(inventory);
}

// Null stands both for a spool not yet counted and for a name not in the list.
TCoverageRef TFolderCoverage::CoverageOf(const std::string& name) const
{
    const auto at = m_entries.find(name);
    return at == m_entries.end() ? nullptr : at->second.coverage;
}

// Spools still waiting are left out, so the answer can grow while the count runs.
std::vector<std::string> TFolderCoverage::SpoolsHolding(unsigned char byte) const
{
    std::vector<std::string> names;
    for (const std::string& name : m_order) {
        const TCoverageRef coverage = CoverageOf(name);
        if (coverage && coverage->Holds(byte))
            names.push_back(name);
    }
    return names;
}

// Both tests are needed: between the reading of a folder and the start of its count the survey may
// be idle with nothing known.
bool TFolderCoverage::Complete() const { return !m_startPending && !m_survey->Running(); }
