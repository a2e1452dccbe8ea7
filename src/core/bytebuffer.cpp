#include "bytebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

char* FreshMapping(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

char* RemapLarger(char* data, std::size_t bytes, std::size_t newBytes)
{
    void* p = mremap(data, bytes, newBytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, newBytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

// The two largest mappings released last, kept to serve the next large
// buffers: touching fresh memory costs more here than reading a file into
// it, and each spool loaded releases the text and the line table of the one
// it replaces, just in time for the next. A kept mapping is marked free, so
// the kernel may still take its memory back when it runs short.
class TKeptMappings {
public:
    // A mapping of exactly `bytes` (a multiple of kHugePage): a kept one,
    // cut or grown to size, or a fresh one.
    char* Take(std::size_t bytes)
    {
        TMapping m;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            TMapping* pick = nullptr;
            for (TMapping& k : m_kept)
                if (k.data && (!pick || Better(k, *pick, bytes)))
                    pick = &k;
            if (pick)
                m = std::exchange(*pick, TMapping{});
        }
        if (!m.data)
            return FreshMapping(bytes);
        if (m.bytes > bytes)
            munmap(m.data + bytes, m.bytes - bytes);
        if (m.bytes >= bytes)
            return m.data;
        try {
            return RemapLarger(m.data, m.bytes, bytes);
        } catch (...) {
            munmap(m.data, m.bytes);
            throw;
        }
    }

    void Give(char* data, std::size_t bytes)
    {
#ifdef MADV_FREE
        madvise(data, bytes, MADV_FREE);
#endif
        TMapping given{data, bytes};
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            TMapping* slot = &m_kept[0];
            for (TMapping& k : m_kept)
                if (!k.data || (slot->data && k.bytes < slot->bytes))
                    slot = &k;
            // The smallest kept mapping (or an empty slot) makes way for a larger one.
            if (!slot->data || slot->bytes < given.bytes)
                std::swap(*slot, given);
        }
        if (given.data)
            munmap(given.data, given.bytes);
    }

private:
    struct TMapping {
        char* data = nullptr;
        std::size_t bytes = 0;
    };

    // One that fits is better than one that does not; of those that fit the
    // smallest, of those that do not the largest, whose pages all serve.
    static bool Better(const TMapping& k, const TMapping& pick, std::size_t bytes)
    {
        const bool fits = k.bytes >= bytes;
        if (fits != (pick.bytes >= bytes))
            return fits;
        return fits ? k.bytes < pick.bytes : k.bytes > pick.bytes;
    }

    std::mutex m_mutex;
    TMapping m_kept[2];
};

// Never destroyed: buffers in static objects may be released after it would be.
TKeptMappings& KeptMappings()
{
    static TKeptMappings* kept = new TKeptMappings;
    return *kept;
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
        TByteBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TByteBuffer::Release()
{
    if (m_mapped)
        KeptMappings().Give(m_data, m_capacity);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mapped = false;
}

void TByteBuffer::Discard()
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
        void* p = std::realloc(m_data, std::max<std::size_t>(capacity, 16));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<char*>(p);
        m_capacity = std::max<std::size_t>(capacity, 16);
        return;
    }
    const std::size_t bytes = RoundUp(capacity, kHugePage);
    if (m_mapped) {
        m_data = RemapLarger(m_data, m_capacity, bytes);
    } else {
        char* p = KeptMappings().Take(bytes);
        if (m_size)
            std::memcpy(p, m_data, m_size);
        std::free(m_data);
        m_data = p;
        m_mapped = true;
    }
    m_capacity = bytes;
}
