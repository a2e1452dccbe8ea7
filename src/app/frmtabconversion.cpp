#include "frmtabconversion.h"

#include "appfolder.h"
#include "elidedlabel.h"
#include "errorbox.h"
#include "filelistbox.h"
#include "filepaths.h"
#include "filedrop.h"
#include "findbar.h"
#include "findcommands.h"
#include "pagenavigator.h"
#include "progresspump.h"
#include "reloadquestion.h"
#include "spoolfolderfollower.h"
#include "spoolloading.h"
#include "spoolreaders.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "bytesource.h"
#include "conversiontable.h"
#include "tablewatcher.h"
#include "stringlist.h"
#include "valuelisteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QToolButton>

#include <sys/stat.h>

TFrmTabConversion* FrmTabConversion = nullptr;

TFrmTabConversion::TFrmTabConversion(QWidget* parent) : QWidget(parent)
{
    BuildControls();
    m_progress = std::make_unique<TProgressPump>(*ProgressBar1);
    ConnectHandlers();
    Guarded([this] { FormCreate(); });
}

TFrmTabConversion::~TFrmTabConversion()
{
    // No report of the worker may reach a window being destroyed.
    if (SGSpool->Document())
        SGSpool->Document()->Cancel();
    if (FrmTabConversion == this)
        FrmTabConversion = nullptr;
}

void TFrmTabConversion::ConnectHandlers()
{
    using TKind = TRequestQueue::TKind;
    SpoolList->SetOnChange([this](TFileListBox* Sender) {
        m_requests.Submit(TKind::FileChoice, [this, Sender] { SpoolListChange(Sender); });
    });
    // A page click that waited for a build is carried out only if its
    // button is still enabled once the build is over.
    connect(BtnPageSpoolForward, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            m_requests.Submit(TKind::PageTurn, [this] {
                if (BtnPageSpoolForward->isEnabled())
                    TurnPage([this] { BtnPageSpoolForwardClick(); });
            });
        });
    });
    connect(BtnPageSpoolBack, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            m_requests.Submit(TKind::PageTurn, [this] {
                if (BtnPageSpoolBack->isEnabled())
                    TurnPage([this] { BtnPageSpoolBackClick(); });
            });
        });
    });
    SGSpool->SetOnProgressStart([this](TSpoolGrid* Sender, int aMax) { SGSpoolProgressStart(Sender, aMax); });
    SGSpool->SetOnProgressEvent([this](TSpoolGrid* Sender) { SGSpoolProgressEvent(Sender); });
    SGSpool->SetOnProgressEnd([this](TSpoolGrid* Sender) { SGSpoolProgressEnd(Sender); });
    SGSpool->SetOnFileChanged([this](TSpoolGrid*) { Guarded([this] { OfferReload(); }); });
    connect(ConvertiCarattere1, &QAction::triggered, this, [this] { Guarded([this] { ConvertiCarattere1Click(); }); });

    m_navigator = new TPageNavigator(*this, *SGSpool, *BtnPageSpoolBack, *BtnPageSpoolForward, *LblPage,
                                     [this](int N) { GoToPage(N); });
    connect(this, &TFrmTabConversion::IndexProgressed, this,
            [this] { Guarded([this] { m_navigator->UpdateLabel(); }); });
    m_find = new TFindCommands(
        *this, *SGSpool, *FindBar, [this](int N, std::function<void()> then) { GoToPage(N, std::move(then)); },
        [this] { OfferReload(); });
    m_follower = new TSpoolFolderFollower(*this, *SpoolList, *LblFileGone);
    new TFileDrop(*this, [this](const QString& path) { OpenFile(QFile::encodeName(path).toStdString()); });
    ConnectCoverage();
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
        throw;
    }
    m_follower->FollowListFolder();
    TableWatcher->SetPath(ConversionTablePath());
}

void TFrmTabConversion::SpoolListChange(TFileListBox* /*Sender*/)
{
    const std::string path = SpoolList->FilePath();
    if (path.empty())
        return;
    OpenSpool(path);
}

void TFrmTabConversion::OpenFile(const std::string& path)
{
    m_requests.Submit(TRequestQueue::TKind::FileChoice, [this, path] {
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
        return;
    }
    m_follower->Showing(path);
    // A load shows page 1: no click may then ask for page 0, or for a page
    // past the last one.
    SetPageButtonsFromGrid();
}

const std::string& TFrmTabConversion::ShownPath() const { return m_follower->ShownPath(); }

void TFrmTabConversion::ShowNothing()
{
    m_follower->Showing({});
    vlsSpool->ClearStrings();
    if (!SGSpool->Building()) {
        SGSpool->LoadSpool(TStringList(), kPageRows);
        SGSpool->ShowPage(1);
    }
    BtnPageSpoolBack->setEnabled(false);
    BtnPageSpoolForward->setEnabled(false);
}

void TFrmTabConversion::StartIndexing(const std::shared_ptr<TSpoolDocument>& document)
{
    // The worker only tells that the index grew; the window asks the
    // document itself, and a replaced document is no longer asked. The
    // worker is joined before its document, or the window, goes away.
    const std::weak_ptr<TSpoolDocument> shown = document;
    document->StartIndexing([this, shown] {
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (shown.lock() == SGSpool->Document())
                    emit IndexProgressed();
            },
            Qt::QueuedConnection);
    });
}

