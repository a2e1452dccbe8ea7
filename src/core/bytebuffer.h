#pragma once

#include <cstddef>
#include <string_view>

// A growable block of bytes for documents of any size. Small blocks live on
// the heap; large ones are mapped directly and ask the kernel for transparent
// huge pages, since faulting in hundreds of megabytes 4 KiB at a time costs
// more here than reading them. The mappings of the two largest blocks
// released last are kept, free for the kernel to reclaim, and serve the next
// large blocks: the text and line table of the spool that the next load
// replaces serve the load after it, without faulting in fresh memory.
class TByteBuffer {
public:
    TByteBuffer() = default;
    ~TByteBuffer();
    TByteBuffer(TByteBuffer&& other) noexcept;
    TByteBuffer& operator=(TByteBuffer&& other) noexcept;
    TByteBuffer(const TByteBuffer& other);
    TByteBuffer& operator=(const TByteBuffer& other);

    char* Data() { return m_data; }
    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    std::string_view View() const { return {m_data, m_size}; }

    void Reserve(std::size_t capacity);
    // Grows or shrinks the size; new bytes are left uninitialised. Inline:
    // tables of millions of entries grow through here one entry at a time.
    void Resize(std::size_t size)
    {
        if (size > m_capacity)
            Grow(size);
        m_size = size;
    }
    void Append(std::string_view bytes);
    void Clear() { m_size = 0; }
    void Release();
    // Releases the memory for good, never kept for the next large block:
    // for a block given up while the memory it held is still wanted.
    void Discard();

private:
    void Grow(std::size_t size);
    void Reallocate(std::size_t capacity);

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
};
