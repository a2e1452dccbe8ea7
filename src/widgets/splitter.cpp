/*
 * Lets the user resize a neighbouring control by dragging a bar. Pressing records the pointer and
 * the control's size, moving shifts only a hatched line, and releasing resizes the control once.
 * Along() reduces points and sizes to the axis of the drag, so the same arithmetic serves both
 * orientations.
 */
#include "splitter.h"

#include "errorbox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

class THatchedLine : public QWidget {
public:
    explicit THatchedLine(QWidget* parent) : QWidget(parent)
    {
        // The line lies over the bar during a drag and must not take its mouse events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Guarded([this] {
            QPainter painter(this);
            painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
        });
    }
};

} // namespace

TSplitter::TSplitter(TAlign align, QWidget* parent) : QWidget(parent), m_align(align)
{
    setCursor(align == TAlign::Left ? Qt::SplitHCursor : Qt::SplitVCursor);
    // The line belongs to the bar's parent, not to the bar, so that it can be drawn away from the
    // bar.
    m_line = new THatchedLine(parent);
}

void TSplitter::paintEvent(QPaintEvent*)
{
    Guarded([this] {
        constexpr int kDots = 5;
        constexpr int kDot = 2;
        constexpr int kGap = 3;
        const bool vertical = m_align == TAlign::Left; // the bar runs top to bottom
        const int length = vertical ? height() : width();
        const int across = vertical ? width() : height();
        // Five dots of 2 and four gaps of 3 make 22; a shorter bar stays plain. On a bar 100 long
        // the dots start at 39, 44, 49, 54 and 59.
        const int span = kDots * kDot + (kDots - 1) * kGap;
        if (length < span || across < kDot)
            return;
        QPainter painter(this);
        const QColor dot = palette().color(QPalette::Dark);
        const int first = (length - span) / 2;
        const int side = (across - kDot) / 2;
        for (int k = 0; k < kDots; ++k) {
            const int at = first + k * (kDot + kGap);
            painter.fillRect(vertical ? QRect(side, at, kDot, kDot) : QRect(at, side, kDot, kDot), dot);
        }
    });
}

int TSplitter::Along(const QPoint& point) const { return m_align == TAlign::Left ? point.x() : point.y(); }

int TSplitter::ControlSize() const
{
    if (!m_control)
        return 0;
    return m_align == TAlign::Left ? m_control->width() : m_control->height();
}

int TSplitter::SizeAtPointer(const QPoint& globalPos) const
{
    const int moved = Along(globalPos) - m_pressPointer;
    // A control after the bar shrinks as the pointer moves forward: from 200, a move of 30 gives
    // 170, and 230 for a control before the bar.
    const int wanted = ControlAfter() ? m_pressSize - moved : m_pressSize + moved;
    // The control may take the room up to the parent's far edge, no more.
    const QWidget* parent = parentWidget();
    const int parentSize = parent ? Along(QPoint(parent->width(), parent->height())) : wanted;
    const int controlStart = m_control ? Along(m_control->pos()) : 0;
    const int thickness = Along(QPoint(width(), height()));
    // A control after the bar keeps its far edge, so it can grow back to the parent's start less
    // the bar's thickness.
    int room = ControlAfter() ? controlStart + ControlSize() - thickness : parentSize - controlStart - thickness;
    // In a laid-out window the control grows only as far as the window's
    // other controls keep their minimum sizes: the window never has to grow.
    const QWidget* top = window();
    const QSize minimum = top->minimumSizeHint();
    // A window 800 wide with a minimum of 700 has 100 to spare, so a control of 200 may reach 300.
    if (minimum.isValid())
        room = std::min(room, ControlSize() + Along(QPoint(top->width(), top->height())) -
                                  Along(QPoint(minimum.width(), minimum.height())));
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    return std::clamp(wanted, 0, std::max(0, room));
}

void TSplitter::MoveLine(int size)
{
    const int start = m_control ? Along(m_control->pos()) : 0;
    // The bar's place for a control of `size`.
    const int at = ControlAfter() ? start + ControlSize() - size - Along(QPoint(width(), height())) : start + size;
    if (m_align == TAlign::Left)
        m_line->setGeometry(at, y(), width(), height());
    else
        m_line->setGeometry(x(), at, width(), height());
    m_line->raise();
    m_line->show();
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    Guarded([&] {
        if (event->button() != Qt::LeftButton || !m_control)
            return;
        m_dragging = true;
        // Global coordinates keep the distance moved independent of where the bar stands.
        m_pressPointer = Along(event->globalPosition().toPoint());
        m_pressSize = ControlSize();
        m_newSize = m_pressSize;
        MoveLine(m_newSize);
    });
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        if (!m_dragging)
            return;
        m_newSize = SizeAtPointer(event->globalPosition().toPoint());
        MoveLine(m_newSize);
    });
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded([&] {
        // Releasing another button does not end the drag.
        if (!m_dragging || event->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        m_line->hide();
        const int size = SizeAtPointer(event->globalPosition().toPoint());
        // A size of kMinSize or less closes the control entirely.
        SetControlSize(size <= kMinSize ? 0 : size);
    });
}

void TSplitter::SetControlSize(int size)
{
    if (!m_control)
        return;
    if (m_giveWay < 0) {
        if (m_align == TAlign::Left)
            m_control->setFixedWidth(size);
        else
            m_control->setFixedHeight(size);
        return;
    }
    // The control may be squeezed down to m_giveWay, but not beyond the chosen size: with
    // m_giveWay 100, a size of 250 allows 100 to 250, and a size of 60 fixes it at 60.
    const int least = std::min(size, m_giveWay);
    if (m_align == TAlign::Left) {
        m_control->setMinimumWidth(least);
        m_control->setMaximumWidth(size);
    } else {
        m_control->setMinimumHeight(least);
        m_control->setMaximumHeight(size);
    }
}

int TSplitter::ChosenSize() const
{
    if (!m_control)
        return 0;
    if (m_giveWay < 0)
        return ControlSize();
    // A control that gives way may be narrower at the moment than was chosen; its maximum still
    // holds the size SetControlSize was given.
    return m_align == TAlign::Left ? m_control->maximumWidth() : m_control->maximumHeight();
}
