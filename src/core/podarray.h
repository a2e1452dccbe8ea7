#pragma once

#include "bytebuffer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

// A vector of trivially copyable values kept in a TByteBuffer, so that tables
// of millions of entries (line offsets, row offsets) grow by remapping rather
// than by copying into freshly faulted memory. Erasing from the front costs
// nothing: the values stay in place behind a gap, which is given back when
// it outgrows the values that remain.
template <class T>
class TPodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TPodArray() = default;
    TPodArray(const TPodArray& other) { m_bytes.Append(other.Bytes()); }
    TPodArray& operator=(const TPodArray& other)
    {
        if (this != &other) {
            TPodArray copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TPodArray(TPodArray&& other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_front(std::exchange(other.m_front, 0))
    {
    }
    TPodArray& operator=(TPodArray&& other) noexcept
    {
        if (this != &other) {
            m_bytes = std::move(other.m_bytes);
            m_front = std::exchange(other.m_front, 0);
        }
        return *this;
    }

    std::size_t Size() const { return (m_bytes.Size() - m_front) / sizeof(T); }
    bool Empty() const { return m_bytes.Size() == m_front; }
    T* Data() { return reinterpret_cast<T*>(m_bytes.Data() + m_front); }
    const T* Data() const { return reinterpret_cast<const T*>(m_bytes.Data() + m_front); }
    T& operator[](std::size_t i) { return Data()[i]; }
    const T& operator[](std::size_t i) const { return Data()[i]; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Size(); }

    void Reserve(std::size_t n) { m_bytes.Reserve(m_front + n * sizeof(T)); }
    void Resize(std::size_t n) { m_bytes.Resize(m_front + n * sizeof(T)); }
    void Clear()
    {
        m_bytes.Clear();
        m_front = 0;
    }
    void Release()
    {
        m_bytes.Release();
        m_front = 0;
    }
    void Discard()
    {
        m_bytes.Discard();
        m_front = 0;
    }

    // Room for `n` more values past the end, to be written there and then
    // made part of the array with Commit: how a splitter appends a block of
    // lines without a capacity check per line.
    T* Spare(std::size_t n)
    {
        const std::size_t need = m_bytes.Size() + n * sizeof(T);
        if (need > m_bytes.Capacity())
            m_bytes.Reserve(std::max({need, m_bytes.Capacity() * 2, 64 * sizeof(T)}));
        return reinterpret_cast<T*>(m_bytes.Data() + m_bytes.Size());
    }
    void Commit(std::size_t n) { m_bytes.Resize(m_bytes.Size() + n * sizeof(T)); }

    void PushBack(const T& v)
    {
        std::memcpy(Spare(1), &v, sizeof(T));
        Commit(1);
    }
    void Insert(std::size_t at, const T& v)
    {
        PushBack(v);
        T* d = Data();
        std::memmove(d + at + 1, d + at, (Size() - 1 - at) * sizeof(T));
        std::memcpy(d + at, &v, sizeof(T));
    }
    void Erase(std::size_t at, std::size_t count = 1)
    {
        if (count == 0)
            return;
        if (at == 0) {
            m_front += count * sizeof(T);
            if (Empty())
                Clear();
            else if (m_front > m_bytes.Size() - m_front)
                CloseGap();
            return;
        }
        T* d = Data();
        std::memmove(d + at, d + at + count, (Size() - at - count) * sizeof(T));
        m_bytes.Resize(m_bytes.Size() - count * sizeof(T));
    }

private:
    std::string_view Bytes() const { return {m_bytes.Data() + m_front, m_bytes.Size() - m_front}; }
    // Moves the values to the start of the buffer. Called only once the gap
    // is larger than the values, so each erased value pays for one move.
    void CloseGap()
    {
        const std::size_t live = m_bytes.Size() - m_front;
        std::memmove(m_bytes.Data(), m_bytes.Data() + m_front, live);
        m_front = 0;
        m_bytes.Resize(live);
    }

    TByteBuffer m_bytes;
    std::size_t m_front = 0; // bytes of erased values before the first one
};
