#include "frmtabconversion.h"

#include "appfolder.h"
#include "byteinventory.h"
#include "characterspanel.h"
#include "bytesource.h"
#include "characterspanel.h"
#include "controlsequences.h"
#include "conversiontable.h"
#include "coveragecache.h"
#include "elidedlabel.h"
#include "errors.h"
#include "filedrop.h"
#include "filelistbox.h"
#include "filepaths.h"
#include "findcommands.h"
#include "foldercoverage.h"
#include "folderoccurrences.h"
#include "guardedconnect.h"
#include "lockedfile.h"
#include "pagebreakchoice.h"
#include "pagebreakoffer.h"
#include "pagecursor.h"
#include "pagenavigator.h"
#include "progresssteps.h"
#include "spoolchangehandling.h"
#include "spooldocument.h"
#include "spoolfolderfollower.h"
#include "spoolgrid.h"
#include "spoolreaders.h"
#include "sequencecells.h"
#include "sequencechoice.h"
#include "sequencelist.h"
#include "stringlist.h"
#include "tablecoverage.h"
#include "tablewatcher.h"
#include "valuelisteditor.h"
#include "waitcursor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

#include <cerrno>
#include <chrono>
#include <thread>
#include <climits>

#include <sys/stat.h>

namespace {

// Whatever ends a reader, the file is no longer held: another copy of
// spooltab may open it once the reader has returned. The document keeps it
// open, so a file replaced by a rename goes on showing what was read.
class TUnlockOnExit {
public:
    explicit TUnlockOnExit(TSpoolDocument& document) : m_document(document) {}
    ~TUnlockOnExit() { m_document.Unlock(); }
    TUnlockOnExit(const TUnlockOnExit&) = delete;
    TUnlockOnExit& operator=(const TUnlockOnExit&) = delete;

private:
    TSpoolDocument& m_document;
};

// A ".spool" is opened unshared; the folder's count opens each one for the
// moment its header is read, and so may another copy of spooltab: such a
// file is tried again for that long before it counts as in use.
std::unique_ptr<TLockedFile> OpenSpoolFileHeld(const std::string& path)
{
    constexpr int kAttempts = 50;
    constexpr auto kPause = std::chrono::milliseconds(2);
    for (int attempt = 1;; ++attempt) {
        try {
            return OpenSpoolFile(path);
        } catch (const EFOpenError& e) {
            if (e.OsError() != EWOULDBLOCK || attempt == kAttempts)
                throw;
        }
        std::this_thread::sleep_for(kPause);
    }
}

} // namespace

TFrmTabConversion::TFrmTabConversion(QWidget* parent) : QWidget(parent)
{
    BuildControls();
    m_progress = std::make_unique<TProgressSteps>(*ProgressBar1);
    ConnectHandlers();
    Guarded([this] { FormCreate(); });
}

TFrmTabConversion::~TFrmTabConversion() = default;

