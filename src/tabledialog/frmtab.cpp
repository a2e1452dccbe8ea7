#include "frmtab.h"

#include "conflictbox.h"
#include "conversiontable.h"
#include "errorbox.h"
#include "valuelisteditor.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

TFrmTab::TFrmTab(QWidget* owner) : QDialog(owner)
{
    BuildControls();
    ConnectHandlers();
}

TFrmTab::~TFrmTab() = default;

void TFrmTab::BuildControls()
{
    setObjectName(QStringLiteral("FrmTab"));
    setWindowTitle(QStringLiteral("Tabella"));
    // A fixed-size dialog frame with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(353, 396);
    move(443, 243);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    ValueListEditor1 = new TValueListEditor(this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setGeometry(0, 0, 353, 355);
    // The sunken 3-D border is two pixels wide, which leaves the value column
    // its designed 183 pixels.
    ValueListEditor1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ValueListEditor1->setLineWidth(2);
    // Outside the tab order: the dialog opens with the focus on "Salva".
    ValueListEditor1->setFocusPolicy(Qt::ClickFocus);
    ValueListEditor1->SetTitleCaptions(QStringLiteral("Carattere"), QStringLiteral("Converti in..."));
    ValueListEditor1->SetShowTitles(true);
    ValueListEditor1->Model()->SetEqualsSignKey(true);
    ValueListEditor1->Model()->SetMarkDuplicateKeys(true);
    ValueListEditor1->SetEditing(true);
    ValueListEditor1->SetColWidths(164, 183);

    PnlBottom = new QFrame(this);
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PnlBottom->setGeometry(0, 355, 353, 41);

    BtnSalva = new QPushButton(QStringLiteral("Salva"), PnlBottom);
    BtnSalva->setObjectName(QStringLiteral("BtnSalva"));
    BtnSalva->setGeometry(24, 8, 75, 25);
    Button1 = new QPushButton(QStringLiteral("Annulla"), PnlBottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(248, 8, 75, 25);
    // Neither button is the default, not even the one with the focus (Enter
    // on a focused button still presses it, see keyPressEvent).
    BtnSalva->setAutoDefault(false);
    Button1->setAutoDefault(false);
    setTabOrder(BtnSalva, Button1);
    BtnSalva->setFocus();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Elimina1 = PopupMenu1->addAction(QStringLiteral("Elimina"));
    Elimina1->setObjectName(QStringLiteral("Elimina1"));
    ValueListEditor1->SetPopupMenu(PopupMenu1);
}

void TFrmTab::ConnectHandlers()
{
    connect(BtnSalva, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSalvaClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Elimina1, &QAction::triggered, this, [this] { Guarded([this] { Elimina1Click(); }); });
    // Ctrl+S is "Salva", from the value being typed too.
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { Guarded([this] { BtnSalvaClick(); }); });
}

void TFrmTab::LoadTable(TStringList lines)
{
    m_loaded = lines;
    ValueListEditor1->SetStrings(std::move(lines));
}

void TFrmTab::AppendEntry(std::string_view line)
{
    ValueListEditor1->AppendLine(line);
    ValueListEditor1->PlaceCurrentRow(ValueListEditor1->model()->rowCount() - 1);
    ValueListEditor1->scrollTo(ValueListEditor1->currentIndex());
    // Typing goes to the new entry's value straight away.
    ValueListEditor1->setFocus();
}

void TFrmTab::BtnSalvaClick()
{
    const bool saved =
        SaveConversionTable(ConversionTablePath(), m_loaded, ValueListEditor1->Strings(),
                            ValueListEditor1->Model()->Origins(),
                            [this](const TTableConflict& conflict) { return AskConflict(conflict, this); });
    if (saved)
        close();
}

void TFrmTab::Button1Click() { close(); }

void TFrmTab::Elimina1Click() { ValueListEditor1->DeleteRow(ValueListEditor1->CurrentRow()); }

void TFrmTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            Guarded([button] { button->click(); });
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
