#pragma once

#include "progresssteps.h"

#include <QWidget>

#include <string>

class QProgressBar;
class TSpoolGrid;
class TValueListEditor;

// The controls a spool load touches, set up the way the main window sets
// them: a header list, the spool grid in "Courier New" of 11 pixels with
// the window's options, and a progress bar over it that the grid's progress
// events drive through the window's own TProgressSteps. Shown on screen
// (offscreen in the benchmark), so that repaints cost what they cost in the
// program.
class TBenchWindow : public QWidget {
public:
    explicit TBenchWindow(QSize size = QSize(1024, 768));

    TValueListEditor& Header() { return *m_header; }
    TSpoolGrid& Grid() { return *m_grid; }

    // Gives the grid an empty spool and shows it: the state before a load.
    void Empty();
    // Reads `path` with the reader its name calls for into the header list
    // and the grid, which shows page 1, as the window's readers do for a
    // grid of a caller's own.
    void Load(const std::string& path);

private:
    TValueListEditor* m_header;
    TSpoolGrid* m_grid;
    QProgressBar* m_bar;
    TProgressSteps m_progress;
};
