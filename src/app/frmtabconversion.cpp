#include "frmtabconversion.h"

#include "appfolder.h"
#include "bytesource.h"
#include "conversiontable.h"
#include "elidedlabel.h"
#include "filedrop.h"
#include "filelistbox.h"
#include "filepaths.h"
#include "findcommands.h"
#include "guardedconnect.h"
#include "lockedfile.h"
#include "pagecursor.h"
#include "pagenavigator.h"
#include "progresssteps.h"
#include "reloadquestion.h"
#include "spooldocument.h"
#include "spoolfolderfollower.h"
#include "spoolgrid.h"
#include "spoolreaders.h"
#include "stringlist.h"
#include "tablecoverage.h"
#include "valuelisteditor.h"
#include "waitcursor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>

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
    m_cursor->setObjectName(QStringLiteral("PageCursor"));
    new TPageNavigator(*this, *m_cursor, *BtnPageSpoolBack, *BtnPageSpoolForward, *LblPage);
    m_find = new TFindCommands(*this, *SGSpool, *m_cursor, *FindBar);
    m_follower = new TSpoolFolderFollower(*this, *SpoolList, *LblFileGone);
    m_coverage = new TTableCoverage(
        *this, {*SGSpool, *PnlCaratteri, *ChkEvidenzia, *ChkAnteprima, *MemAnteprima, *CbCodePage, *FindBar, *vlsSpool},
        *m_cursor, *m_find);
    auto* drop = new TFileDrop(*this);

    ConnectGuarded(SpoolList, &TFileListBox::Changed, this, &TFrmTabConversion::SpoolListChange);
    ConnectGuarded(BtnPageSpoolForward, &QToolButton::clicked, this, &TFrmTabConversion::BtnPageSpoolForwardClick);
    ConnectGuarded(BtnPageSpoolBack, &QToolButton::clicked, this, &TFrmTabConversion::BtnPageSpoolBackClick);
    // The grid's progress events are callbacks of its own, with the grid as
    // Sender, which the window's handlers do not need.
    SGSpool->SetOnProgressStart([this](TSpoolGrid*, int aMax) { SGSpoolProgressStart(aMax); });
    SGSpool->SetOnProgressEvent([this](TSpoolGrid*) { SGSpoolProgressEvent(); });
    SGSpool->SetOnProgressEnd([this](TSpoolGrid*) { SGSpoolProgressEnd(); });
    ConnectGuarded(ConvertiCarattere1, &QAction::triggered, this, &TFrmTabConversion::ConvertiCarattere1Click);

    ConnectGuarded(m_cursor, &TPageCursor::PageReached, this, [this](int N) {
        try {
            ShowGridPage(N);
        } catch (const ESpoolChanged&) {
            OfferReload();
        }
    });
    ConnectGuarded(m_cursor, &TPageCursor::RequestFailed, this,
                   [](const QString& message) { throw EError(message.toStdString()); });
    ConnectGuarded(drop, &TFileDrop::FileDropped, this,
                   [this](const QString& path) { OpenFile(QFile::encodeName(path).toStdString()); });
    // The file shown changed under the window: a page turn (above), a row
    // being painted, a search or the preview found out.
    ConnectGuarded(SGSpool, &TSpoolGrid::FileChanged, this, &TFrmTabConversion::OfferReload);
    ConnectGuarded(m_find, &TFindCommands::SpoolChanged, this, &TFrmTabConversion::OfferReload);
    ConnectGuarded(m_coverage, &TTableCoverage::SpoolChanged, this, &TFrmTabConversion::OfferReload);
    ConnectGuarded(m_follower, &TSpoolFolderFollower::ShownPathChanged, this, &TFrmTabConversion::ShowSpoolName);
}

void TFrmTabConversion::FormCreate()
{
    const QString folder = ApplicationFolder();
    LblFolder->SetFullText(QStringLiteral("Cartella: ") + QDir::toNativeSeparators(folder));
    // Existing folders and failures alike pass here; a spool folder that
    // cannot be entered is reported by the list below.
    QDir().mkdir(folder + QStringLiteral("MSpool"));
    QDir().mkdir(folder + QStringLiteral("Modelli"));
    try {
        SpoolList->SetDirectory(folder + QStringLiteral("MSpool"));
    } catch (...) {
        // The list follows whichever folder it shows.
        m_follower->FollowListFolder();
        throw;
    }
    m_follower->FollowListFolder();
    m_coverage->WatchTable(ConversionTablePath());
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
}

void TFrmTabConversion::LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid,
                                      int pageRows)
{
    header.ClearStrings();
    auto file = OpenSpoolFile(path);
    const TWaitCursor waitCursor;
    ShowSpool(ReadSpoolContainer(std::move(file)), header, grid, pageRows);
}

bool TFrmTabConversion::LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid,
                                     int pageRows)
{
    // An empty file changes nothing.
    if (auto document = ReadTextFile(path))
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
}

const std::string& TFrmTabConversion::ShownPath() const { return m_follower->ShownPath(); }

void TFrmTabConversion::ShowNothing()
{
    m_follower->Showing({});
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

void TFrmTabConversion::OfferReload()
{
    if (ShownPath().empty())
        return;
    const std::string path = ShownPath();
    const QString text = QStringLiteral("Il file \"%1\" è cambiato da quando è stato aperto: la pagina non "
                                        "corrisponde più a quella letta.\nRileggerlo ora?")
                             .arg(QString::fromLocal8Bit(path));
    if (AskReload(text) && ShownPath() == path)
        OpenSpool(path);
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
