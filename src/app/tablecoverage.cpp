#include "tablecoverage.h"

#include "bytecharacters.h"
#include "bytesource.h"
#include "cellmarks.h"
#include "charactersmodel.h"
#include "characterspanel.h"
#include "codepage.h"
#include "codepagechoice.h"
#include "findbar.h"
#include "findcommands.h"
#include "foldercharactersmodel.h"
#include "guardedconnect.h"
#include "insertcharacter.h"
#include "pagecursor.h"
#include "proposecommand.h"
#include "pagepreview.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "tablewatcher.h"
#include "valuelisteditor.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The table on disk is the truth: whatever a command did to it, it is read
// again once the command is over, however it ends.
class TRereadOnExit {
public:
    explicit TRereadOnExit(TTableWatcher& watcher) : m_watcher(watcher) {}
    ~TRereadOnExit() { m_watcher.Reread(); }
    TRereadOnExit(const TRereadOnExit&) = delete;
    TRereadOnExit& operator=(const TRereadOnExit&) = delete;

private:
    TTableWatcher& m_watcher;
};

// What the operator needs to know of a table that cannot be read: where it
// should be and how to make one (the window never makes it), or why it was
// not read.
QString TableNote(const TTableWatcher& watcher)
{
    if (watcher.Problem().isEmpty())
        return {};
    const QString path = QFile::decodeName(QByteArray::fromStdString(watcher.Path()));
    if (!QFileInfo::exists(path)) {
        const QFileInfo table(path);
        return QStringLiteral("CvTable non esiste in %1: per crearne una vuota, touch \"%2\"")
            .arg(QDir::toNativeSeparators(table.absolutePath() + u'/'), QDir::toNativeSeparators(path));
    }
    return QStringLiteral("CvTable non letta: ") + watcher.Problem();
}

} // namespace

TTableCoverage::TTableCoverage(QWidget& window, const TControls& controls, TPageCursor& cursor, TFindCommands& find)
    : QObject(&window), m_window(window), m_controls(controls), m_cursor(cursor), m_watcher(new TTableWatcher(this))
{
    m_watcher->setObjectName(QStringLiteral("TableWatcher"));
    TCharactersPanel* panel = &m_controls.panel;
    ConnectGuarded(panel, &TCharactersPanel::ByteChosen, &find, &TFindCommands::FindFirstOccurrence);
    ConnectGuarded(panel, &TCharactersPanel::InsertRequested, this, &TTableCoverage::InsertCharacters);
    ConnectGuarded(panel, &TCharactersPanel::ProposeRequested, this, &TTableCoverage::ProposeCharacters);
    ConnectGuarded(&m_controls.marks, &QCheckBox::clicked, this, &TTableCoverage::ShowMarks);
    ConnectGuarded(&m_controls.preview, &QCheckBox::clicked, this, &TTableCoverage::PreviewToggled);
    ConnectGuarded(&m_controls.codePage, &TCodePageChoice::CodePageChosen, this, &TTableCoverage::CodePageChosen);
    ConnectGuarded(m_watcher, &TTableWatcher::EntriesChanged, this, &TTableCoverage::TableChanged);
    ConnectGuarded(m_watcher, &TTableWatcher::ProblemChanged, this, &TTableCoverage::ShowTableProblem);
    ConnectGuarded(&m_cursor, &TPageCursor::PageChanged, this, &TTableCoverage::PageShown);
    ConnectGuarded(&m_cursor, &TPageCursor::IndexProgressed, this, &TTableCoverage::ShowInventory);
}

void TTableCoverage::WatchTable(const std::string& path)
{
    m_watcher->SetPath(path);
    // A table without entries is no change from none, and tells nothing:
    // the marks of what is to convert show all the same.
    ShowTableProblem();
}

// A table that appears, or goes away, without a change of its entries (an
// empty one) is said on the panel's strip all the same.
void TTableCoverage::ShowTableProblem()
{
    const QString& problem = m_watcher->Problem();
    m_controls.panel.setToolTip(problem.isEmpty() ? QString() : QStringLiteral("CvTable non letta: ") + problem);
    m_controls.panel.SetTableNote(TableNote(*m_watcher));
    TableChanged();
}

