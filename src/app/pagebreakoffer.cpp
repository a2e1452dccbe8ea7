#include "pagebreakoffer.h"

#include "guardedconnect.h"
#include "otherruleoffer.h"
#include "pagebreakchoice.h"
#include "pagecursor.h"
#include "spooldocument.h"

#include <QLabel>
#include <QLocale>

#include <climits>

TPageBreakOffer::TPageBreakOffer(QObject& parent, TPageCursor& cursor, QLabel& label, TPageBreakChoice& choice)
    : QObject(&parent), m_cursor(cursor), m_label(label), m_choice(choice)
{
    m_label.setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    ConnectGuarded(&m_cursor, &TPageCursor::PageChanged, this, &TPageBreakOffer::Follow);
    ConnectGuarded(&m_cursor, &TPageCursor::IndexProgressed, this, &TPageBreakOffer::Follow);
    ConnectGuarded(&m_label, &QLabel::linkActivated, this, [this](const QString& name) {
        if (const std::optional<TPageRule> rule = TPageRule::ByName(name.toStdString()))
            m_choice.Choose(*rule);
    });
}

void TPageBreakOffer::Follow()
{
    const auto& document = m_cursor.Document();
    if (!document || !m_cursor.PageShown())
        return;
    const std::optional<TOtherRuleOffer> offer = OfferOtherRule(document->Progress(), document->PageRule());
    if (!offer)
        return;
    const bool one = offer->breaks == 1;
    const std::string_view noun = offer->rule.BreaksNoun(one);
    const std::string_view name = offer->rule.Name();
    m_label.setText(QStringLiteral("1 pagina — %1 %2: <a href=\"%3\">%4</a>")
                        .arg(QLocale(QLocale::Italian).toString(static_cast<qulonglong>(offer->breaks)),
                             QString::fromUtf8(noun.data(), static_cast<qsizetype>(noun.size())).toHtmlEscaped(),
                             QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                             one ? QStringLiteral("usarlo") : QStringLiteral("usarli")));
}
