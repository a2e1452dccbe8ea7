#include "filelistbox.h"

#include "errorbox.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows of a fixed height; the text is drawn as the style draws it.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    TFixedRowDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size;
        Guarded([&] {
            size = QStyledItemDelegate::sizeHint(option, index);
            if (m_height > 0)
                size.setHeight(m_height);
        });
        return size;
    }

private:
    const int& m_height;
};

bool WildcardMatch(QStringView name, QStringView pattern)
{
    // Greedy match with one back-track point for the last "*" seen.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool MatchesMask(const QString& name, const QStringList& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QString& pattern) { return WildcardMatch(name, pattern); });
}

bool NameLess(const QString& a, const QString& b)
{
    const int byCase = QString::compare(a, b, Qt::CaseInsensitive);
    return byCase != 0 ? byCase < 0 : a < b;
}

// What entering the folder would report: 0, or the errno of the failure.
int EnterFolder(const QString& folder, QString& fullPath)
{
    const QByteArray local = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (::access(local.constData(), X_OK) != 0)
        return errno;
    char* real = ::realpath(local.constData(), nullptr);
    if (!real)
        return errno;
    fullPath = QFile::decodeName(real);
    std::free(real);
    return 0;
}

} // namespace

TFileListBox::TFileListBox(QWidget* parent, const QString& mask)
    : QListWidget(parent), m_directory(QDir::currentPath()), m_mask(mask)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new TFixedRowDelegate(m_itemHeight, this));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { SelectionMoved(); }); });
    ReadFolder();
}

void TFileListBox::SetDirectory(const QString& folder)
{
    QString fullPath;
    if (const int error = EnterFolder(folder, fullPath))
        throw EInOutError(InOutCodeFromErrno(error));
    m_directory = fullPath;
    ReadFolder();
}

void TFileListBox::SetMask(const QString& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    ReadFolder();
}

void TFileListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    // The view caches uniform row sizes; a layout pass picks up the new one.
    doItemsLayout();
}

int TFileListBox::ItemIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TFileListBox::FileName() const
{
    const int index = ItemIndex();
    if (index < 0)
        return {};
    QString path = m_directory;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + item(index)->text();
}

QStringList TFileListBox::Names() const
{
    QStringList names;
    names.reserve(count());
    for (int row = 0; row < count(); ++row)
        names.append(item(row)->text());
    return names;
}

QString TFileListBox::SelectedName() const
{
    const int index = ItemIndex();
    return index < 0 ? QString() : item(index)->text();
}

void TFileListBox::Reread(const QString& selected)
{
    const int scrolled = verticalScrollBar()->value();
    m_rereading = true;
    struct TRereadDone {
        bool& flag;
        ~TRereadDone() { flag = false; }
    } done{m_rereading};
    ReadFolder();
    int row = -1;
    for (int i = 0; i < count() && !selected.isEmpty(); ++i) {
        if (item(i)->text() == selected) {
            row = i;
            break;
        }
    }
    m_reading = true;
    setCurrentRow(row);
    m_reading = false;
    m_notifiedIndex = row;
    verticalScrollBar()->setValue(scrolled);
}

bool TFileListBox::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    Guarded([&] {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QListWidgetItem* entry = itemAt(help->pos());
        const QRect rect = entry ? visualItemRect(entry) : QRect();
        // Only a name the list cuts short needs showing whole: the item view
        // keeps a margin on either side of an entry's text.
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const int room = std::min(rect.right(), viewport()->width() - 1) - rect.left() + 1 - 2 * margin;
        if (entry && fontMetrics().horizontalAdvance(entry->text()) > room)
            QToolTip::showText(help->globalPos(), entry->text(), viewport(), rect);
        else
            QToolTip::hideText();
    });
    return true;
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
        if (arrow && ItemIndex() < 0 && count() > 0) {
            // The view puts its focus frame on the first entry, unselected,
            // when it takes the focus.
            setCurrentRow(currentIndex().isValid() ? currentRow() : 0);
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    });
}

void TFileListBox::ReadFolder()
{
    const QStringList patterns = m_mask.split(u';', Qt::SkipEmptyParts);
    QStringList names;
    // Files only: without QDir::Hidden and QDir::System, names starting with
    // "." and special files (sockets, devices, broken links) stay out.
    const QFileInfoList entries =
        QDir(m_directory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (MatchesMask(entry.fileName(), patterns))
            names.append(entry.fileName());
    }
    std::sort(names.begin(), names.end(), NameLess);

    m_reading = true;
    clear();
    addItems(names);
    setCurrentRow(-1);
    m_reading = false;
    m_notifiedIndex = -1;
    DoChange();
}

void TFileListBox::SelectionMoved()
{
    if (m_reading)
        return;
    const int index = ItemIndex();
    if (index == m_notifiedIndex)
        return;
    m_notifiedIndex = index;
    DoChange();
}

void TFileListBox::DoChange()
{
    if (m_onChange && !m_rereading)
        m_onChange(this);
}
