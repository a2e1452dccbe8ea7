#pragma once

#include <QElapsedTimer>

class QProgressBar;
class TSpoolGrid;

// Progress handlers that do what the main window's do: start sets the bar's
// maximum, puts it at 0, shows it and pumps events; every step counts; the
// bar is redrawn and events pumped at most once per 16 ms during a build;
// end hides the bar and pumps. The clock is read only every 256 steps, so a
// step costs a few nanoseconds.
class TBenchProgress {
public:
    explicit TBenchProgress(QProgressBar& bar) : m_bar(bar) {}

    void Attach(TSpoolGrid& grid);

    long long Steps() const { return m_steps; }

private:
    void Start(int aMax);
    void Step();
    void End();
    void ShowPosition();

    QProgressBar& m_bar;
    QElapsedTimer m_sincePump;
    long long m_position = 0;
    long long m_steps = 0;
    long long m_maximum = 0;
};
