#pragma once

#include <QComboBox>

class QLabel;
class TCodePage;

// The choice of the code page the spool's bytes are shown in: every code
// page by name, Windows-1252 first. The bytes themselves never change.
class TCodePageChoice : public QComboBox {
    Q_OBJECT

public:
    explicit TCodePageChoice(QWidget* parent = nullptr);

    const TCodePage& CodePage() const;
    // Selects `codePage` without raising CodePageChosen.
    void SetCodePage(const TCodePage& codePage);
    // `label` names the choice; its mnemonic opens the list of code pages,
    // since the choice takes no focus of its own: arrows and Enter choose,
    // Esc leaves it as it was.
    void SetLabel(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The operator chose another code page.
    void CodePageChosen(const TCodePage& codePage);

private:
    QLabel* m_label = nullptr;
};
