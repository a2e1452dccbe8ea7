/*
 * Watches a window's drag and drop events through an event filter and emits FileDropped with an
 * absolute path. DroppedFile decides for the drag and again for the drop, so the pointer's
 * feedback and the outcome follow the same rule.
 */
#include "filedrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDrop::TFileDrop(QWidget& window) : QObject(&window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

QString TFileDrop::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        // A folder or a path that no longer exists is passed over and the search goes on, so a
        // folder followed by a file yields the file.
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (DroppedFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Events without a file are consumed too: the window's own handlers do not see these
        // drags.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedFile(drop->mimeData());
        if (path.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        emit FileDropped(path);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
