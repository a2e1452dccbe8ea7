#pragma once

#include "proposaltarget.h"

#include <string>

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TCodePage;

// The dialog "Proponi": the target of the proposed replacements for the
// characters `bytes` (shown in `codePage`), how many get a proposal and,
// in its note, which ones get none for the target chosen. "Proponi"
// accepts, "Annulla" and the close box do not.
class TFrmProponi : public QDialog {
    Q_OBJECT

public:
    TFrmProponi(std::string bytes, const TCodePage& codePage, TProposalTarget target, QWidget* owner = nullptr);

    QComboBox* CmbDestinazione = nullptr;
    QLabel* LblConteggio = nullptr;
    QLabel* LblNota = nullptr;
    QPushButton* BtnProponi = nullptr;
    QPushButton* BtnAnnulla = nullptr;

    TProposalTarget Target() const;
    void SetTarget(TProposalTarget target);

private:
    void TargetChanged();

    std::string m_bytes;
    const TCodePage& m_codePage;
};

// How a note names the characters `bytes`: "␛ 27 (0x1B), …", the first few
// only.
QString NamedCharacters(const std::string& bytes, const TCodePage& codePage, int most = 6);