void TFrmTabConversion::TurnPage(const std::function<void()>& turn)
{
    try {
        turn();
    } catch (const ESpoolChanged&) {
        OfferReload();
    }
}

void TFrmTabConversion::GoToPage(int N, std::function<void()> then)
{
    m_requests.Submit(TRequestQueue::TKind::PageTurn, [this, N, then = std::move(then)] {
        TurnPage([&] {
            if (!SGSpool->PageShown())
                return;
            if (SGSpool->PageIndex() != N) {
                const int before = SGSpool->PageIndex();
                SGSpool->ShowPage(N);
                if (!SGSpool->PageShown()) {
                    // Asked for before the index knew how many pages there are.
                    SGSpool->ShowPage(before);
                    SetPageButtonsFromGrid();
                    const QLocale italian(QLocale::Italian);
                    const auto pages = static_cast<qulonglong>(SGSpool->Document()->Progress().pages);
                    throw EError(QStringLiteral("La pagina %1 non esiste: lo spool ha %2 pagine")
                                     .arg(italian.toString(N), italian.toString(pages))
                                     .toStdString());
                }
                SetPageButtonsFromGrid();
            }
            if (then)
                then();
        });
    });
}

void TFrmTabConversion::OfferReload()
{
    if (ShownPath().empty())
        return;
    const std::string path = ShownPath();
    const QString text = QStringLiteral("Il file \"%1\" è cambiato da quando è stato aperto: la pagina non "
                                        "corrisponde più a quella letta.\nRileggerlo ora?")
                             .arg(QString::fromLocal8Bit(path));
    if (!AskReload(text))
        return;
    m_requests.Submit(TRequestQueue::TKind::FileChoice, [this, path] {
        if (ShownPath() == path)
            OpenSpool(path);
    });
}

void TFrmTabConversion::BtnPageSpoolForwardClick()
{
    SGSpool->ShowPage(SGSpool->PageIndex() + 1);
    BtnPageSpoolForward->setEnabled(!SGSpool->IsLastPage());
    BtnPageSpoolBack->setEnabled(SGSpool->PageIndex() > 1);
}

void TFrmTabConversion::BtnPageSpoolBackClick()
{
    SGSpool->ShowPage(SGSpool->PageIndex() - 1);
    BtnPageSpoolBack->setEnabled(SGSpool->PageIndex() > 1);
    BtnPageSpoolForward->setEnabled(true);
}

void TFrmTabConversion::SetPageButtonsFromGrid()
{
    // An empty spool shows no page: neither arrow leads anywhere.
    const bool shown = SGSpool->PageShown();
    BtnPageSpoolBack->setEnabled(shown && SGSpool->PageIndex() > 1);
    BtnPageSpoolForward->setEnabled(shown && !SGSpool->IsLastPage());
}

void TFrmTabConversion::SGSpoolProgressStart(TSpoolGrid* /*Sender*/, int aMax) { m_progress->Start(aMax); }

void TFrmTabConversion::SGSpoolProgressEvent(TSpoolGrid* /*Sender*/) { m_progress->Step(); }

void TFrmTabConversion::SGSpoolProgressEnd(TSpoolGrid* /*Sender*/)
{
    // The page shown is known by now: the label says which it is.
    m_navigator->UpdateLabel();
    m_progress->End();
}

void TFrmTabConversion::LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    ::LoadSpoolFile(path, header, grid, pageRows, IndexStarter(grid));
}

bool TFrmTabConversion::LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    return ::LoadTextFile(path, header, grid, pageRows, IndexStarter(grid));
}

TOnDocumentLoaded TFrmTabConversion::IndexStarter(const TSpoolGrid& grid)
{
    // The index of the spool the window shows starts as soon as the grid
    // holds it, to run while page 1 is built and painted.
    if (&grid != SGSpool)
        return {};
    return [this](const std::shared_ptr<TSpoolDocument>& document) { StartIndexing(document); };
}

void TFrmTabConversion::closeEvent(QCloseEvent* event)
{
    Guarded([&] {
        if (!m_requests.Running())
            return;
        // The build under way finishes first; then the window closes.
        event->ignore();
        m_requests.CloseWhenIdle([this] { close(); });
    });
}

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
