#pragma once

#include <QObject>

class QLabel;
class TPageBreakChoice;
class TPageCursor;

// When the rule in force reads the spool shown as one page and another
// rule would break it, the page label says so in place of "Pagina 1 di 1"
// and offers that rule with one click ("1 pagina — 32.674 salti pagina a
// inizio riga: usarli"), which chooses it as the operator would.
class TPageBreakOffer : public QObject {
    Q_OBJECT

public:
    // Follows the cursor after the navigator that writes `label`.
    TPageBreakOffer(QObject& parent, TPageCursor& cursor, QLabel& label, TPageBreakChoice& choice);

private:
    void Follow();

    TPageCursor& m_cursor;
    QLabel& m_label;
    TPageBreakChoice& m_choice;
};
