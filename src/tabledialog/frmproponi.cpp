/*
 * Asks for which target replacements are to be proposed and previews the outcome. Each change of
 * the target runs the proposer over the same characters again and refreshes the count, the note
 * and the "Proponi" button. The dialog itself adds nothing to the table: the caller reads Target()
 * once it is accepted.
 */
#include "frmproponi.h"

#include "codepage.h"
#include "errorbox.h"
#include "replacementproposer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

QString NamedCharacters(const std::string& bytes, const TCodePage& codePage, int most)
{
    QStringList named;
    for (const char c : bytes) {
        // Tested before a name is added, so exactly `most` characters are listed in full and the
        // "…" appears only when one more follows.
        if (named.size() == most) {
            named << QStringLiteral("…");
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        // One arg() call fills all three places, so a character shown as "%" cannot disturb the
        // later ones.
        named << QStringLiteral("%1 %2 (0x%3)")
                     .arg(QString(codePage.Named(byte)), QString::number(byte),
                          QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
    }
    return named.join(QStringLiteral(", "));
}

// The dialog owns its copy of the bytes but keeps only a reference to `codePage`, which must
// outlive it.
TFrmProponi::TFrmProponi(std::string bytes, const TCodePage& codePage, TProposalTarget target, QWidget* owner)
    : QDialog(owner), m_bytes(std::move(bytes)), m_codePage(codePage)
{
    setObjectName(QStringLiteral("FrmProponi"));
    setWindowTitle(QStringLiteral("Proponi"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    CmbDestinazione = new QComboBox(this);
    CmbDestinazione->setObjectName(QStringLiteral("CmbDestinazione"));
    // Each item carries its target as data, so Target() and SetTarget() do not depend on the order
    // of the list.
    for (const TProposalTarget each : AllProposalTargets())
        CmbDestinazione->addItem(ProposalTargetLabel(each), static_cast<int>(each));
    form->addRow(QStringLiteral("&Destinazione:"), CmbDestinazione);
    column->addLayout(form);
    LblConteggio = new QLabel(this);
    LblConteggio->setObjectName(QStringLiteral("LblConteggio"));
    column->addWidget(LblConteggio);
    LblNota = new QLabel(this);
    LblNota->setObjectName(QStringLiteral("LblNota"));
    LblNota->setWordWrap(true);
    QFont italic = LblNota->font();
    italic.setItalic(true);
    LblNota->setFont(italic);
    column->addWidget(LblNota);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    BtnProponi = new QPushButton(QStringLiteral("Proponi"), this);
    BtnProponi->setObjectName(QStringLiteral("BtnProponi"));
    BtnProponi->setDefault(true);
    BtnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    BtnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    buttons->addStretch(1);
    buttons->addWidget(BtnProponi);
    buttons->addWidget(BtnAnnulla);
    column->addLayout(buttons);
    resize(360, 170);

    connect(BtnProponi, &QPushButton::clicked, this, [this] { Guarded([this] { accept(); }); });
    connect(BtnAnnulla, &QPushButton::clicked, this, [this] { Guarded([this] { reject(); }); });
    // Connected after the list is filled, so that adding the first item, which makes it current,
    // does not start a preview.
    connect(CmbDestinazione, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { TargetChanged(); }); });
    SetTarget(target);
    // Needed although SetTarget() may have done it already: when `target` is the first item the
    // index does not change and no signal comes.
    TargetChanged();
}

TProposalTarget TFrmProponi::Target() const
{
    return static_cast<TProposalTarget>(CmbDestinazione->currentData().toInt());
}

void TFrmProponi::SetTarget(TProposalTarget target)
{
    CmbDestinazione->setCurrentIndex(CmbDestinazione->findData(static_cast<int>(target)));
}

// Uses the same ProposeFor call as TFrmTab::Propose, so the count shown is the number of entries
// that accepting appends.
void TFrmProponi::TargetChanged()
{
    const TProposals proposals = ProposeFor(m_bytes, TReplacementProposer(m_codePage, Target()));
    const auto count = static_cast<int>(proposals.entries.size());
    LblConteggio->setText(count == 1 ? QStringLiteral("1 carattere avrà una voce proposta in \"Tabella\".")
                                     : QStringLiteral("%1 caratteri avranno una voce proposta in \"Tabella\".")
                                           .arg(count));
    LblNota->setText(proposals.without.empty()
                         ? QString()
                         : QStringLiteral("Senza proposta: %1").arg(NamedCharacters(proposals.without, m_codePage)));
    // The label names six characters at most; the hint has room for 256, one for each byte value.
    LblNota->setToolTip(proposals.without.empty() ? QString()
                                                  : NamedCharacters(proposals.without, m_codePage, 256));
    // With no proposal for this target there is nothing to accept; choosing another target can
    // enable the button again.
    BtnProponi->setEnabled(count > 0);
}
