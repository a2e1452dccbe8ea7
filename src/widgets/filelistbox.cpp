#include "filelistbox.h"

#include "errorbox.h"
#include "errors.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows of a fixed height; the text is drawn as the style draws it, cut
// short before the row's mark, which lies at its right end.
class TFileRowDelegate : public QStyledItemDelegate {
public:
    TFileRowDelegate(const TFileListBox& list, const int& height, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list), m_height(height)
    {
    }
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
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Guarded([&] {
            const TFileListBox::TBadge badge = m_list.Badge(index.data(Qt::UserRole).toByteArray().toStdString());
            if (badge.text.isEmpty()) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            QStyleOptionViewItem item(option);
            initStyleOption(&item, index);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            const QRect badgeRect = BadgeRect(option.rect, m_list.viewport()->width(), option.fontMetrics, badge.text);
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
            item.text = option.fontMetrics.elidedText(item.text, Qt::ElideRight,
                                                      std::max(0, badgeRect.left() - 2 - textRect.left() - 4));
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
            PaintBadge(*painter, badgeRect, badge);
        });
    }

    // Where a mark lies in a row: at its right end, or at the list's right
    // edge when a long name makes the row wider than the list, as wide as
    // its text.
    static QRect BadgeRect(const QRect& row, int viewWidth, const QFontMetrics& metrics, const QString& text)
    {
        const int width =
            std::max(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QLatin1Char('0')) * 2) + 6;
        const int right = std::min(row.right(), viewWidth - 1);
        return {right - 1 - width, row.top() + 1, width, std::max(0, row.height() - 2)};
    }

private:
    static void PaintBadge(QPainter& painter, const QRect& rect, const TFileListBox::TBadge& badge)
    {
        // Dark text on a pale ground of its tone, legible on a selected row too.
        QColor ink(96, 96, 96);
        QColor ground;
        switch (badge.tone) {
        case TFileListBox::TBadgeTone::Quiet:
            break;
        case TFileListBox::TBadgeTone::Good:
            ink = QColor(0, 110, 0);
            ground = QColor(214, 240, 214);
            break;
        case TFileListBox::TBadgeTone::Attention:
            ink = QColor(150, 60, 0);
            ground = QColor(255, 221, 180);
            break;
        case TFileListBox::TBadgeTone::Problem:
            ink = QColor(170, 0, 0);
            ground = QColor(255, 208, 208);
            break;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (ground.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ground);
            painter.drawRoundedRect(QRectF(rect), 3, 3);
        }
        QFont font = painter.font();
        font.setBold(badge.tone == TFileListBox::TBadgeTone::Attention);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(rect, Qt::AlignCenter, badge.text);
        painter.restore();
    }

    const TFileListBox& m_list;
    // Refers to the list's m_itemHeight instead of copying it, so SetItemHeight takes effect
    // without a new delegate. The constructor must therefore not be given a temporary.
    const int& m_height;
};

// "abcb" against "*b": the star first takes "a", then "b" matches too early, with "c" left over.
// The star is widened to "ab" and then "abc", after which the last "b" ends both strings.
bool WildcardMatch(QStringView name, QStringView pattern)
{
    // Greedy match with one back-track point for the last "*" seen.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        // The star is tested first, so a "*" in the file name cannot use up the pattern's "*" as a
        // plain character.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // The last star takes one character more and matching resumes just after it. Earlier
            // stars need no second try: their shortest match already leaves the most text for the
            // rest.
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
    // With no patterns the answer is false, so an empty mask lists nothing.
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QString& pattern) { return WildcardMatch(name, pattern); });
}

bool NameLess(const QString& a, const QString& b)
{
    const int byCase = QString::compare(a, b, Qt::CaseInsensitive);
    // Names that differ only in case still get a fixed order: "A" comes before "a".
    return byCase != 0 ? byCase < 0 : a < b;
}

