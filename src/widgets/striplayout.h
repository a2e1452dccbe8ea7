#pragma once

#include <QLayout>
#include <QList>

// The controls of a caption strip on one line while it is wide enough,
// else on as many lines as they need: a control that does not fit moves to
// the next line with those after it, so the last ones go first. One control
// may take the rest of its line (a note): it shrinks to its minimum before
// anything moves, and pushes the controls after it to the line's right end.
// A widget added with its neighbour in one container moves with it.
class TStripLayout : public QLayout {
public:
    explicit TStripLayout(QWidget* parent);
    ~TStripLayout() override;

    // Adds `widget` at `index` (at the end for -1); `takesRest` makes it the
    // control that takes the rest of its line.
    void InsertWidget(int index, QWidget* widget, bool takesRest = false);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As narrow as the widest control; as high as one line.
    QSize minimumSize() const override;
    // Every control on one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the controls out in `rect` (only measures unless `apply`);
    // returns the height used, margins included.
    int Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    QLayoutItem* m_rest = nullptr;
};
