#pragma once

#include "searchrequest.h"

#include <functional>
#include <string>

#include <QObject>
#include <QString>

class TFileListBox;
class TFindCommands;
class TFolderCoverage;

// A character's occurrences across the spools of the folder: a row of the
// " Caratteri" panel's folder scope opens the first spool, in the list's
// order, that holds the character, with its first occurrence framed; F3 and
// Shift+F3 then go to the next and the previous occurrence, in that spool
// and on into the next (the previous) spool of the list that holds it,
// round from the last spool to the first; a round with no match ends with
// "Non trovato".
class TFolderOccurrences : public QObject {
    Q_OBJECT

public:
    // What the window does for it: open a spool (a path, the file system's
    // bytes) as if chosen in the list, and tell the spool shown ("" for none).
    struct TWindowCalls {
        std::function<void(const std::string& path)> open;
        std::function<std::string()> shownPath;
    };
    TFolderOccurrences(QObject* parent, TFolderCoverage& coverage, TFindCommands& find, TFileListBox& list,
                       TWindowCalls calls);

    // The folder scope's row of `byte` was chosen.
    void GoToFirst(unsigned char byte);

private:
    // The search across spools found no more in the spool shown.
    void EndReached(TSearchDirection direction);
    // Shows `name`, when it is not shown, and looks for `byte` from its
    // start (forward) or its end (backward).
    // `note`: what the find bar says once it is found.
    void SearchIn(const std::string& name, unsigned char byte, TSearchDirection direction, const QString& note);
    std::string ShownName() const;

    TFolderCoverage& m_coverage;
    TFindCommands& m_find;
    // The spools searched to their end since the last match: once every
    // spool that holds the byte came up empty, the search ends (a byte the
    // counts hold but a search does not meet would go round for ever).
    int m_misses = 0;
    TFileListBox& m_list;
    TWindowCalls m_calls;
};
