#pragma once

#include <memory>
#include <string>

#include <QObject>

class QCheckBox;
class QWidget;
class TCharactersPanel;
class TCodePage;
class TCodePageChoice;
class TFindBar;
class TFindCommands;
class TPageCursor;
class TPagePreview;
class TSpoolDocument;
class TSpoolGrid;
class TTableWatcher;
class TValueListEditor;

// The conversion table's coverage of the spool shown, in step with CvTable
// as it is on disk (after "Salva", and whenever another program changes
// it): the figures of the " Caratteri" panel, the marks in the grid
// ("Evidenzia"), the page as it will come out ("Anteprima"), the display
// code page everywhere, and the commands that add characters to the
// table: "Inserisci carattere nella Tabella di conversione" on the grid and
// "Inserisci nella Tabella" and "Proponi…" on the panel. CvTable is read again whenever a
// command may have changed it.
class TTableCoverage : public QObject {
    Q_OBJECT

public:
    // The window's controls that show the coverage.
    struct TControls {
        TSpoolGrid& grid;
        TCharactersPanel& panel;
        QCheckBox& marks;
        QCheckBox& preview;
        TPagePreview& previewPage;
        TCodePageChoice& codePage;
        TFindBar& findBar;
        TValueListEditor& header;
    };

    TTableCoverage(QWidget& window, const TControls& controls, TPageCursor& cursor, TFindCommands& find);

    // Watches CvTable at `path` (the file system's bytes) and reads it now.
    void WatchTable(const std::string& path);
    [[nodiscard]] TTableWatcher& Watcher() const { return *m_watcher; }

    // Adds the grid's selected character to the table in the "Tabella" dialog.
    void InsertSelectedCharacter();
    // Adds `bytes`, one entry each, to the table in the "Tabella" dialog.
    void InsertCharacters(const std::string& bytes);
    // Opens "Tabella" with replacements proposed for `bytes`, or for every
    // character of the spool to convert when `bytes` is empty.
    void ProposeCharacters(const std::string& bytes);

    // The code page the spool's bytes are shown in.
    [[nodiscard]] const TCodePage& DisplayCodePage() const;
    void SetDisplayCodePage(const TCodePage& codePage);

    // The preview shows the page again: its control sequences were found
    // after it was shown.
    void SequencesFound() { ShowPreview(); }

signals:
    // The page shown could not be read for the preview: the file changed.
    void SpoolChanged();

private:
    void PageShown();
    void ShowInventory();
    void TableChanged();
    void ShowTableProblem();
    void PreviewToggled();
    void CodePageChosen(const TCodePage& codePage);
    void ShowMarks();
    void ShowPreview();
    // The bytes of the panel's scope (the spool shown, or the folder), each
    // once, in code order.
    std::string SpoolBytes() const;

    QWidget& m_window;
    TControls m_controls;
    TPageCursor& m_cursor;
    TTableWatcher* m_watcher;
    // The document whose figures the panel shows.
    std::weak_ptr<const TSpoolDocument> m_inventoryDocument;
};
