/*
 * Owns one growing block of bytes that sits on the C heap while small and in an anonymous memory
 * mapping once a requested capacity reaches 1 MiB. Reserve and Grow go through Reallocate, which
 * picks the kind of block and carries the contents over. m_mapped records the kind, so that
 * Release gives the block back the right way, and for a mapping m_capacity is its exact length.
 */
#include "bytebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Rounds up to a multiple of unit: 3 MiB with a unit of 2 MiB gives 4 MiB.
std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

char* MapBlock(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: if the kernel refuses it, the mapping still works with ordinary pages, so the
    // result is not checked.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

} // namespace

TByteBuffer::~TByteBuffer() { Release(); }

TByteBuffer::TByteBuffer(TByteBuffer&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity), m_mapped(other.m_mapped)
{
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
    other.m_mapped = false;
}

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept
{
    if (this != &other) {
        // Release leaves this buffer empty, so the swaps below hand that empty state to `other`.
        Release();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
    }
    return *this;
}

TByteBuffer::TByteBuffer(const TByteBuffer& other)
{
    Reserve(other.m_size);
    if (other.m_size)
        std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
}

TByteBuffer& TByteBuffer::operator=(const TByteBuffer& other)
{
    if (this != &other) {
        // The copy is made first, so a failed allocation throws while this buffer still has its
        // old contents.
        TByteBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TByteBuffer::Release()
{
    if (m_mapped)
        munmap(m_data, m_capacity);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mapped = false;
}

void TByteBuffer::Reserve(std::size_t capacity)
{
    if (capacity > m_capacity)
        Reallocate(capacity);
}

// Growing by at least half keeps many small appends cheap: from a capacity of 1000, a request for
// 1001 gives 1500 and one for 4000 gives 4000.
void TByteBuffer::Grow(std::size_t size) { Reallocate(std::max(size, m_capacity + m_capacity / 2)); }

void TByteBuffer::Append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const std::size_t old = m_size;
    Resize(old + bytes.size());
    std::memcpy(m_data + old, bytes.data(), bytes.size());
}

void TByteBuffer::Reallocate(std::size_t capacity)
{
    if (capacity < kMapThreshold) {
        if (m_mapped) {
            // Shrinking from a mapping never happens through Reserve/Resize.
            return;
        }
        // On failure realloc leaves the old block valid, so m_data is replaced only after the
        // check.
        void* p = std::realloc(m_data, std::max<std::size_t>(capacity, 16));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<char*>(p);
        m_capacity = std::max<std::size_t>(capacity, 16);
        return;
    }
    const std::size_t bytes = RoundUp(capacity, kHugePage);
    if (m_mapped) {
        // Remapping moves page table entries rather than bytes, so a large buffer grows without a
        // copy.
        void* p = mremap(m_data, m_capacity, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        m_data = static_cast<char*>(p);
    } else {
        // MapBlock throws before anything is changed; the heap block is freed only after its bytes
        // have been copied.
        char* p = MapBlock(bytes);
        if (m_size)
            std::memcpy(p, m_data, m_size);
        std::free(m_data);
        m_data = p;
        m_mapped = true;
    }
    m_capacity = bytes;
}
