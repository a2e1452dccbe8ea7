/*
 * Presents a byte buffer as an array of T, deriving the element count from the byte size so that
 * there is no second counter to keep in step. Elements are moved as raw bytes, and no constructor
 * or destructor runs. A call that grows the array may move it, which ends earlier pointers and
 * references.
 */
#pragma once

#include "bytebuffer.h"

#include <cstring>
#include <type_traits>

// A vector of trivially copyable values kept in a TByteBuffer, so that tables
// of millions of entries (line offsets, row offsets) grow by remapping rather
// than by copying into freshly faulted memory.
template <class T>
class TPodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t Size() const { return m_bytes.Size() / sizeof(T); }
    bool Empty() const { return m_bytes.Size() == 0; }
    T* Data() { return reinterpret_cast<T*>(m_bytes.Data()); }
    const T* Data() const { return reinterpret_cast<const T*>(m_bytes.Data()); }
    T& operator[](std::size_t i) { return Data()[i]; }
    const T& operator[](std::size_t i) const { return Data()[i]; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Size(); }

    void Reserve(std::size_t n) { m_bytes.Reserve(n * sizeof(T)); }
    void Resize(std::size_t n) { m_bytes.Resize(n * sizeof(T)); }
    void Clear() { m_bytes.Clear(); }
    void Release() { m_bytes.Release(); }
    void PushBack(const T& v)
    {
        const std::size_t n = Size();
        // Room for 64 elements at first, then doubling: 16-byte elements start with 1024 bytes,
        // and the 65th raises that to 2048.
        if (m_bytes.Size() + sizeof(T) > m_bytes.Capacity())
            m_bytes.Reserve(std::max<std::size_t>(64 * sizeof(T), m_bytes.Capacity() * 2));
        m_bytes.Resize((n + 1) * sizeof(T));
        std::memcpy(Data() + n, &v, sizeof(T));
    }
    void Insert(std::size_t at, const T& v)
    {
        // This makes room for one more element; the shift then overwrites the copy at the end,
        // unless `at` is the old size.
        PushBack(v);
        T* d = Data();
        std::memmove(d + at + 1, d + at, (Size() - 1 - at) * sizeof(T));
        std::memcpy(d + at, &v, sizeof(T));
    }
    void Erase(std::size_t at, std::size_t count = 1)
    {
        T* d = Data();
        // Needs at + count <= Size(), or the unsigned length wraps around.
        std::memmove(d + at, d + at + count, (Size() - at - count) * sizeof(T));
        m_bytes.Resize((Size() - count) * sizeof(T));
    }

private:
    TByteBuffer m_bytes;
};
