/*
 * Shows loop progress and runs the event loop in between, so other handlers can run in the middle
 * of the caller's loop.
 */
#include "progresspump.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

TProgressPump::TProgressPump(QProgressBar& bar, int intervalMs) : m_bar(bar), m_intervalMs(intervalMs)
{
    m_maximum = m_bar.maximum();
    m_sincePump.start();
}

void TProgressPump::Start(int maximum)
{
    m_maximum = std::max(0, maximum);
    m_steps = 0;
    m_bar.setRange(0, m_maximum);
    m_bar.setValue(0);
    m_bar.show();
    Pump();
}

void TProgressPump::End()
{
    m_bar.hide();
    Pump();
}

void TProgressPump::CheckClock()
{
    if (!m_sincePump.hasExpired(m_intervalMs))
        return;
    // Capped as long long before the cast, so a count beyond the int range cannot wrap.
    m_bar.setValue(static_cast<int>(std::min<long long>(m_steps, m_maximum)));
    Pump();
}

void TProgressPump::Pump()
{
    QCoreApplication::processEvents();
    // Restarted after the events, so their handling time does not count towards the interval.
    m_sincePump.restart();
}
