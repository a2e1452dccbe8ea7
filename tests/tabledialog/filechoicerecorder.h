#pragma once

// The operator choosing files, as a test plays them: while a recorder
// lives, every file dialog the program would show is recorded instead, and
// answered with the next answer given (none left: the operator cancels).

#include "filechoice.h"

#include <QList>

class TFileChoiceRecorder {
public:
    TFileChoiceRecorder()
    {
        SetFileChoiceHandler([this](const TFileChoice& choice) {
            m_asked.append(choice);
            return m_answers.isEmpty() ? TFileChosen{} : m_answers.takeFirst();
        });
    }
    ~TFileChoiceRecorder() { SetFileChoiceHandler({}); }
    TFileChoiceRecorder(const TFileChoiceRecorder&) = delete;
    TFileChoiceRecorder& operator=(const TFileChoiceRecorder&) = delete;

    void Answer(const QString& path, int filter = 0) { m_answers.append({path, filter}); }
    const QList<TFileChoice>& Asked() const { return m_asked; }

private:
    QList<TFileChosen> m_answers;
    QList<TFileChoice> m_asked;
};
