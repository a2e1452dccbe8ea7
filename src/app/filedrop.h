#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Lets a spool file be dropped on a window from a file manager: a drag that
// carries a file (not a folder) is accepted, and its drop tells the file's
// path (FileDropped). Of several files, the first is taken.
class TFileDrop : public QObject {
    Q_OBJECT

public:
    explicit TFileDrop(QWidget& window);

    // The first file that `data` carries, or "".
    static QString DroppedFile(const QMimeData* data);

signals:
    void FileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
