#pragma once

// The operator, as a test plays them: while a recorder lives, every box the
// program puts up (error, "Warning", question) is recorded instead of shown,
// and answered with the operator's standing answer to that question, or
// with the button the test chose by its text or, with none chosen, with the
// box's escape button (none, -1, where it names none).

#include "operatorbox.h"

#include <functional>
#include <utility>

#include <QList>
#include <QStringList>
#include <QtGlobal>

class TOperatorBoxRecorder {
public:
    TOperatorBoxRecorder()
    {
        SetOperatorBoxHandler([this](const TOperatorBox& box) { return Answer(box); });
    }
    ~TOperatorBoxRecorder() { SetOperatorBoxHandler({}); }
    TOperatorBoxRecorder(const TOperatorBoxRecorder&) = delete;
    TOperatorBoxRecorder& operator=(const TOperatorBoxRecorder&) = delete;

    // The buttons to choose, by their text, one for each box that comes.
    void Choose(const QStringList& buttons) { m_choices = buttons; }
    // The button to choose, by its text, for every box whose text starts
    // with `textStart`: a question the operator always answers the same way,
    // which takes none of the choices above. The latest one given wins.
    void Always(const QString& textStart, const QString& button) { m_always.append({textStart, button}); }
    // Runs when a box comes, before it is answered: the world changing
    // while the operator reads.
    void SetOnBox(std::function<void(const TOperatorBox&)> onBox) { m_onBox = std::move(onBox); }

    const QList<TOperatorBox>& Boxes() const { return m_boxes; }
    QStringList Texts(TBoxIcon icon) const
    {
        QStringList texts;
        for (const TOperatorBox& box : m_boxes)
            if (box.icon == icon)
                texts << box.text;
        return texts;
    }
    QStringList Errors() const { return Texts(TBoxIcon::Critical); }
    QStringList Warnings() const { return Texts(TBoxIcon::Warning); }
    QStringList Questions() const { return Texts(TBoxIcon::Question); }
    void Clear() { m_boxes.clear(); }

    // A button's text as the operator reads it: "OK" for the platform's own.
    static QString Label(const TBoxButton& button)
    {
        return button.role == TBoxRole::Ok ? QStringLiteral("OK") : button.text;
    }
    static QStringList Labels(const TOperatorBox& box)
    {
        QStringList labels;
        for (const TBoxButton& button : box.buttons)
            labels << Label(button);
        return labels;
    }

private:
    int Answer(const TOperatorBox& box)
    {
        m_boxes.append(box);
        if (m_onBox)
            m_onBox(box);
        QString choice;
        for (const auto& [textStart, button] : m_always)
            if (box.text.startsWith(textStart))
                choice = button;
        if (choice.isEmpty() && !m_choices.isEmpty())
            choice = m_choices.takeFirst();
        if (choice.isEmpty())
            return box.escapeButton;
        const auto at = Labels(box).indexOf(choice);
        if (at < 0)
            qFatal("the box \"%s\" has no button \"%s\"", qPrintable(box.text), qPrintable(choice));
        return static_cast<int>(at);
    }

    QList<TOperatorBox> m_boxes;
    QStringList m_choices;
    QList<std::pair<QString, QString>> m_always;
    std::function<void(const TOperatorBox&)> m_onBox;
};
