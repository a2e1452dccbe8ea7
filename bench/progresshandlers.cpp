/*
 * Shows the grid's progress in a bar while a long operation holds the thread, pumping events at
 * intervals so that the window still repaints.
 */
#include "progresshandlers.h"

#include "spoolgrid.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int kPumpEveryMs = 16;
constexpr long long kStepsBetweenClockReads = 256;

void PumpEvents() { QCoreApplication::processEvents(); }

} // namespace

void TBenchProgress::Attach(TSpoolGrid& grid)
{
    // The handlers capture this object, so it must outlive their use by the grid.
    grid.SetOnProgressStart([this](TSpoolGrid*, int aMax) { Start(aMax); });
    grid.SetOnProgressEvent([this](TSpoolGrid*) { Step(); });
    grid.SetOnProgressEnd([this](TSpoolGrid*) { End(); });
}

void TBenchProgress::Start(int aMax)
{
    m_maximum = std::max(aMax, 0);
    m_position = 0;
    m_bar.setMaximum(static_cast<int>(m_maximum));
    m_bar.setValue(0);
    m_bar.show();
    PumpEvents();
    m_sincePump.start();
}

void TBenchProgress::Step()
{
    ++m_position;
    ++m_steps;
    // The clock is read once in 256 steps, which keeps the cost of a step low.
    if (m_steps % kStepsBetweenClockReads != 0)
        return;
    if (!m_sincePump.isValid() || m_sincePump.elapsed() < kPumpEveryMs)
        return;
    ShowPosition();
    PumpEvents();
    m_sincePump.start();
}

void TBenchProgress::End()
{
    ShowPosition();
    m_bar.hide();
    PumpEvents();
}

// Steps beyond the maximum leave the bar full: 120 of 100 shows 100.
void TBenchProgress::ShowPosition() { m_bar.setValue(static_cast<int>(std::min(m_position, m_maximum))); }
