#pragma once

#include "lineindex.h"

#include <memory>
#include <string>
#include <vector>

class TSpoolDocument;

// The lines of a spool document as a read-only list: their count and line
// i, read from the document when asked. Asking for either waits for the
// document's index to get that far; so does end(), which needs the count.
class TSpoolLines {
public:
    TSpoolLines() = default;
    explicit TSpoolLines(std::shared_ptr<const TSpoolDocument> document) : m_document(std::move(document)) {}

    TLineIndex Count() const;
    // Line i as the file holds it, a final form feed included.
    std::string Strings(TLineIndex i) const;
    std::string operator[](TLineIndex i) const { return Strings(i); }
    using const_iterator = TLineIterator<TSpoolLines>;
    [[nodiscard]] const_iterator begin() const { return {*this, 0}; }
    [[nodiscard]] const_iterator end() const { return {*this, Count()}; }
    std::vector<std::string> ToVector() const;
    const std::shared_ptr<const TSpoolDocument>& Document() const { return m_document; }

private:
    std::shared_ptr<const TSpoolDocument> m_document;
};
