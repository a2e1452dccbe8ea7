/*
 * Gathers what to search for and asks for the search by signal; the searching itself is done
 * elsewhere. Enter and the two arrow buttons emit FindRequested with a direction, and the receiver
 * reads the text and the checkbox, then uses SpoolBytes and Fold to turn them into a byte pattern
 * and a comparison rule. The receiver must also report back with SetSearching and SetStatus, since
 * Escape chooses between cancelling and closing by that flag.
 */
#include "findbar.h"

#include "codepage.h"
#include "errorbox.h"
#include "guardedconnect.h"
#include "spoolsearch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

QToolButton* BarButton(QWidget* parent, QStyle::StandardPixmap picture, const QString& tip, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(tip);
    // A click leaves the focus in the text, so typing can go on and Escape still finds the focus
    // inside the bar.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TFindBar::TFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto* caption = new QLabel(QStringLiteral("Trova:"), this);
    layout->addWidget(caption);
    EdtFind = new QLineEdit(this);
    EdtFind->setObjectName(QStringLiteral("EdtFind"));
    EdtFind->setClearButtonEnabled(true);
    // Lets the bar see Enter before the line edit handles it.
    EdtFind->installEventFilter(this);
    caption->setBuddy(EdtFind);
    layout->addWidget(EdtFind, 1);

    BtnFindPrevious = BarButton(this, QStyle::SP_ArrowUp, QStringLiteral("Precedente (Maiusc+F3)"), "BtnFindPrevious");
    layout->addWidget(BtnFindPrevious);
    BtnFindNext = BarButton(this, QStyle::SP_ArrowDown, QStringLiteral("Successivo (Invio, F3)"), "BtnFindNext");
    layout->addWidget(BtnFindNext);

    ChkMatchCase = new QCheckBox(QStringLiteral("Maiuscole/minuscole"), this);
    ChkMatchCase->setObjectName(QStringLiteral("ChkMatchCase"));
    ChkMatchCase->setToolTip(QStringLiteral("Distingue le maiuscole dalle minuscole"));
    layout->addWidget(ChkMatchCase);

    LblFindStatus = new QLabel(this);
    LblFindStatus->setObjectName(QStringLiteral("LblFindStatus"));
    // Room for the text of a running search, so that the bar's other controls do not shift when
    // the status changes.
    LblFindStatus->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Ricerca in corso…")) + 8);
    layout->addWidget(LblFindStatus);

    BtnFindClose = BarButton(this, QStyle::SP_TitleBarCloseButton, QStringLiteral("Chiudi (Esc)"), "BtnFindClose");
    layout->addWidget(BtnFindClose);

    ConnectGuarded(BtnFindNext, &QToolButton::clicked, this,
                   [this] { emit FindRequested(TSearchDirection::Forward); });
    ConnectGuarded(BtnFindPrevious, &QToolButton::clicked, this,
                   [this] { emit FindRequested(TSearchDirection::Backward); });
    ConnectGuarded(BtnFindClose, &QToolButton::clicked, this, [this] {
        // Hidden before Closed is emitted, so that receivers find the bar already gone when they
        // move the focus.
        hide();
        emit Closed();
    });
    // A new text or option makes the old status meaningless.
    ConnectGuarded(EdtFind, &QLineEdit::textEdited, this, [this] { SetStatus({}); });
    ConnectGuarded(ChkMatchCase, &QCheckBox::toggled, this, [this] { SetStatus({}); });
}

std::optional<std::string> TFindBar::SpoolBytes(const QString& text) const { return m_codePage->FromString(text); }

// The pointer leads into the code page's own table and is not a copy, so it must not be used
// longer than that table lives.
const TByteFold* TFindBar::Fold(bool matchCase) const { return matchCase ? nullptr : &m_codePage->FoldTable(); }

void TFindBar::SetCodePage(const TCodePage& codePage)
{
    // Only the address is kept: the code page must outlive its use here. The old status goes
    // because the same text may now stand for other bytes.
    m_codePage = &codePage;
    SetStatus({});
}

// On a bar already open this just brings the focus back and selects the text, ready to be typed
// over.
void TFindBar::Open()
{
    show();
    EdtFind->setFocus(Qt::ShortcutFocusReason);
    EdtFind->selectAll();
}

void TFindBar::SetStatus(const QString& text) { LblFindStatus->setText(text); }

QString TFindBar::Status() const { return LblFindStatus->text(); }

void TFindBar::SetSearching(bool searching) { m_searching = searching; }

bool TFindBar::Escape()
{
    // The flag is not cleared here; whoever handles CancelRequested calls SetSearching(false). A
    // first Esc therefore stops the search and a second one can close the bar.
    if (m_searching) {
        emit CancelRequested();
        return true;
    }
    // With no focused widget isAncestorOf gets null and answers false, so the bar stays open.
    if (!isVisible() || !isAncestorOf(QApplication::focusWidget()))
        return false;
    hide();
    emit Closed();
    return true;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != EdtFind || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The function given to Guarded returns nothing, so its outcome comes out through this
    // variable. Other keys leave it false and reach the line edit.
    bool handled = false;
    Guarded([&] {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift alone decides the direction, so Enter with another modifier searches forward.
            emit FindRequested((key->modifiers() & Qt::ShiftModifier) ? TSearchDirection::Backward
                                                                       : TSearchDirection::Forward);
            handled = true;
        }
    });
    return handled;
}
