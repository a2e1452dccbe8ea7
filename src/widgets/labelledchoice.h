#pragma once

#include <QComboBox>

class QLabel;

// A choice on a caption strip that takes no focus of its own, named by a
// label whose mnemonic opens its list: the arrows and Enter choose, Esc
// leaves it as it was, and the focus goes back where it was.
class TLabelledChoice : public QComboBox {
    Q_OBJECT

public:
    explicit TLabelledChoice(QWidget* parent = nullptr);

    // `label` names the choice and carries its mnemonic.
    void SetLabel(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
};
