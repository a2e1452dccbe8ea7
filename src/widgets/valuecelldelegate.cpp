/*
 * Edits a value in a line editor whose text is committed to the model at each change the user
 * types. The validator refuses unfit text before it enters the editor, so a refused keystroke
 * commits nothing and only brings up the validator's message. The event filter takes Escape, Enter
 * and the jump keys before the base delegate sees them; what Enter and a jump do is left to the
 * two callbacks given to the constructor.
 */
#include "valuecelldelegate.h"

#include "cp1252.h"
#include "errorbox.h"
#include "keyvaluemodel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include <limits>

namespace {

bool FitsInLine(QChar ch)
{
    const auto byte = CharToCp1252(ch);
    return byte && *byte != '\0' && *byte != '\r' && *byte != '\n';
}

// Refuses a text holding a character that a table line cannot hold, and
// keeps the message that says why.
class TValueValidator : public QValidator {
public:
    TValueValidator(bool noLeadingEquals, QObject* parent) : QValidator(parent), m_noLeadingEquals(noLeadingEquals) {}

    State validate(QString& input, int&) const override
    {
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (FitsInLine(input[i]))
                continue;
            // A character beyond U+FFFF takes two QChars; both go into the message, or it would
            // name half a character.
            const bool pair = input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate();
            m_refusal = TValueCellDelegate::RefusalMessage(input.mid(i, pair ? 2 : 1));
            return Invalid;
        }
        if (m_noLeadingEquals && input.startsWith(u'=')) {
            m_refusal = QStringLiteral("Una voce senza carattere non può avere un valore che inizia con \"=\".");
            return Invalid;
        }
        return Acceptable;
    }
    const QString& Refusal() const { return m_refusal; }

private:
    bool m_noLeadingEquals;
    // Set just before validate returns Invalid, so it is current when QLineEdit emits
    // inputRejected. It is mutable because validate is const.
    mutable QString m_refusal;
};

constexpr char kOriginalValue[] = "spooltabOriginalValue";

} // namespace

TValueCellDelegate::TValueCellDelegate(TKeyValueModel* model, TJump jump, TEndEdit endEdit, QObject* parent)
    : TNoteCellDelegate(parent), m_model(model), m_jump(std::move(jump)), m_endEdit(std::move(endEdit))
{
}

QWidget* TValueCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // A long value must reach the line whole, not cut at the default 32767.
    edit->setMaxLength(std::numeric_limits<int>::max());
    // A right click belongs to the list's popup menu.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setPlaceholderText(index.data(TKeyValueModel::NoteRole).toString());
    // A row past the stored strings has no key yet and counts as keyless. This is settled once,
    // when the editor opens.
    const bool keyless = index.row() >= m_model->Strings().Count() || m_model->Split(index.row()).first.empty();
    auto* validator = new TValueValidator(keyless, edit);
    edit->setValidator(validator);
    auto* self = const_cast<TValueCellDelegate*>(this);
    // textEdited comes from the user's typing and not from setText, so filling the editor in
    // setEditorData does not commit in turn.
    connect(edit, &QLineEdit::textEdited, self, [self, edit] { Guarded([&] { emit self->commitData(edit); }); });
    connect(edit, &QLineEdit::inputRejected, edit, [edit, validator] {
        Guarded([&] { QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), validator->Refusal(), edit); });
    });
    return edit;
}

void TValueCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The view calls this again when the cell's data changes under an open editor, as after a
    // commit. Only the first call records the value, or Escape would bring back the latest
    // keystroke.
    if (!edit->property(kOriginalValue).isValid())
        edit->setProperty(kOriginalValue, text);
    // setText moves the cursor to the end, so it is skipped when the text is already the same;
    // otherwise typing in the middle of a value would lose its place.
    if (edit->text() != text)
        edit->setText(text);
}

void TValueCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    Guarded([&] { model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole); });
}

bool TValueCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // setText emits no textEdited, so the restored value needs its own commit. Returning
            // true keeps the base delegate from closing the editor, which stays open with the text
            // selected.
            edit->setText(edit->property(kOriginalValue).toString());
            edit->selectAll();
            Guarded([&] { emit commitData(edit); });
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Guarded([&] { m_endEdit(); });
            return true;
        }
        // The line editor would take these as its own cursor moves.
        if (IsJumpKey(*key)) {
            Guarded([&] { m_jump(key->key() == Qt::Key_Up); });
            return true;
        }
    }
    return TNoteCellDelegate::eventFilter(object, event);
}

bool TValueCellDelegate::IsJumpKey(const QKeyEvent& event)
{
    // Other modifiers held along with Ctrl do not matter: Ctrl+Shift+Up is a jump too.
    return (event.modifiers() & Qt::ControlModifier) && (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down);
}

QString TValueCellDelegate::RefusalMessage(const QString& character)
{
    const char32_t code = character.toUcs4().value(0);
    // Pads to at least four hex digits: a line feed, code 10, gives U+000A.
    const QString codeText = QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    if (code < 0x20)
        return QStringLiteral("Il carattere %1 non è ammesso: la tabella non accetta a capo né caratteri nulli.")
            .arg(codeText);
    return QStringLiteral("Il carattere \"%1\" (%2) non è ammesso: la tabella accetta solo i caratteri della "
                          "codifica Windows-1252.")
        .arg(character, codeText);
}
