/*
 * Renders one page of a spool as read-only text, with the conversion table applied and marks on
 * the bytes still to convert or inside a sequence. Text is gathered into runs of one format and
 * inserted run by run, within limits on rows and columns that keep a huge page affordable.
 */
#include "pagepreview.h"

#include "cellmarks.h"
#include "codepage.h"
#include "pagesequences.h"
#include "cp1252.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "tableentries.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

TPagePreview::TPagePreview(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TPagePreview::ShowPage(const std::shared_ptr<TSpoolDocument>& document, std::uint64_t page,
                            const TTableEntries& table, const TCodePage& codePage, const TPageSequences* sequences)
{
    // Clearing first means that a missing document, page 0 or a page not available now leaves the
    // preview empty rather than showing the previous page.
    clear();
    const std::optional<TPageRecord> found = document && page != 0 ? document->PageNow(page) : std::nullopt;
    if (!found)
        return;
    const TPageRecord& record = *found;
    const auto rows = document->OpenPage(record);
    enum TMark { Plain, ToConvert, InSequence };
    QTextCharFormat formats[3];
    formats[ToConvert].setBackground(kMarkToConvert);
    formats[InSequence].setBackground(kMarkSequence);
    QTextCursor cursor(this->document());
    // One edit block groups the insertions, so the layout is updated once at the end and not for
    // each run.
    cursor.beginEditBlock();
    // Runs of the same format go in at once.
    QString run;
    TMark runMark = Plain;
    auto flush = [&] {
        if (!run.isEmpty())
            cursor.insertText(run, formats[runMark]);
        run.clear();
    };
    auto add = [&](const QString& text, TMark mark) {
        // The pending run must go out before runMark changes, because flush() takes its format
        // from runMark. After plain "AB", a marked "C" first inserts "AB" as plain and then starts
        // a new run.
        if (mark != runMark)
            flush();
        runMark = mark;
        run += text;
    };
    const bool withSequences = sequences && !sequences->Empty();
    const std::uint64_t shownRows = std::min<std::uint64_t>(rows->RowCount(), kMaxRows);
    for (std::uint64_t row = 0; row < shownRows; ++row) {
        if (row > 0)
            add(QStringLiteral("\n"), Plain);
        constexpr unsigned char kFormFeed = 0x0C;
        // The form feeds that break the page are converted with the line.
        const bool endsPage = record.endsWithFormFeed && row + 1 == rows->RowCount();
        // The leading form feed is not among the row's bytes shown below, so its replacement is
        // added here, and only if the table has one.
        if (record.startsWithFormFeed && row == 0 && table.Has(kFormFeed))
            add(Cp1252ToString(table.Replacement(kFormFeed)), Plain);
        const std::string_view bytes = rows->Row(row, 0, kMaxColumns);
        for (std::size_t col = 0; col < bytes.size(); ++col) {
            const auto byte = static_cast<unsigned char>(bytes[col]);
            // Sequences are looked up by the byte's row and column in the spool, not by its place
            // in the preview, where a replacement may be longer than one character.
            const bool inside = withSequences && sequences->At(row, col);
            if (table.Has(byte))
                add(Cp1252ToString(table.Replacement(byte)), inside ? InSequence : Plain);
            else
                add(QString(codePage.Symbol(byte)), inside ? InSequence : table.ToConvert(byte) ? ToConvert : Plain);
        }
        if (bytes.size() == static_cast<std::size_t>(kMaxColumns))
            add(QStringLiteral(" …"), Plain);
        if (endsPage && table.Has(kFormFeed))
            add(Cp1252ToString(table.Replacement(kFormFeed)), Plain);
    }
    if (shownRows < rows->RowCount())
        add(QStringLiteral("\n… (anteprima delle prime %1 righe di %2)").arg(shownRows).arg(rows->RowCount()), Plain);
    // The last run is still pending here and would be lost without this call.
    flush();
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
}
