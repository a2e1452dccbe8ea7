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
    void Step()
    {
        if (m_position < m_maximum)
            ++m_position;
        // The clock is read only every kClockStride steps to keep a step at
        // a few nanoseconds.
        if (++m_sinceClock >= kClockStride)
            CheckClock();
    }
    void End();

    int Position() const { return m_position; }
    int Maximum() const { return m_maximum; }

    static constexpr int kClockStride = 256;

private:
    void CheckClock();
    void Pump();

    QProgressBar& m_bar;
    int m_intervalMs;
    int m_position = 0;
    int m_maximum = 100;
    int m_sinceClock = 0;
    QElapsedTimer m_sincePump;
};