void TFrmTabConversion::ConnectHandlers()
{
    m_cursor = new TPageCursor(this);
    m_sequenceCells = new TSequenceCells(*SGSpool, *m_cursor, this);
    m_cursor->setObjectName(QStringLiteral("PageCursor"));
    new TPageNavigator(*this, *m_cursor, *BtnPageSpoolBack, *BtnPageSpoolForward, *LblPage);
    new TPageBreakOffer(*this, *m_cursor, *LblPage, *CbSaltoPagina);
    m_find = new TFindCommands(*this, *SGSpool, *m_cursor, *FindBar);
    m_follower = new TSpoolFolderFollower(*this, *SpoolList, *LblFileGone);
    m_coverage = new TTableCoverage(
        *this, {*SGSpool, *PnlCaratteri, *ChkEvidenzia, *ChkAnteprima, *MemAnteprima, *CbCodePage, *FindBar, *vlsSpool},
        *m_cursor, *m_find);
    ConnectGuarded(m_sequenceCells, &TSequenceCells::FoundLater, m_coverage, &TTableCoverage::SequencesFound);
    ConnectGuarded(m_cursor, &TPageCursor::IndexProgressed, this, &TFrmTabConversion::ShowSequenceList);
    ConnectGuarded(m_cursor, &TPageCursor::PageChanged, this, &TFrmTabConversion::ShowSequenceList);
    ConnectGuarded(GrdSequenze, &TSequenceList::PageChosen, this,
                   [this](std::uint64_t page) { m_cursor->GoTo(static_cast<int>(std::min<std::uint64_t>(page, INT32_MAX))); });
    auto* drop = new TFileDrop(*this);
    m_changes = new TSpoolChangeHandling(*this, *m_cursor, *LblFileChanged, *SGSpool->viewport(),
                                         {[this](int N) { RereadShown(N); }, [this] { ShowEmpty(); }});

    // Every spool of the folder: its mark in the list, the panel's folder
    // scope, a character followed from spool to spool.
    m_folderCoverage = new TFolderCoverage(this, *SpoolList, *PnlCaratteri, *LblAnalisi,
                                           std::make_shared<TCoverageCache>(TCoverageCache::DefaultFolder()));
    // The folder is read as the spool shown is.
    m_folderCoverage->SetReadingSource([this] { return TCoverageReading{CbSaltoPagina->Rule(), m_sequences}; });
    auto* occurrences = new TFolderOccurrences(this, *m_folderCoverage, *m_find, *SpoolList,
                                               {[this](const std::string& path) { OpenFile(path); },
                                                [this] { return ShownPath(); }});
    ConnectGuarded(PnlCaratteri, &TCharactersPanel::FolderByteChosen, occurrences, &TFolderOccurrences::GoToFirst);
    ConnectGuarded(&m_coverage->Watcher(), &TTableWatcher::EntriesChanged, this,
                   [this] { m_folderCoverage->SetTable(m_coverage->Watcher().Entries()); });

    ConnectGuarded(SpoolList, &TFileListBox::Changed, this, &TFrmTabConversion::SpoolListChange);
    ConnectGuarded(CbSequenze, &TSequenceChoice::SequencesChosen, this, &TFrmTabConversion::SetSequences);
    ConnectGuarded(LblSequenze, &QLabel::linkActivated, this, [this](const QString& link) {
        CbSequenze->Choose(SequenceSetNamed(link.toStdString()).value_or(TSequenceSet::None));
    });
    ConnectGuarded(BtnPageSpoolForward, &QToolButton::clicked, this, &TFrmTabConversion::BtnPageSpoolForwardClick);
    ConnectGuarded(BtnPageSpoolBack, &QToolButton::clicked, this, &TFrmTabConversion::BtnPageSpoolBackClick);
    // The grid's progress events are callbacks of its own, with the grid as
    // Sender, which the window's handlers do not need.
    SGSpool->SetOnProgressStart([this](TSpoolGrid*, int aMax) { SGSpoolProgressStart(aMax); });
    SGSpool->SetOnProgressEvent([this](TSpoolGrid*) { SGSpoolProgressEvent(); });
    SGSpool->SetOnProgressEnd([this](TSpoolGrid*) { SGSpoolProgressEnd(); });
    ConnectGuarded(ConvertiCarattere1, &QAction::triggered, this, &TFrmTabConversion::ConvertiCarattere1Click);
    ConnectGuarded(CbSaltoPagina, &TPageBreakChoice::PageRuleChosen, this, &TFrmTabConversion::CbSaltoPaginaChange);

    ConnectGuarded(m_cursor, &TPageCursor::PageReached, this, [this](int N) {
        try {
            ShowGridPage(N);
        } catch (const ESpoolChanged&) {
            m_changes->Found(N);
        }
    });
    ConnectGuarded(m_cursor, &TPageCursor::RequestFailed, this,
                   [](const QString& message) { throw EError(message.toStdString()); });
    ConnectGuarded(drop, &TFileDrop::FileDropped, this,
                   [this](const QString& path) { OpenFile(QFile::encodeName(path).toStdString()); });
    // The file shown changed under the window: a page turn (above), a row
    // being painted, a search or the preview found out, or the folder shows
    // another file under its name; F5 reads it again.
    auto found = [this] { m_changes->Found(); };
    ConnectGuarded(SGSpool, &TSpoolGrid::FileChanged, this, found);
    ConnectGuarded(m_find, &TFindCommands::SpoolChanged, this, found);
    ConnectGuarded(m_coverage, &TTableCoverage::SpoolChanged, this, found);
    ConnectGuarded(m_follower, &TSpoolFolderFollower::ShownRenamed, this,
                   [this] { m_changes->Renamed(ShownPath()); });
    ConnectGuarded(m_follower, &TSpoolFolderFollower::ShownReplaced, this, [this] { m_changes->Check(); });
    ConnectGuarded(m_follower, &TSpoolFolderFollower::RereadAsked, this, [this] { m_changes->Reread(); });
    ConnectGuarded(m_follower, &TSpoolFolderFollower::ShownPathChanged, this, &TFrmTabConversion::ShowSpoolName);
}

void TFrmTabConversion::FormCreate()
{
    const std::string folder = ApplicationFolderPath();
    LblFolder->SetFullText(QStringLiteral("Cartella: ") + QDir::toNativeSeparators(ApplicationFolder()));
    // Existing folders and failures alike pass here; a spool folder that
    // cannot be entered is reported by the list below. The folder is made by
    // its bytes, which need not be UTF-8.
    ::mkdir((folder + "MSpool").c_str(), 0777);
    ::mkdir((folder + "Modelli").c_str(), 0777);
    try {
        SpoolList->SetDirectoryPath(folder + "MSpool");
    } catch (...) {
        // The list follows whichever folder it shows.
        m_follower->FollowListFolder();
        m_folderCoverage->FollowListFolder();
        throw;
    }
    m_follower->FollowListFolder();
    m_coverage->WatchTable(ConversionTablePath());
    m_folderCoverage->SetTable(m_coverage->Watcher().Entries());
    m_folderCoverage->FollowListFolder();
}

