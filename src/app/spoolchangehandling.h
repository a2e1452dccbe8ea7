#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class QEvent;
class QLabel;
class QWidget;
class TFolderWatcher;
class TPageCursor;
class TSpoolDocument;
struct TPageFingerprint;

// What the window does when the spool shown changes under it. The file shown
// is watched; whoever finds that it no longer matches what was read (a page
// read, a search, the preview, the page index, the watcher, the folder)
// hands it here, and the operator is asked once per change, not once per
// cause: the note beside the arrows says so at once ("Il file è cambiato"),
// and "Rileggerlo ora?" reads it again and goes back to the page the
// operator was on (or to the page asked for, when a page turn found the
// change). After "No", nothing of the file is shown: the grid says that the
// file changed and is not shown, the arrows are off, and F5 or a click on
// the note reads it again. A spool that only grew, its text read so far
// unchanged (a spool still being written), is read again with no question,
// on the same page. Which bytes are the ones already read is told by the
// pages shown: what they held is kept as they are shown.
class TSpoolChangeHandling : public QObject {
    Q_OBJECT

public:
    // What the window does for it: read the file shown again and show page
    // N of it (or its last page), and show nothing of the file shown, which
    // stays the file shown.
    struct TWindowCalls {
        std::function<void(int page)> reread;
        std::function<void()> showNothing;
    };
    TSpoolChangeHandling(QWidget& window, TPageCursor& cursor, QLabel& note, QWidget& gridView, TWindowCalls calls);
    ~TSpoolChangeHandling() override;

    // The file now shown, by the path it was opened by ("" for none): watched
    // from now on, with no note.
    void Showing(const std::string& path);
    // Something read the file shown and found it no longer as read. `page`:
    // the page asked for, when a page turn found it; 0 for the page shown.
    void Found(int page = 0);
    // The file shown was renamed to `path`, and is still the file shown.
    void Renamed(const std::string& path);
    // The file under the name may have changed: told by a watcher.
    void Check();
    // F5, or a click on the note: reads the file again if it changed.
    void Reread();
    // Whether the file shown changed and is not shown ("No" was answered).
    [[nodiscard]] bool NotShown() const { return m_state == TState::NotShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TState { Shown, Asking, NotShown };
    // The file changed: grown by an append (read again, no question), or
    // otherwise (asked, once).
    void Changed(int page);
    void Ask(int page);
    // Keeps what the page shown holds, to tell an append from a rewrite.
    void NotePageShown();
    void SetNote(TState state);
    void PlaceNotShown();

    TPageCursor& m_cursor;
    QLabel& m_note;
    QWidget& m_gridView;
    TWindowCalls m_calls;
    TFolderWatcher* m_watcher;
    // Over the grid while the file is not shown.
    QLabel* m_notShown;
    std::string m_path;
    TState m_state = TState::Shown;
    // The page to go back to when the file is read again.
    int m_page = 1;
    // The pages shown of the document, as they were shown.
    std::weak_ptr<TSpoolDocument> m_printsOf;
    std::vector<TPageFingerprint> m_shownPages;
};
