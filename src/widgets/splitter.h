#pragma once

#include <QWidget>

// A bar beside a docked control that the operator drags to resize that
// control: the one left of the bar, above it, or below it. During the drag a hatched
// line follows the pointer; the control takes its new size when the button
// is released. A size of kMinSize or less closes the control (size 0); any
// larger size is taken as dragged, as far as the parent has room.
class TSplitter : public QWidget {
    Q_OBJECT

public:
    enum class TAlign { Left, Top, Bottom };
    static constexpr int kMinSize = 30;

    TSplitter(TAlign align, QWidget* parent);

    // The control the bar resizes; it lies directly left of, above or below
    // the bar, as the bar's alignment says.
    void SetControl(QWidget* control) { m_control = control; }
    QWidget* Control() const { return m_control; }
    // A control that gives way: it keeps the size it is given while its
    // window has room for it, and narrows down to `minimum` (never below
    // the size given) when the window has not. -1, the default: the
    // control keeps the size given, always.
    void SetGiveWay(int minimum) { m_giveWay = minimum; }
    // Gives the control `size`, as a release of the bar does.
    void SetControlSize(int size);
    // The size last given, whatever the control gives way to now.
    int ChosenSize() const;
    // The hatched line shown while dragging, or nullptr.
    QWidget* DragLine() const { return m_dragging ? m_line : nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A grip of dots across the bar's middle: the bar is only a few pixels
    // wide, and a bare one is not seen as something to drag.
    void paintEvent(QPaintEvent* event) override;

private:
    int Along(const QPoint& point) const;
    // The control lies after the bar (below it): dragging towards it shrinks it.
    bool ControlAfter() const { return m_align == TAlign::Bottom; }
    int ControlSize() const;
    int SizeAtPointer(const QPoint& globalPos) const;
    void MoveLine(int size);

    TAlign m_align;
    QWidget* m_control = nullptr;
    QWidget* m_line = nullptr;
    bool m_dragging = false;
    int m_pressPointer = 0;
    int m_pressSize = 0;
    int m_newSize = 0;
    int m_giveWay = -1;
};
