#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Lets a spool file be dropped on a window from a file manager: a drag that
// carries a file (not a folder) is accepted, and its drop hands the file's
// path on. Of several files, the first is taken.
class TFileDrop : public QObject {
    Q_OBJECT

public:
    using TOpen = std::function<void(const QString& path)>;

    TFileDrop(QWidget& window, TOpen open);

    // The first file that `data` carries, or "".
    static QString DroppedFile(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOpen m_open;
};
