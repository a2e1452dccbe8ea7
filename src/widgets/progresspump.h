#pragma once

#include <QElapsedTimer>

class QProgressBar;

// Turns the steps of a long loop into a progress bar and keeps the window
// alive meanwhile by delivering waiting events. Start and End always update
// the bar and pump. Every Step is counted, but the bar is redrawn and the
// event queue pumped at most once per interval: pumping costs microseconds,
// and a loop may raise millions of steps. The position never passes the
// maximum, so steps beyond it leave the bar full.
class TProgressPump {
public:
    explicit TProgressPump(QProgressBar& bar, int intervalMs = 16);

    void Start(int maximum);
    // A single increment and test: a far page raises millions of steps. The
    // clock is read only every kClockStride steps, the position worked out
    // only when the bar is redrawn.
    void Step()
    {
        if ((++m_steps & (kClockStride - 1)) == 0)
            CheckClock();
    }
    void End();

    static constexpr int kClockStride = 256;

private:
    void CheckClock();
    void Pump();

    QProgressBar& m_bar;
    int m_intervalMs;
    int m_maximum = 100;
    long long m_steps = 0; // since Start
    QElapsedTimer m_sincePump;
};
