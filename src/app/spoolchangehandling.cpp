/*
 * Decides what follows when the spool on screen no longer matches its file. Reports from the
 * watcher, the page index and outside callers meet in one place, which either has the file read
 * again silently, if it only grew and the pages already seen still hold, or asks the operator. A
 * three-valued state lets one question stand for all the reports of a change, and only Showing
 * brings it back to Shown. Fingerprints of the pages shown are gathered along the way, since the
 * test for an append depends on them.
 */
#include "spoolchangehandling.h"

#include "bytesource.h"
#include "errors.h"
#include "filepaths.h"
#include "folderwatcher.h"
#include "guardedconnect.h"
#include "pagecursor.h"
#include "reloadquestion.h"
#include "spooldocument.h"
#include "spoolgrowth.h"
#include "spoolreaders.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>

namespace {

QString Shown(const std::string& path) { return QDir::toNativeSeparators(QString::fromLocal8Bit(path)); }

} // namespace

TSpoolChangeHandling::TSpoolChangeHandling(QWidget& window, TPageCursor& cursor, QLabel& note, QWidget& gridView,
                                           TWindowCalls calls)
    : QObject(&window), m_cursor(cursor), m_note(note), m_gridView(gridView),
      m_calls(std::move(calls)), m_watcher(new TFolderWatcher(this)), m_notShown(new QLabel(&gridView))
{
    ConnectGuarded(m_watcher, &TFolderWatcher::Changed, this, &TSpoolChangeHandling::Check);
    // The index found the change while it scanned.
    ConnectGuarded(&m_cursor, &TPageCursor::FileChanged, this, [this] { Found(); });
    ConnectGuarded(&m_cursor, &TPageCursor::PageChanged, this, &TSpoolChangeHandling::NotePageShown);
    m_note.setTextFormat(Qt::RichText);
    ConnectGuarded(&m_note, &QLabel::linkActivated, this, &TSpoolChangeHandling::Reread);
    m_notShown->setObjectName(QStringLiteral("LblSpoolNotShown"));
    m_notShown->setAlignment(Qt::AlignCenter);
    m_notShown->setWordWrap(true);
    m_notShown->setAutoFillBackground(true);
    m_notShown->hide();
    // The covering label is a child of the grid view and is sized by hand, so the view's resizes
    // have to be seen here.
    m_gridView.installEventFilter(this);
}

// Defined here because the header only declares TPageFingerprint, and destroying the vector of
// them needs the complete type.
TSpoolChangeHandling::~TSpoolChangeHandling() = default;

void TSpoolChangeHandling::Showing(const std::string& path)
{
    m_path = path;
    // The one place where Asking or NotShown ends: after a reread, reports of changes are dropped
    // until this has run.
    m_state = TState::Shown;
    m_page = 1;
    SetNote(TState::Shown);
    m_notShown->hide();
    m_watcher->SetFile({});
    m_watcher->SetFile(path.empty() ? QString() : QFile::decodeName(path.c_str()));
}

void TSpoolChangeHandling::Check()
{
    if (m_path.empty())
        return;
    // The file under the name is watched anew: after a rename over it, the
    // watch followed the file that was replaced.
    m_watcher->SetFile({});
    m_watcher->SetFile(QFile::decodeName(m_path.c_str()));
    const auto& document = m_cursor.Document();
    // While the question is up or the file is hidden, the watch is still renewed above, but the
    // change is not handled a second time.
    if (m_state != TState::Shown || !document)
        return;
    switch (document->FileState(m_path)) {
    case TFileState::Unchanged:
        // The state of the file can look unchanged although the scan met a change while reading;
        // the scan's finding counts too.
        if (document->Progress().changed)
            Changed(0);
        return;
    case TFileState::Gone: return; // the folder's note says so; the page read stays
    case TFileState::Grown:
    case TFileState::Changed:
    case TFileState::Replaced: Changed(0); return;
    }
}

void TSpoolChangeHandling::Renamed(const std::string& path)
{
    if (m_path.empty() || path.empty())
        return;
    m_path = path;
    // The document is told only while it is on screen; the new path is taken over in every state,
    // so a later reread uses it.
    if (m_state == TState::Shown && m_cursor.Document())
        m_cursor.Document()->Renamed();
    m_watcher->SetFile({});
    m_watcher->SetFile(QFile::decodeName(m_path.c_str()));
}

void TSpoolChangeHandling::Found(int page)
{
    if (!m_path.empty() && m_state == TState::Shown)
        Changed(page);
}