// What entering the folder would report: 0, or the errno of the failure.
int EnterFolder(const std::string& folder, std::string& fullPath)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    // Only the right to search the folder is tested here; a missing right to read it shows up when
    // ReadFolder opens it.
    if (::access(folder.c_str(), X_OK) != 0)
        return errno;
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return errno;
    fullPath = real;
    std::free(real);
    return 0;
}

QString FolderError(const QString& folder, int error)
{
    return QStringLiteral("Impossibile aprire la cartella \"%1\". %2")
        .arg(folder, QString::fromStdString(OsErrorText(error)));
}

struct TEntry {
    QString shown;
    std::string name;
};

// The folder's ordinary files that match `mask`, in the list's order;
// 0, or the errno of a folder that could not be read (nothing is listed then).
int ListFolder(const std::string& directory, const QString& mask, std::vector<TEntry>& entries)
{
    const QStringList patterns = mask.split(u';', Qt::SkipEmptyParts);
    entries.clear();
    int error = 0;
    // Read with the file system's own calls: a name that is not UTF-8 must
    // be listed and kept byte for byte.
    if (std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir); dir) {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                error = errno;
                break;
            }
            const std::string name = entry->d_name;
            // Hidden files, "." and ".." included.
            if (name.starts_with('.'))
                continue;
            const QString shown = QString::fromUtf8(name);
            if (!MatchesMask(shown, patterns))
                continue;
            // Links count as what they lead to; broken links, folders and
            // special files stay out.
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
                entries.push_back({shown, name});
        }
    } else {
        error = errno;
    }
    if (error)
        entries.clear();
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        if (a.shown != b.shown)
            return NameLess(a.shown, b.shown);
        return a.name < b.name;
    });
    return error;
}

} // namespace

TFileListBox::TFileListBox(QWidget* parent, const QString& mask) : QListWidget(parent), m_mask(mask)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new TFileRowDelegate(*this, m_itemHeight, this));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { SelectionMoved(); }); });
    if (char* current = ::getcwd(nullptr, 0)) {
        m_directory = current;
        std::free(current);
    }
    ReadFolder();
}

QString TFileListBox::Directory() const { return QString::fromUtf8(m_directory); }

void TFileListBox::SetDirectory(const QString& folder) { SetDirectoryPath(QFile::encodeName(folder).toStdString()); }

void TFileListBox::SetDirectoryPath(const std::string& local)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(local));
    std::string fullPath;
    int error = EnterFolder(local, fullPath);
    // On failure the folder asked for is kept as given, so Directory() names the one that failed
    // and not the previous one.
    m_directory = error ? local : fullPath;
    // A folder that fails leaves nothing listed, rather than another
    // folder's files.
    const int readError = ReadFolder();
    if (!error)
        error = readError;
    // Thrown last, when the folder, the rows and the notification are already settled, so a caller
    // that catches it finds the list consistent.
    if (error)
        throw EError(FolderError(folder, error).toStdString());
}

void TFileListBox::SetMask(const QString& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    ReadFolder();
}

QSize TFileListBox::sizeHint() const
{
    QSize hint = QListWidget::sizeHint();
    if (maximumWidth() < QWIDGETSIZE_MAX)
        hint.setWidth(maximumWidth());
    return hint;
}

void TFileListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    // The view caches uniform row sizes; a layout pass picks up the new one.
    doItemsLayout();
}

