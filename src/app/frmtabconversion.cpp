#include "frmtabconversion.h"

#include "appfolder.h"
#include "errorbox.h"
#include "filelistbox.h"
#include "progresspump.h"
#include "spoolgrid.h"
#include "spoolreaders.h"
#include "valuelisteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QToolButton>

TFrmTabConversion* FrmTabConversion = nullptr;

namespace {

// The text from the last "." to the end when that "." lies in the file's
// name, letters a to z made capitals; otherwise empty.
std::string UpperCaseExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return extension;
}

} // namespace

TFrmTabConversion::TFrmTabConversion(QWidget* parent) : QWidget(parent)
{
    BuildControls();
    m_progress = std::make_unique<TProgressPump>(*ProgressBar1);
    ConnectHandlers();
    Guarded([this] { FormCreate(); });
}

TFrmTabConversion::~TFrmTabConversion()
{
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
                    BtnPageSpoolForwardClick();
            });
        });
    });
    connect(BtnPageSpoolBack, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            m_requests.Submit(TKind::PageTurn, [this] {
                if (BtnPageSpoolBack->isEnabled())
                    BtnPageSpoolBackClick();
            });
        });
    });
    SGSpool->SetOnProgressStart([this](TSpoolGrid* Sender, int aMax) { SGSpoolProgressStart(Sender, aMax); });
    SGSpool->SetOnProgressEvent([this](TSpoolGrid* Sender) { SGSpoolProgressEvent(Sender); });
    SGSpool->SetOnProgressEnd([this](TSpoolGrid* Sender) { SGSpoolProgressEnd(Sender); });
    connect(ConvertiCarattere1, &QAction::triggered, this, [this] { Guarded([this] { ConvertiCarattere1Click(); }); });
}

void TFrmTabConversion::FormCreate()
{
    const QString folder = ApplicationFolder();
    // Existing folders and failures alike pass here; a spool folder that
    // cannot be entered is reported by the list below.
    QDir().mkdir(folder + QStringLiteral("MSpool"));
    QDir().mkdir(folder + QStringLiteral("Modelli"));
    SpoolList->SetDirectory(folder + QStringLiteral("MSpool"));
}

void TFrmTabConversion::SpoolListChange(TFileListBox* /*Sender*/)
{
    const std::string path = SpoolList->FilePath();
    if (path.empty())
        return;
    if (UpperCaseExtension(path) == ".SPOOL")
        LoadSpoolFile(path, *vlsSpool, *SGSpool, kPageRows);
    else
        LoadTextFile(path, *vlsSpool, *SGSpool, kPageRows);
    // A load shows page 1: no click may then ask for page 0, or for a page
    // past the last one.
    SetPageButtonsFromGrid();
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
    BtnPageSpoolBack->setEnabled(SGSpool->PageIndex() > 1);
    BtnPageSpoolForward->setEnabled(!SGSpool->IsLastPage());
}

void TFrmTabConversion::SGSpoolProgressStart(TSpoolGrid* /*Sender*/, int aMax) { m_progress->Start(aMax); }

void TFrmTabConversion::SGSpoolProgressEvent(TSpoolGrid* /*Sender*/) { m_progress->Step(); }

void TFrmTabConversion::SGSpoolProgressEnd(TSpoolGrid* /*Sender*/) { m_progress->End(); }

void TFrmTabConversion::LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    ::LoadSpoolFile(path, header, grid, pageRows);
}

bool TFrmTabConversion::LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows)
{
    return ::LoadTextFile(path, header, grid, pageRows);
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