void TTableCoverage::InsertSelectedCharacter()
{
    int row = 0;
    int col = 0;
    int length = 0;
    std::string text;
    m_controls.grid.GetSelectedText(row, col, length, text);
    const TRereadOnExit reread(*m_watcher);
    InsertCharacterIntoTable(&m_window, text, DisplayCodePage(), SpoolBytes());
}

void TTableCoverage::InsertCharacters(const std::string& bytes)
{
    const TRereadOnExit reread(*m_watcher);
    InsertCharactersIntoTable(&m_window, bytes, DisplayCodePage(), SpoolBytes());
}

void TTableCoverage::ProposeCharacters(const std::string& bytes)
{
    const TRereadOnExit reread(*m_watcher);
    ProposeIntoTable(&m_window, bytes, SpoolBytes(), DisplayCodePage());
}

std::string TTableCoverage::SpoolBytes() const
{
    return m_controls.panel.ScopeBytes();
}

void TTableCoverage::PageShown()
{
    // A page of another document: the panel's figures are that document's.
    if (m_inventoryDocument.lock() != m_cursor.Document())
        ShowInventory();
    ShowPreview();
}

void TTableCoverage::ShowInventory()
{
    const auto& document = m_cursor.Document();
    if (!document)
        return;
    m_inventoryDocument = document;
    const TByteInventory inventory = document->Inventory();
    TCharactersPanel& panel = m_controls.panel;
    panel.Model().SetInventory(inventory);
    panel.GrdCaratteri->setColumnHidden(TCharactersModel::ColInSequences, !inventory.sequences);
    if (inventory.complete) {
        panel.SetCounting(-1);
        return;
    }
    const TSpoolDocument::TProgress progress = document->Progress();
    if (progress.changed) {
        // What was counted is of no file: never shown as final.
        panel.SetCountingStopped();
        return;
    }
    panel.SetCounting(progress.bytesTotal ? static_cast<int>(progress.bytesScanned * 100 / progress.bytesTotal) : 0);
}

void TTableCoverage::TableChanged()
{
    m_controls.panel.Model().SetTable(m_watcher->Entries());
    ShowMarks();
    ShowPreview();
}

void TTableCoverage::PreviewToggled()
{
    const bool preview = m_controls.preview.isChecked();
    m_controls.previewPage.setVisible(preview);
    m_controls.grid.setVisible(!preview);
    ShowPreview();
}

void TTableCoverage::ShowPreview()
{
    if (!m_controls.preview.isChecked())
        return;
    try {
        m_controls.previewPage.ShowPage(m_cursor.Document(), m_cursor.PageShown() ? m_cursor.PageIndex() : 0,
                                        m_watcher->Entries(), DisplayCodePage(), m_controls.grid.SequenceCells());
    } catch (const ESpoolChanged&) {
        m_controls.previewPage.clear();
        emit SpoolChanged();
    }
}

void TTableCoverage::ShowMarks()
{
    if (m_controls.marks.isChecked())
        m_controls.grid.SetByteTints(MarkTints(m_watcher->Entries()));
    else
        m_controls.grid.ClearByteTints();
}

const TCodePage& TTableCoverage::DisplayCodePage() const { return m_controls.codePage.CodePage(); }

void TTableCoverage::SetDisplayCodePage(const TCodePage& codePage)
{
    m_controls.codePage.SetCodePage(codePage);
    CodePageChosen(codePage);
}

void TTableCoverage::CodePageChosen(const TCodePage& codePage)
{
    m_controls.grid.SetByteCharacters(ByteCharactersOf(codePage));
    m_controls.findBar.SetCodePage(codePage);
    m_controls.panel.Model().SetCodePage(codePage);
    m_controls.panel.FolderModel().SetCodePage(codePage);
    m_controls.header.Model()->SetTextCodePage(&codePage);
    ShowPreview();
}