int TFileListBox::ItemIndex() const
{
    // Asks for the selection and not the current row, since the view can have a current entry that
    // is not selected.
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::string TFileListBox::FilePath() const
{
    const int index = ItemIndex();
    if (index < 0)
        return {};
    std::string path = m_directory;
    // The root folder already ends in a slash: "/" and "a" give "/a", not "//a".
    if (!path.ends_with('/'))
        path += '/';
    return path + item(index)->data(Qt::UserRole).toByteArray().toStdString();
}

QStringList TFileListBox::Names() const
{
    QStringList names;
    names.reserve(count());
    for (int row = 0; row < count(); ++row)
        names.append(item(row)->text());
    return names;
}

std::string TFileListBox::SelectedName() const
{
    const int index = ItemIndex();
    return index < 0 ? std::string() : item(index)->data(Qt::UserRole).toByteArray().toStdString();
}

void TFileListBox::Reread(const std::string& selected, std::optional<QPoint> keepAt)
{
    // The entry asked for, or else the one at the top of the view, stays
    // where it is, whatever comes or goes above it: the operator goes on
    // looking at the same names.
    struct TAnchor {
        QByteArray name;
        int y = 0;
    };
    std::vector<TAnchor> anchors;
    for (const std::optional<QPoint>& at : {keepAt, std::optional<QPoint>(QPoint(0, 0))}) {
        if (const QListWidgetItem* entry = at ? itemAt(*at) : nullptr)
            anchors.push_back({entry->data(Qt::UserRole).toByteArray(), visualItemRect(entry).top()});
    }
    const int scrolled = verticalScrollBar()->value();
    // A row's hint on screen may speak of a row that moves.
    if (QToolTip::isVisible() && viewport()->underMouse())
        QToolTip::hideText();
    m_rereading = true;
    struct TRereadDone {
        bool& flag;
        ~TRereadDone() { flag = false; }
    } done{m_rereading};
    ReadFolder();
    int row = -1;
    const QByteArray name = QByteArray::fromStdString(selected);
    for (int i = 0; i < count() && !selected.empty(); ++i) {
        if (item(i)->data(Qt::UserRole).toByteArray() == name) {
            row = i;
            break;
        }
    }
    m_reading = true;
    setCurrentRow(row);
    m_reading = false;
    m_notifiedIndex = row;
    verticalScrollBar()->setValue(scrolled);
    for (const TAnchor& anchor : anchors) {
        for (int i = 0; i < count(); ++i) {
            if (item(i)->data(Qt::UserRole).toByteArray() != anchor.name)
                continue;
            const int shift = visualItemRect(item(i)).top() - anchor.y;
            const int step =
                verticalScrollMode() == ScrollPerItem ? std::max(1, visualItemRect(item(i)).height()) : 1;
            verticalScrollBar()->setValue(scrolled + shift / step);
            return;
        }
    }
}

void TFileListBox::SetNote(const QString& text, const QString& hint)
{
    if (text.isEmpty()) {
        if (LblNote && !LblNote->isHidden()) {
            LblNote->hide();
            setViewportMargins(0, 0, 0, 0);
        }
        return;
    }
    if (!LblNote) {
        LblNote = new QLabel(this);
        LblNote->setObjectName(QStringLiteral("LblNote"));
        LblNote->setAutoFillBackground(true);
        QPalette tone = LblNote->palette();
        tone.setColor(QPalette::Window, QColor(255, 244, 200));
        tone.setColor(QPalette::WindowText, QColor(110, 70, 0));
        LblNote->setPalette(tone);
        LblNote->setContentsMargins(4, 1, 4, 1);
        LblNote->setCursor(Qt::PointingHandCursor);
        QFont italic = LblNote->font();
        italic.setItalic(true);
        LblNote->setFont(italic);
        LblNote->installEventFilter(this);
        LblNote->hide();
    }
    LblNote->setText(text);
    LblNote->setToolTip(hint);
    LblNote->show();
    PlaceNote();
}

QString TFileListBox::Note() const { return LblNote && !LblNote->isHidden() ? LblNote->text() : QString(); }

void TFileListBox::PlaceNote()
{
    if (!LblNote || LblNote->isHidden() || m_placingNote)
        return;
    m_placingNote = true;
    const int height = LblNote->sizeHint().height();
    // Just below the last row when there is room for it there, where the
    // new names will show; else in a strip taken from the bottom of the
    // rows' room. Either way no row is covered and none moves.
    const int room = viewport()->height() + viewportMargins().bottom();
    const int used = count() > 0 ? std::max(0, visualItemRect(item(count() - 1)).bottom() + 1) : 0;
    const bool belowRows = used + height <= room;
    setViewportMargins(0, 0, 0, belowRows ? 0 : height);
    const QRect rows = viewport()->geometry();
    LblNote->setGeometry(rows.left(), belowRows ? rows.top() + used : rows.bottom() + 1, rows.width(), height);
    LblNote->raise();
    m_placingNote = false;
}

void TFileListBox::resizeEvent(QResizeEvent* event)
{
    Guarded([&] {
        QListWidget::resizeEvent(event);
        PlaceNote();
    });
}

bool TFileListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (!LblNote || watched != LblNote)
        return QListWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The note's own: not passed on to the list, where it could select.
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && LblNote->rect().contains(mouse->position().toPoint()))
            Guarded([this] { emit NoteClicked(); });
        return true;
    }
    default:
        return QListWidget::eventFilter(watched, event);
    }
}

