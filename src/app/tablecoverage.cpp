// TFrmTabConversion: the table's coverage beside the grid. The "Caratteri"
// panel with the figures of the document's scan, the go-to of a byte's
// first occurrence, adding bytes to the table from the panel, the marks in
// the grid, the preview, the display code page, and CvTable re-read
// whenever it may have changed.

#include "frmtabconversion.h"

#include "bytecharacters.h"
#include "bytesource.h"
#include "cellmarks.h"
#include "charactersmodel.h"
#include "characterspanel.h"
#include "codepage.h"
#include "codepagechoice.h"
#include "conversiontable.h"
#include "errorbox.h"
#include "findbar.h"
#include "findcommands.h"
#include "insertcharacter.h"
#include "pagepreview.h"
#include "pagerecord.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "tablewatcher.h"

#include <QCheckBox>


void TFrmTabConversion::ConnectCoverage()
{
    connect(PnlCaratteri, &TCharactersPanel::ByteChosen, this,
            [this](unsigned char byte) { Guarded([&] { PnlCaratteriByteChosen(byte); }); });
    connect(PnlCaratteri, &TCharactersPanel::InsertRequested, this,
            [this](const std::string& bytes) { Guarded([&] { PnlCaratteriInsertRequested(bytes); }); });
    connect(ChkEvidenzia, &QCheckBox::clicked, this, [this] { Guarded([this] { ChkEvidenziaClick(); }); });
    connect(ChkAnteprima, &QCheckBox::clicked, this, [this] { Guarded([this] { ChkAnteprimaClick(); }); });
    connect(CbCodePage, &TCodePageChoice::CodePageChosen, this,
            [this](const TCodePage& codePage) { Guarded([&] { CbCodePageChange(codePage); }); });
    connect(TableWatcher, &TTableWatcher::EntriesChanged, this, [this] { Guarded([this] { TableWatcherChange(); }); });
    connect(TableWatcher, &TTableWatcher::ProblemChanged, this, [this] {
        PnlCaratteri->setToolTip(TableWatcher->Problem().isEmpty()
                                     ? QString()
                                     : QStringLiteral("CvTable non letta: ") + TableWatcher->Problem());
    });
    connect(SGSpool, &TSpoolGrid::PageBuilt, this, [this] { Guarded([this] { SGSpoolPageShown(); }); });
    connect(this, &TFrmTabConversion::IndexProgressed, this, [this] { Guarded([this] { IndexProgress(); }); });
}

void TFrmTabConversion::SGSpoolPageShown()
{
    // A page of another document: the panel's figures are that document's.
    if (m_inventoryDocument.lock() != SGSpool->Document())
        ShowInventory();
    ShowPreview();
}

void TFrmTabConversion::IndexProgress() { ShowInventory(); }

void TFrmTabConversion::ShowInventory()
{
    const auto& document = SGSpool->Document();
    m_inventoryDocument = document;
    const TByteInventory inventory = document->Inventory();
    PnlCaratteri->Model().SetInventory(inventory);
    if (inventory.complete) {
        PnlCaratteri->SetCounting(-1);
        return;
    }
    const TSpoolDocument::TProgress progress = document->Progress();
    PnlCaratteri->SetCounting(progress.bytesTotal ? static_cast<int>(progress.bytesScanned * 100 / progress.bytesTotal)
                                                  : 0);
}

void TFrmTabConversion::PnlCaratteriByteChosen(unsigned char byte) { GoToFirstOccurrence(byte); }

void TFrmTabConversion::GoToFirstOccurrence(unsigned char byte)
{
    const auto& document = SGSpool->Document();
    const std::uint64_t first = document->Inventory().firstPage[byte];
    if (first == 0)
        return;
    // A search for the one byte, which F3 and Shift+F3 then repeat; it
    // starts on the first page that holds the byte, so it ends there.
    const std::optional<TPageRecord> page = document->PageNow(first);
    const TTextPos from{page ? page->linesBefore : 0, 0};
    m_find->StartSearch(std::string(1, static_cast<char>(byte)), nullptr, TSearchDirection::Forward, from);
}

void TFrmTabConversion::PnlCaratteriInsertRequested(const std::string& bytes)
{
    // The table on disk is the truth: whatever the dialog did, it is read again.
    struct TReread {
        TTableWatcher* watcher;
        ~TReread() { watcher->Reread(); }
    } reread{TableWatcher};
    InsertCharactersIntoTable(this, bytes, DisplayCodePage());
}

void TFrmTabConversion::TableWatcherChange()
{
    PnlCaratteri->Model().SetTable(TableWatcher->Entries());
    ShowMarks();
    ShowPreview();
}

void TFrmTabConversion::ChkEvidenziaClick() { ShowMarks(); }

void TFrmTabConversion::ChkAnteprimaClick()
{
    const bool preview = ChkAnteprima->isChecked();
    MemAnteprima->setVisible(preview);
    SGSpool->setVisible(!preview);
    ShowPreview();
}

void TFrmTabConversion::ShowPreview()
{
    if (!ChkAnteprima->isChecked())
        return;
    try {
        MemAnteprima->ShowPage(SGSpool->Document(), SGSpool->PageShown() ? SGSpool->PageIndex() : 0,
                               TableWatcher->Entries(), DisplayCodePage());
    } catch (const ESpoolChanged&) {
        MemAnteprima->clear();
        OfferReload();
    }
}

void TFrmTabConversion::ShowMarks()
{
    if (ChkEvidenzia->isChecked())
        SGSpool->SetByteTints(MarkTints(TableWatcher->Entries()));
    else
        SGSpool->ClearByteTints();
}

const TCodePage& TFrmTabConversion::DisplayCodePage() const { return CbCodePage->CodePage(); }

void TFrmTabConversion::SetDisplayCodePage(const TCodePage& codePage)
{
    CbCodePage->SetCodePage(codePage);
    CbCodePageChange(codePage);
}

void TFrmTabConversion::CbCodePageChange(const TCodePage& codePage)
{
    SGSpool->SetByteCharacters(ByteCharactersOf(codePage));
    FindBar->SetCodePage(codePage);
    PnlCaratteri->Model().SetCodePage(codePage);
    ShowPreview();
}