void TFrmTabConversion::SpoolListChange()
{
    const std::string path = SpoolList->FilePath();
    if (path.empty())
        return;
    OpenSpool(path);
}

void TFrmTabConversion::OpenFile(const std::string& path)
{
    // From outside any handler (the command line, a drop): a failure goes to
    // the error box here.
    Guarded([&] {
        // A file of the list's folder is selected there; any other file
        // leaves nothing selected in the list.
        const std::string name = NameOf(path);
        const bool inList = RealPath(FolderOf(path)) == SpoolList->FolderPath();
        SpoolList->Reread(inList ? name : std::string());
        OpenSpool(inList ? JoinPath(SpoolList->FolderPath(), name) : path);
    });
}

void TFrmTabConversion::OpenSpool(const std::string& path)
{
    m_find->DocumentChanged();
    const auto before = SGSpool->Document();
    try {
        if (IsSpoolContainerName(path))
            LoadSpoolFile(path, *vlsSpool, *SGSpool, kPageRows);
        else
            LoadTextFile(path, *vlsSpool, *SGSpool, kPageRows);
    } catch (...) {
        // The list selects the refused file: nothing of the file shown
        // before may stay beside it.
        ShowNothing();
        throw;
    }
    if (SGSpool->Document() == before) { // an empty ".txt"
        ShowNothing();
        LblSpoolVuoto->show();
        return;
    }
    m_follower->Showing(path);
    m_changes->Showing(path);
    m_folderCoverage->Showing(path);
}

void TFrmTabConversion::LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid,
                                      int pageRows)
{
    header.ClearStrings();
    auto file = OpenSpoolFileHeld(path);
    const TWaitCursor waitCursor;
    ShowSpool(ReadSpoolContainer(std::move(file), CbSaltoPagina->Rule(), m_sequences), header, grid, pageRows);
}

bool TFrmTabConversion::LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid,
                                     int pageRows)
{
    // An empty file changes nothing.
    if (auto document = ReadTextFile(path, CbSaltoPagina->Rule(), m_sequences))
        ShowSpool(TSpoolRead(std::move(document)), header, grid, pageRows);
    return true;
}

void TFrmTabConversion::ShowSpool(const TSpoolRead& read, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    if (&grid == SGSpool)
        LblSpoolVuoto->hide();
    header.SetStrings(read.Header());
    const std::shared_ptr<TSpoolDocument>& document = read.Document();
    const TUnlockOnExit unlock(*document);
    grid.LoadSpool(document, pageRows);
    if (&grid != SGSpool) {
        // A caller's own grid: no cursor follows it.
        grid.ShowPage(1);
        return;
    }
    // The index starts now, to run while page 1 is built and painted; the
    // reader has found page 1 already.
    m_cursor->Open(document);
    ShowGridPage(1);
    ShowSequenceNote();
}

void TFrmTabConversion::ShowSequenceNote()
{
    TSequenceSet suggested = TSequenceSet::None;
    const auto& document = SGSpool->Document();
    if (document && m_sequences == TSequenceSet::None && document->TextLimit() - document->TextStart() >= 2) {
        char start[2] = {};
        try {
            if (document->Source().ReadAt(document->TextStart(), start, sizeof start) == sizeof start)
                suggested = SuggestedSequences(std::string_view(start, sizeof start));
        } catch (const EError&) {
            // A file that cannot be read now says so when its page is read.
        }
    }
    LblSequenze->setVisible(suggested != TSequenceSet::None);
    if (suggested == TSequenceSet::Pcl) {
        LblSequenze->setText(QStringLiteral("Inizia con ESC E: <a href=\"pcl\">sequenze PCL</a>"));
        LblSequenze->setToolTip(QStringLiteral("Lo spool inizia con ESC E, come un lavoro per una stampante PCL: "
                                               "un clic mostra le sue sequenze di controllo per quello che sono"));
    } else if (suggested == TSequenceSet::Escp) {
        LblSequenze->setText(QStringLiteral("Inizia con ESC @: <a href=\"escp\">sequenze ESC/P</a>"));
        LblSequenze->setToolTip(QStringLiteral("Lo spool inizia con ESC @, come un lavoro per una stampante ESC/P: "
                                               "un clic mostra le sue sequenze di controllo per quello che sono"));
    }
}