bool TFileListBox::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    Guarded([&] {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QListWidgetItem* entry = itemAt(help->pos());
        if (!entry) {
            QToolTip::hideText();
            return;
        }
        const QRect rect = visualItemRect(entry);
        const TBadge badge = Badge(entry->data(Qt::UserRole).toByteArray().toStdString());
        // Only a name the list cuts short needs showing whole: the item view
        // keeps a margin on either side of an entry's text, and the mark
        // takes the row's right end.
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        int right = std::min(rect.right(), viewport()->width() - 1);
        if (!badge.text.isEmpty())
            right = TFileRowDelegate::BadgeRect(rect, viewport()->width(), fontMetrics(), badge.text).left() - 2;
        const int room = right - rect.left() + 1 - 2 * margin;
        QStringList lines;
        if (fontMetrics().horizontalAdvance(entry->text()) > room)
            lines.append(entry->text());
        if (!badge.hint.isEmpty())
            lines.append(badge.hint);
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), lines.join(u'\n'), viewport(), rect);
    });
    return true;
}

void TFileListBox::SetBadge(const std::string& name, const TBadge& badge)
{
    auto [at, added] = m_badges.try_emplace(name, badge);
    if (!added) {
        if (at->second == badge)
            return;
        at->second = badge;
    }
    viewport()->update();
}

void TFileListBox::RemoveBadge(const std::string& name)
{
    if (m_badges.erase(name))
        viewport()->update();
}

void TFileListBox::ClearBadges()
{
    m_badges.clear();
    viewport()->update();
}

TFileListBox::TBadge TFileListBox::Badge(const std::string& name) const
{
    const auto at = m_badges.find(name);
    return at == m_badges.end() ? TBadge{} : at->second;
}

std::vector<std::string> TFileListBox::NamePaths() const
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row)
        names.push_back(item(row)->data(Qt::UserRole).toByteArray().toStdString());
    return names;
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

int TFileListBox::ReadFolder()
{
    std::vector<TEntry> entries;
    const int error = ListFolder(m_directory, m_mask, entries);
    // The folder as read now: nothing of it is waiting to be shown.
    SetNote({});
    m_reading = true;
    clear();
    for (const TEntry& entry : entries) {
        auto* row = new QListWidgetItem(entry.shown, this);
        row->setData(Qt::UserRole, QByteArray::fromStdString(entry.name));
    }
    setCurrentRow(-1);
    m_reading = false;
    m_notifiedIndex = -1;
    emit FolderRead();
    DoChange();
    return error;
}

std::vector<std::string> TFileListBox::FolderNames() const
{
    std::vector<TEntry> entries;
    ListFolder(m_directory, m_mask, entries);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (TEntry& entry : entries)
        names.push_back(std::move(entry.name));
    return names;
}

void TFileListBox::SelectionMoved()
{
    if (m_reading)
        return;
    const int index = ItemIndex();
    // Qt can signal a selection change that leaves the same row selected; only a different index
    // is passed on.
    if (index == m_notifiedIndex)
        return;
    m_notifiedIndex = index;
    DoChange();
}

void TFileListBox::DoChange()
{
    if (!m_rereading)
        emit Changed();
}
