/*
 * Asks for a page number and lets the dialog close with OK only once the text names a page. Both
 * ways of confirming end in the overridden accept(), which hands the text to ParsePage() and keeps
 * the result for Page(). A zero result leaves the dialog open, with the reason under the field and
 * the text selected for retyping. The same page count bounds the prompt, the parsing and the
 * refusal, so the three agree.
 */
#include "gotopagedialog.h"

#include "errorbox.h"
#include "guardedconnect.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

#include <climits>

namespace {

// Italian grouping puts dots between thousands, 45000 giving 45.000, a form that ParsePage() reads
// back.
QString Count(int n) { return QLocale(QLocale::Italian).toString(n); }

} // namespace

TGoToPageDialog::TGoToPageDialog(QWidget* parent, int current, int pageCount)
    : QDialog(parent), m_pageCount(pageCount)
{
    setObjectName(QStringLiteral("FrmGoToPage"));
    setWindowTitle(QStringLiteral("Vai a pagina"));
    // Room for the refusal on two lines at most.
    setMinimumWidth(fontMetrics().averageCharWidth() * 52);
    auto* layout = new QVBoxLayout(this);
    const QString range = pageCount > 0 ? Count(pageCount) : QStringLiteral("…");
    auto* prompt = new QLabel(QStringLiteral("Numero della pagina (da 1 a %1):").arg(range), this);
    layout->addWidget(prompt);

    EdtPage = new QLineEdit(QString::number(current), this);
    EdtPage->setObjectName(QStringLiteral("EdtPage"));
    EdtPage->selectAll();
    prompt->setBuddy(EdtPage);
    layout->addWidget(EdtPage);

    LblRefusal = new QLabel(this);
    LblRefusal->setObjectName(QStringLiteral("LblRefusal"));
    LblRefusal->setWordWrap(true);
    QPalette red = LblRefusal->palette();
    red.setColor(QPalette::WindowText, QColor(180, 0, 0));
    LblRefusal->setPalette(red);
    LblRefusal->hide();
    layout->addWidget(LblRefusal);

    auto* buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so connecting the base class's member still runs the override and its
    // check.
    ConnectGuarded(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    ConnectGuarded(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    EdtPage->setFocus();
}

int TGoToPageDialog::ParsePage(const QString& text, int pageCount)
{
    QString digits = text.trimmed();
    // Thousands written as the label writes them: 45.000.
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
    // Dots go only when they split the digits into proper thousands: "1.234" becomes "1234", while
    // "1.23" keeps its dot and is refused below.
    if (grouped.match(digits).hasMatch())
        digits.remove(u'.');
    // Ten digits at most always fit a qlonglong, so 9999999999 converts without overflow and is
    // then refused by the range check.
    static const QRegularExpression plain(QStringLiteral("^\\d{1,10}$"));
    if (!plain.match(digits).hasMatch())
        return 0;
    const qlonglong page = digits.toLongLong();
    const qlonglong last = pageCount > 0 ? pageCount : INT_MAX;
    return page >= 1 && page <= last ? static_cast<int>(page) : 0;
}

void TGoToPageDialog::accept()
{
    Guarded([this] {
        m_page = ParsePage(EdtPage->text(), m_pageCount);
        if (m_page) {
            QDialog::accept();
            return;
        }
        const QString range = m_pageCount > 0 ? QStringLiteral("da 1 a %1").arg(Count(m_pageCount))
                                              : QStringLiteral("da 1 in su");
        // Both values go in with one arg() call: a "%2" typed by the operator is then shown as
        // typed and not filled with the range.
        LblRefusal->setText(QStringLiteral("\"%1\" non è un numero di pagina: scrivere un numero %2.")
                                .arg(EdtPage->text().trimmed(), range));
        LblRefusal->show();
        adjustSize();
        EdtPage->selectAll();
        EdtPage->setFocus();
    });
}
