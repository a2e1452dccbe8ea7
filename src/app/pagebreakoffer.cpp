/*
 * Watches the page cursor and, when another rule would split a spool now read as one page,
 * replaces the page label's text with a link. The link's target is the rule's name, so a click
 * needs no stored offer: the name is turned back into a rule and handed to the choice box, which
 * announces it.
 */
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
    // Qt runs slots in the order they were connected, so this object must be built after the
    // navigator; otherwise the navigator's text would overwrite the offer.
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
    if (!document || !m_cursor.PageShown()) {
        // Only the tooltip is cleared, as the text has already been written by the navigator for
        // this same signal.
        m_label.setToolTip({});
        return;
    }
    const std::optional<TOtherRuleOffer> offer = OfferOtherRule(document->Progress(), document->PageRule());
    m_label.setToolTip({});
    if (!offer)
        return;
    // One break takes the singular noun and "usarlo", more take the plural and "usarli". The
    // Italian locale groups the digits, so 32674 reads "32.674".
    const bool one = offer->breaks == 1;
    const std::string_view noun = offer->rule.BreaksNoun(one);
    const std::string_view name = offer->rule.Name();
    const QString count = QLocale(QLocale::Italian).toString(static_cast<qulonglong>(offer->breaks));
    const QString what = QString::fromUtf8(noun.data(), static_cast<qsizetype>(noun.size()));
    const QString use = one ? QStringLiteral("usarlo") : QStringLiteral("usarli");
    const QString href = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    // The whole text takes the click, "usarli" looking like the link it is:
    // a strip too narrow for the text still offers the rule, and its
    // tooltip reads in full.
    m_label.setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none\">1 pagina — %3 %4: </a>"
                                   "<a href=\"%1\">%5</a>")
                        .arg(href, m_label.palette().color(QPalette::WindowText).name(), count, what.toHtmlEscaped(),
                             use));
    m_label.setToolTip(QStringLiteral("1 pagina — %1 %2: %3").arg(count, what, use));
}
