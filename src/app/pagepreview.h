#pragma once

#include <cstdint>
#include <memory>

#include <QPlainTextEdit>

class TCodePage;
class TPageSequences;
class TSpoolDocument;
class TTableEntries;

// "Anteprima": a page of the spool as it will come out, the table applied,
// in a read-only monospaced view. A byte with an entry shows its
// replacement (typed in code page 1252, as "Tabella" keeps it); any other
// byte shows as in the grid, in the display code page, and a byte outside
// printable ASCII without an entry is marked. A form feed that ends the
// page shows only when the table replaces it. A page of very many or very
// long lines shows its beginning. With the page's control sequences, every
// byte inside one is marked in their own tint, converted or not: the
// conversion applies the table to them as to any byte.
class TPagePreview : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 5000;
    static constexpr int kMaxColumns = 4096;

    explicit TPagePreview(QWidget* parent = nullptr);

    // Shows page `page` of `document` (nothing for 0 or a page it does not
    // have). Throws ESpoolChanged when the file no longer holds the page.
    void ShowPage(const std::shared_ptr<TSpoolDocument>& document, std::uint64_t page, const TTableEntries& table,
                  const TCodePage& codePage, const TPageSequences* sequences = nullptr);
};