void TFrmTabConversion::ShowSequenceList()
{
    const auto& document = m_cursor->Document();
    GrdSequenze->SetTallies(m_sequences != TSequenceSet::None && document ? document->Inventory().sequences : nullptr);
}

void TFrmTabConversion::SetSequences(TSequenceSet set)
{
    if (set == m_sequences)
        return;
    m_sequences = set;
    CbSequenze->SetSequences(set);
    m_sequenceCells->SetSequences(set);
    PnlCaratteri->SetSecondTab(set == TSequenceSet::None ? nullptr : GrdSequenze, QStringLiteral("Sequenze"));
    m_folderCoverage->ReadingChanged();
    ShowSequenceList();
    RereadShown(m_cursor->PageShown() ? m_cursor->PageIndex() : 1);
    ShowSequenceNote();
}

const std::string& TFrmTabConversion::ShownPath() const { return m_follower->ShownPath(); }

void TFrmTabConversion::ShowNothing()
{
    m_follower->Showing({});
    m_changes->Showing({});
    ShowEmpty();
}

void TFrmTabConversion::ShowEmpty()
{
    ShowSpool(TSpoolRead(TSpoolDocument::FromLines(TStringList())), *vlsSpool, *SGSpool, kPageRows);
}

void TFrmTabConversion::ShowSpoolName()
{
    const std::string& path = ShownPath();
    const QString name = QFile::decodeName(QByteArray::fromStdString(NameOf(path)));
    setWindowTitle(path.empty() ? kCaption : kCaption + QStringLiteral(" — ") + name);
    // A spool of the list's folder is known by its name; any other by its path.
    const bool inList = FolderOf(path) == SpoolList->FolderPath();
    const QString shown =
        inList ? name : QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
    LblSpool->SetFullText(path.empty() ? QString() : QStringLiteral("Spool: ") + shown);
    LblSpool->setVisible(!path.empty());
}

void TFrmTabConversion::ShowGridPage(int N)
{
    SGSpool->ShowPage(N);
    m_cursor->Shown(SGSpool->PageIndex(), SGSpool->IsLastPage(), SGSpool->PageShown());
}

void TFrmTabConversion::RereadShown(int N)
{
    const std::string path = ShownPath();
    if (path.empty())
        return;
    OpenSpool(path);
    if (N > 1)
        m_cursor->Return(N);
}

void TFrmTabConversion::CbSaltoPaginaChange(TPageRule)
{
    m_folderCoverage->ReadingChanged();
    const std::string path = ShownPath();
    if (path.empty() || !m_cursor->PageShown())
        return;
    // The reader takes the rule from the choice.
    const std::uint64_t topLine = SGSpool->PageFirstLine() + static_cast<std::uint64_t>(std::max(SGSpool->TopRow(), 0));
    OpenSpool(path);
    // The line goes back to the top of the grid, as far as the page allows.
    m_cursor->ReturnToLine(topLine, [this, topLine] {
        const std::uint64_t first = SGSpool->PageFirstLine();
        if (topLine > first)
            SGSpool->verticalScrollBar()->setValue(static_cast<int>(std::min<std::uint64_t>(topLine - first, INT_MAX)));
    });
}

void TFrmTabConversion::BtnPageSpoolForwardClick() { m_cursor->Forward(); }

void TFrmTabConversion::BtnPageSpoolBackClick() { m_cursor->Back(); }

void TFrmTabConversion::SGSpoolProgressStart(int aMax) { m_progress->Start(aMax); }

void TFrmTabConversion::SGSpoolProgressEvent() { m_progress->Step(); }

void TFrmTabConversion::SGSpoolProgressEnd() { m_progress->End(); }

void TFrmTabConversion::ConvertiCarattere1Click() { m_coverage->InsertSelectedCharacter(); }

bool TFrmTabConversion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel5 && event->type() == QEvent::Resize)
        Guarded([this] { PlaceProgressBar(); });
    // Before the grid opens its popup menu.
    if ((watched == SGSpool->viewport() || watched == SGSpool) && event->type() == QEvent::ContextMenu)
        Guarded([&] { EnableConvertCommand(*static_cast<QContextMenuEvent*>(event)); });
    return QWidget::eventFilter(watched, event);
}

// The command takes the selected character: it is offered only when the
// popup opens over a cell that holds one (a right click has just selected
// it), never below or beside the text, nor with no spool shown.
void TFrmTabConversion::EnableConvertCommand(const QContextMenuEvent& event)
{
    const TGridCoord cell =
        event.reason() == QContextMenuEvent::Mouse ? SGSpool->MouseCoord(event.pos()) : SGSpool->CurrentCell();
    ConvertiCarattere1->setEnabled(cell.X >= 0 && cell.Y >= 0 && !SGSpool->Cells(cell.X, cell.Y).empty());
}
