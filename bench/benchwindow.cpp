/*
 * Shows a header list above a spool grid and fills both from a spool file. The constructor ties
 * the grid's three progress events to m_progress, which works on m_bar, and handles pending events
 * so that the first showing is not left to a later load. Empty and Load then replace the grid's
 * contents.
 */
#include "benchwindow.h"

#include "spooldocument.h"
#include "spoolgrid.h"
#include "spoolreaders.h"
#include "stringlist.h"
#include "valuelisteditor.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

TBenchWindow::TBenchWindow(QSize size)
    : m_header(new TValueListEditor(this)), m_grid(new TSpoolGrid(this)), m_bar(new QProgressBar(m_grid)),
      m_progress(*m_bar)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header, 1);
    layout->addWidget(m_grid, 4);

    m_grid->SetOptions(goFixedVertLine | goFixedHorzLine | goDrawFocusSelected);
    m_grid->SetDefaultColWidth(7);
    m_grid->SetDefaultRowHeight(14);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(11);
    m_grid->setFont(font);
    m_bar->setGeometry(96, 96, 177, 17);
    m_bar->setMinimum(0);
    m_bar->hide();
    // As the main window's handlers do.
    m_grid->SetOnProgressStart([this](TSpoolGrid*, int aMax) { m_progress.Start(aMax); });
    m_grid->SetOnProgressEvent([this](TSpoolGrid*) { m_progress.Step(); });
    m_grid->SetOnProgressEnd([this](TSpoolGrid*) { m_progress.End(); });

    resize(size);
    show();
    QCoreApplication::processEvents();
}

void TBenchWindow::Empty()
{
    m_grid->LoadSpool(TStringList(), 0);
    m_grid->ShowPage(1);
    QCoreApplication::processEvents();
}

void TBenchWindow::Load(const std::string& path)
{
    constexpr int kPageRows = 66;
    const auto document = ReadSpool(path);
    // Without a document the header list and the grid stay as they were.
    if (!document)
        return;
    m_header->SetStrings(document->Header());
    m_grid->LoadSpool(document, kPageRows);
    m_grid->ShowPage(1);
    // Comes last, after both controls were filled from the document. Unlike Empty, this function
    // does not call processEvents itself.
    document->Unlock();
}
