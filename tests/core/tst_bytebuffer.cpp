// Byte buffers of documents: their bytes survive growth from the heap into
// a mapping and from a mapping into a larger one, and the mappings released
// by one document serve the next, cut or grown to size, in full.

#include "bytebuffer.h"

#include <QtTest>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

void Fill(TByteBuffer& buffer, char seed)
{
    for (std::size_t i = 0; i < buffer.Size(); ++i)
        buffer.Data()[i] = static_cast<char>(seed + static_cast<char>(i % 251));
}

bool Holds(const TByteBuffer& buffer, char seed, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (buffer.Data()[i] != static_cast<char>(seed + static_cast<char>(i % 251)))
            return false;
    return true;
}

// A buffer of `size` bytes, each of them written.
TByteBuffer Written(std::size_t size, char seed)
{
    TByteBuffer buffer;
    buffer.Resize(size);
    Fill(buffer, seed);
    return buffer;
}

} // namespace

class TestByteBuffer : public QObject {
    Q_OBJECT

private slots:
    void bytesSurviveGrowth();
    void releasedMappingServesTheNextBuffer();
    void keptMappingsAreCutOrGrownToSize();
};

void TestByteBuffer::bytesSurviveGrowth()
{
    TByteBuffer buffer = Written(1000, 'a');
    buffer.Resize(3 * kMiB); // from the heap into a mapping
    QVERIFY(Holds(buffer, 'a', 1000));
    Fill(buffer, 'b');
    buffer.Reserve(40 * kMiB); // into a larger mapping
    QVERIFY(Holds(buffer, 'b', 3 * kMiB));
    buffer.Resize(40 * kMiB);
    std::memset(buffer.Data() + 3 * kMiB, 'z', 37 * kMiB);
    QVERIFY(Holds(buffer, 'b', 3 * kMiB));

    const TByteBuffer copy = buffer;
    buffer.Data()[0] = '!';
    QCOMPARE(copy.Data()[0], 'b');
    QCOMPARE(copy.Size(), 40 * kMiB);
}

void TestByteBuffer::releasedMappingServesTheNextBuffer()
{
    // Two live buffers take whatever earlier releases kept.
    TByteBuffer live1 = Written(6 * kMiB, 'c');
    TByteBuffer live2 = Written(6 * kMiB, 'd');
    TByteBuffer released = Written(6 * kMiB, 'e');
    const char* address = released.Data();
    released.Release();

    TByteBuffer next = Written(5 * kMiB, 'f');
    QCOMPARE(next.Data(), address);
    // Neither the new buffer nor the live ones share a byte.
    QVERIFY(Holds(live1, 'c', live1.Size()));
    QVERIFY(Holds(live2, 'd', live2.Size()));
    QVERIFY(Holds(next, 'f', next.Size()));
}

// A request larger than every kept mapping grows one; a smaller one cuts
// one. Every byte of each buffer is usable while the others live.
void TestByteBuffer::keptMappingsAreCutOrGrownToSize()
{
    TByteBuffer live1 = Written(2 * kMiB, 'g');
    TByteBuffer live2 = Written(2 * kMiB, 'h');
    Written(4 * kMiB, 'i').Release();
    TByteBuffer grown = Written(9 * kMiB, 'j');
    Written(20 * kMiB, 'k').Release();
    TByteBuffer cut = Written(3 * kMiB, 'l');
    TByteBuffer fresh = Written(7 * kMiB, 'm');
    QVERIFY(Holds(grown, 'j', grown.Size()));
    QVERIFY(Holds(cut, 'l', cut.Size()));
    QVERIFY(Holds(fresh, 'm', fresh.Size()));
    QVERIFY(Holds(live1, 'g', live1.Size()));
    QVERIFY(Holds(live2, 'h', live2.Size()));
}

QTEST_APPLESS_MAIN(TestByteBuffer)
#include "tst_bytebuffer.moc"
