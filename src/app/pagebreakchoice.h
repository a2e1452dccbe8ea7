#pragma once

#include "pagerule.h"

#include "labelledchoice.h"

class QSettings;

// The choice "Salto pagina": where the pages of a spool break, by every
// rule's name, the default ("FF a fine riga") first. The bytes never change.
class TPageBreakChoice : public TLabelledChoice {
    Q_OBJECT

public:
    explicit TPageBreakChoice(QWidget* parent = nullptr);

    TPageRule Rule() const;
    // Selects `rule` without raising PageRuleChosen.
    void SetRule(TPageRule rule);
    // Selects `rule` as the operator would.
    void Choose(TPageRule rule);

signals:
    // The operator chose another rule.
    void PageRuleChosen(TPageRule rule);
};

// The rule chosen in the window, remembered between runs; the default when
// none is stored or the stored name is not a rule's.
TPageRule StoredPageRule(const QSettings& settings);
void StorePageRule(QSettings& settings, TPageRule rule);
