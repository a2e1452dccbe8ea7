/*
 * Shows the progress of a counted loop, setting the bar only when the interval has run out.
 */
#include "progresssteps.h"

#include <QProgressBar>

#include <algorithm>

TProgressSteps::TProgressSteps(QProgressBar& bar, int intervalMs) : m_bar(bar), m_intervalMs(intervalMs)
{
    m_maximum = m_bar.maximum();
    m_sinceSet.start();
}

void TProgressSteps::Start(int maximum)
{
    m_maximum = std::max(0, maximum);
    m_steps = 0;
    m_bar.setRange(0, m_maximum);
    m_bar.setValue(0);
    m_bar.show();
    m_sinceSet.restart();
}

void TProgressSteps::End() { m_bar.hide(); }

void TProgressSteps::CheckClock()
{
    if (!m_sinceSet.hasExpired(m_intervalMs))
        return;
    // The smaller value is taken before narrowing: 5000 steps of 1000 give 1000, and huge counts
    // cannot overflow int.
    m_bar.setValue(static_cast<int>(std::min<long long>(m_steps, m_maximum)));
    m_sinceSet.restart();
}
