/*
 * Keeps the whole text in m_fullText and shows a shortened copy, made afresh from it at each
 * resize, so a label that grows regains what it had left out. Texts must be set through
 * SetFullText: the next resize overwrites one given to setText.
 */
#include "elidedlabel.h"

#include "errorbox.h"

#include <QResizeEvent>

#include <algorithm>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Ignored lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::SetFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Guarded([this] { Elide(); });
}

void TElidedLabel::Elide()
{
    const int room = contentsRect().width() - 2 * margin();
    // In a very narrow label the margins can exceed the width, hence the floor of 0.
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, std::max(0, room)));
}
