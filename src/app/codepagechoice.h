#pragma once

#include "labelledchoice.h"

class TCodePage;

// The choice of the code page the spool's bytes are shown in: every code
// page by name, Windows-1252 first. The bytes themselves never change.
class TCodePageChoice : public TLabelledChoice {
    Q_OBJECT

public:
    explicit TCodePageChoice(QWidget* parent = nullptr);

    const TCodePage& CodePage() const;
    // Selects `codePage` without raising CodePageChosen.
    void SetCodePage(const TCodePage& codePage);
signals:
    // The operator chose another code page.
    void CodePageChosen(const TCodePage& codePage);
};
