/*
 * Fills a combo box with the page break rules and keeps the chosen one in the settings by name.
 * Each entry carries its rule's enum value as item data, which links the selection to a rule
 * whatever the order of the list.
 */
#include "pagebreakchoice.h"

#include "guardedconnect.h"

#include <QSettings>
#include <QSignalBlocker>

namespace {

const QString kPageBreak = QStringLiteral("display/pageBreak");

} // namespace

TPageBreakChoice::TPageBreakChoice(QWidget* parent) : TLabelledChoice(parent)
{
    for (const TPageBreak kind : TPageRule::All()) {
        const std::string_view label = TPageRule(kind).Label();
        addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), static_cast<int>(kind));
    }
    setToolTip(QStringLiteral("Salto pagina: dove finiscono le pagine dello spool (un FF a fine riga, a inizio "
                              "riga o a entrambi, o il controllo ASA \"1\" in colonna 1); i byte non cambiano"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // QComboBox raises activated only when the user picks an entry, not when code changes the
    // index, which is why Choose() emits the signal itself.
    ConnectGuarded(this, &QComboBox::activated, this, [this] { emit PageRuleChosen(Rule()); });
}

TPageRule TPageBreakChoice::Rule() const { return TPageRule(static_cast<TPageBreak>(currentData().toInt())); }

void TPageBreakChoice::SetRule(TPageRule rule)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(static_cast<int>(rule.Kind())));
}

void TPageBreakChoice::Choose(TPageRule rule)
{
    if (rule == Rule())
        return;
    // SetRule() lifts its signal blocker on return, so the emit that follows gets through.
    // Emitting inside the blocker would be silent.
    SetRule(rule);
    emit PageRuleChosen(rule);
}

TPageRule StoredPageRule(const QSettings& settings)
{
    const std::optional<TPageRule> stored = TPageRule::ByName(settings.value(kPageBreak).toString().toStdString());
    return stored ? *stored : TPageRule();
}

void StorePageRule(QSettings& settings, TPageRule rule)
{
    const std::string_view name = rule.Name();
    settings.setValue(kPageBreak, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}
