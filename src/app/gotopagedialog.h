#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Vai a pagina": asks for a page number from 1 to the page count, or from 1
// on while the count is not known yet. A text that is not such a number is
// refused with a message in the dialog, which stays open.
class TGoToPageDialog : public QDialog {
    Q_OBJECT

public:
    // `pageCount` 0: not known yet.
    TGoToPageDialog(QWidget* parent, int current, int pageCount);

    // The page chosen, once the dialog is accepted.
    int Page() const { return m_page; }

    // The page `text` names, or 0 when it names none from 1 to `pageCount`
    // (to INT_MAX when the count is 0); "1.234" is taken as 1234.
    static int ParsePage(const QString& text, int pageCount);

    QLineEdit* EdtPage = nullptr;
    QLabel* LblRefusal = nullptr;
    QPushButton* BtnOk = nullptr;

    void accept() override;

private:
    int m_pageCount;
    int m_page = 0;
};
