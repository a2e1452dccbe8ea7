/*
 * Gets a file from the operator, through the installed handler when there is one, else through a
 * Qt dialog built for that call. The handler is one process-wide object, looked up again at each
 * choice.
 */
#include "filechoice.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace {

TFileChoiceHandler& Handler()
{
    static TFileChoiceHandler handler;
    return handler;
}

// "json" for "Tabella JSON (*.json)"; "" for "(*)".
QString SuffixOf(const QString& filter)
{
    // Captures up to a space or ")", so "(*.txt *.csv)" gives "txt".
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\(\\*\\.([^ )]+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

TFileChosen ShowDialog(const TFileChoice& choice)
{
    QFileDialog dialog(choice.owner, choice.caption);
    const bool saving = choice.mode == TFileChoiceMode::Save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(choice.filters);
    if (choice.selectedFilter >= 0 && choice.selectedFilter < choice.filters.size()) {
        dialog.selectNameFilter(choice.filters[choice.selectedFilter]);
        dialog.setDefaultSuffix(SuffixOf(choice.filters[choice.selectedFilter]));
    }
    // Keeps the suffix in step with the filter; otherwise a name typed without one would still get
    // the suffix of the filter selected at the start.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The index is -1 when the dialog's filter is not in `choice.filters`, as with an empty list.
    return {dialog.selectedFiles().constFirst(), static_cast<int>(choice.filters.indexOf(dialog.selectedNameFilter()))};
}

} // namespace

void SetFileChoiceHandler(TFileChoiceHandler handler) { Handler() = std::move(handler); }

TFileChosen ChooseFile(const TFileChoice& choice)
{
    if (Handler())
        return Handler()(choice);
    return ShowDialog(choice);
}
