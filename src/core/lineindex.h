#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

// The place of a line in a list of lines, from 0, and a count of lines: 64
// bits, since a spool may hold more lines than an int counts.
using TLineIndex = long long;

// Walks a list of lines in order, giving what `list[i]` gives: a view of a
// line held in memory, or a copy of a line read from a file. The list must
// not change while it is walked.
template <class TList>
class TLineIterator {
public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag; // the lines are given by value
    using difference_type = std::ptrdiff_t;
    using value_type = decltype(std::declval<const TList&>()[TLineIndex{}]);
    using reference = value_type;
    using pointer = void;

    TLineIterator() = default;
    TLineIterator(const TList& list, TLineIndex index) : m_list(&list), m_index(index) {}

    value_type operator*() const { return (*m_list)[m_index]; }
    TLineIterator& operator++()
    {
        ++m_index;
        return *this;
    }
    TLineIterator operator++(int)
    {
        TLineIterator before = *this;
        ++m_index;
        return before;
    }
    bool operator==(const TLineIterator& other) const { return m_index == other.m_index; }
    [[nodiscard]] TLineIndex Index() const { return m_index; }

private:
    const TList* m_list = nullptr;
    TLineIndex m_index = 0;
};