void TSpoolChangeHandling::Changed(int page)
{
    // A page turn to 7 that met the change returns to 7; a report with 0 while page 3 is shown
    // returns to 3; with no page shown it is page 1.
    const int returnTo = page > 0 ? page : m_cursor.PageShown() ? m_cursor.PageIndex() : 1;
    const auto document = m_cursor.Document();
    if (document && document->FileState(m_path) == TFileState::Grown) {
        std::shared_ptr<TSpoolDocument> now;
        try {
            // The same page rule as the open document, so that both readings are split into pages
            // alike and can be compared.
            now = ReadSpool(m_path, document->PageRule());
        } catch (const EError&) {
            // Read as it is now, it is no spool: a change like any other.
        }
        // Without fingerprints of this very document there is nothing to prove that the old text
        // is intact, so the growth is treated as any other change and asked about.
        const bool printed = m_printsOf.lock() == document && !m_shownPages.empty();
        if (now && printed && OnlyAppended(*document, *now, m_shownPages)) {
            now.reset(); // the file is read again by the window
            m_calls.reread(returnTo);
            return;
        }
    }
    Ask(returnTo);
}

void TSpoolChangeHandling::Ask(int page)
{
    // Set before the question opens: reports that arrive while the box is up find a state other
    // than Shown and are dropped.
    m_state = TState::Asking;
    m_page = page;
    SetNote(TState::Asking);
    // Path and document are copies, because Showing may replace the members while the question is
    // open; the check after the answer compares against them.
    const std::string path = m_path;
    const auto document = m_cursor.Document();
    const QString text = QStringLiteral("Il file \"%1\" è cambiato da quando è stato aperto: la pagina non "
                                        "corrisponde più a quella letta.\nRileggerlo ora?")
                             .arg(QString::fromLocal8Bit(path));
    const bool again = AskReload(text);
    // Another file chosen while the question was up has its own state.
    if (m_state != TState::Asking || m_path != path || m_cursor.Document() != document)
        return;
    if (again) {
        m_calls.reread(m_page);
        return;
    }
    m_state = TState::NotShown;
    // m_path and m_page stay as they are, so that F5 or the note can still read the file again on
    // the page the operator was on.
    m_calls.showNothing();
    SetNote(TState::NotShown);
    m_notShown->setText(QStringLiteral("Il file \"%1\" è cambiato da quando è stato aperto e non è mostrato.\n"
                                       "Premere F5, o fare clic sulla nota in alto, per rileggerlo.")
                            .arg(Shown(NameOf(path))));
    PlaceNotShown();
    m_notShown->show();
    m_notShown->raise();
}

void TSpoolChangeHandling::Reread()
{
    // A hidden file is already known to have changed and is read again at once. A shown one goes
    // through Check, which leaves an unchanged file alone. With the question open, the answer
    // decides.
    switch (m_state) {
    case TState::NotShown: m_calls.reread(m_page); return;
    case TState::Shown: Check(); return;
    case TState::Asking: return;
    }
}

void TSpoolChangeHandling::NotePageShown()
{
    const auto& document = m_cursor.Document();
    if (!document || !m_cursor.PageShown())
        return;
    // The weak pointer does not keep an old document alive. Once the cursor has another document,
    // the prints of the former one are dropped, as their offsets mean nothing in it.
    if (m_printsOf.lock() != document) {
        m_printsOf = document;
        m_shownPages.clear();
    }
    try {
        const TSpoolDocument::TPageLookup lookup = document->FindPage(static_cast<std::uint64_t>(m_cursor.PageIndex()));
        if (lookup.outcome != TSpoolDocument::TLookup::Found)
            return;
        const TPageFingerprint print = FingerprintOf(*document, lookup.page);
        // Pages are told apart by their offset; coming back to a page keeps the print taken first
        // and its place in the order.
        for (const TPageFingerprint& kept : m_shownPages) {
            if (kept.offset == print.offset)
                return;
        }
        // The most recent pages are enough to tell: a few hundred at most.
        constexpr std::size_t kPagesKept = 256;
        // With 256 prints kept, the next new page pushes out the one noted earliest, so the list
        // stays at 256.
        if (m_shownPages.size() == kPagesKept)
            m_shownPages.erase(m_shownPages.begin());
        m_shownPages.push_back(print);
    } catch (const ESpoolChanged&) {
        // The page is no longer there: whoever reads it finds out.
    }
}

void TSpoolChangeHandling::SetNote(TState state)
{
    switch (state) {
    case TState::Shown:
        m_note.clear();
        m_note.setToolTip({});
        return;
    case TState::Asking:
        // The link is what makes the label raise linkActivated; its target is not looked at.
        m_note.setText(QStringLiteral("<a href=\"rileggi\">Il file è cambiato</a>"));
        break;
    case TState::NotShown:
        m_note.setText(QStringLiteral("<a href=\"rileggi\">Il file è cambiato e non è mostrato: rileggerlo (F5)</a>"));
        break;
    }
    m_note.setToolTip(QStringLiteral("Il file \"%1\" è cambiato da quando è stato aperto. Clic o F5 per rileggerlo.")
                          .arg(Shown(m_path)));
}

void TSpoolChangeHandling::PlaceNotShown() { m_notShown->setGeometry(m_gridView.rect()); }

bool TSpoolChangeHandling::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_gridView && event->type() == QEvent::Resize)
        PlaceNotShown();
    // The resize is only observed: the event goes on to the view.
    return QObject::eventFilter(watched, event);
}
