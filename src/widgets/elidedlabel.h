#pragma once

#include <QLabel>

// A one-line label for a long text such as a path: what does not fit is
// left out in the middle, and the whole text is its tooltip. It never asks
// its window for more width than a few characters.
class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    QString FullText() const { return m_fullText; }
    void SetFullText(const QString& text);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_fullText;
};
