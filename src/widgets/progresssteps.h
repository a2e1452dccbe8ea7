#pragma once

#include <QElapsedTimer>

class QProgressBar;

// Turns the steps of a page build into a progress bar. Start and End always
// update the bar. Every Step is counted, but the bar's position is set at
// most once per interval: a build may raise millions of steps, and setting
// the position costs far more than counting. The position never passes the
// maximum, so steps beyond it leave the bar full. Nothing here delivers
// events: input that arrives during a build waits until it is over.
class TProgressSteps {
public:
    explicit TProgressSteps(QProgressBar& bar, int intervalMs = 16);

    void Start(int maximum);
    // A single increment and test: a far page raises millions of steps. The
    // clock is read only every kClockStride steps, the position worked out
    // only when it is set.
    void Step()
    {
        if ((++m_steps & (kClockStride - 1)) == 0)
            CheckClock();
    }
    void End();

    static constexpr int kClockStride = 256;

private:
    void CheckClock();

    QProgressBar& m_bar;
    int m_intervalMs;
    int m_maximum = 100;
    long long m_steps = 0; // since Start
    QElapsedTimer m_sinceSet;
};
