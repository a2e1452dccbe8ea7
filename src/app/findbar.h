#pragma once

#include "codepage.h"

#include <optional>
#include <string>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
enum class TSearchDirection;

// The find bar below the grid: the text to find, "Maiuscole/minuscole",
// the buttons for the previous and the next match, and a status ("Non
// trovato"). Enter finds the next match, Shift+Enter the previous one.
class TFindBar : public QWidget {
    Q_OBJECT

public:
    // The longest text that can be searched (QLineEdit's usual limit). A
    // longer one, pasted, is refused with a note rather than cut.
    static constexpr int kLongestText = 32767;

    explicit TFindBar(QWidget* parent = nullptr);

    QLineEdit* EdtFind = nullptr;
    QCheckBox* ChkMatchCase = nullptr;
    QToolButton* BtnFindPrevious = nullptr;
    QToolButton* BtnFindNext = nullptr;
    QLabel* LblFindStatus = nullptr;
    QToolButton* BtnFindClose = nullptr;

    // Shows the bar and puts the focus on its text, all of it selected.
    void Open();
    void SetStatus(const QString& text);
    QString Status() const;
    // Whether a search is under way.
    void SetSearching(bool searching);
    bool Searching() const { return m_searching; }
    // Esc: stops the search under way, or else closes the bar when it has
    // the focus. False when there was nothing to do.
    bool Escape();

    // The text typed, as spool bytes through the display code page; nothing
    // when a character has no byte there.
    std::optional<std::string> SpoolBytes(const QString& text) const;
    // The fold table of the display code page, or null when case counts.
    const TByteFold* Fold(bool matchCase) const;
    // The code page the spool is shown in: Windows-1252 until another is set.
    const TCodePage& CodePage() const { return *m_codePage; }
    void SetCodePage(const TCodePage& codePage);

signals:
    // The bar asks for a search of its text in `direction`.
    void FindRequested(TSearchDirection direction);
    // Esc during a search.
    void CancelRequested();
    // The bar was closed.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefuseIfTooLong(const QString& text);

    bool m_searching = false;
    QString m_lastFitting; // the last text within kLongestText
    const TCodePage* m_codePage = &TCodePage::Windows1252();
};
