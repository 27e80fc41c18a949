// The nine array classes: construction, element data, element operations,
// CharArray::toString and multi-dimensional arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MemoryManager.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

// Drives the runtime's array functions: the makers, checked loads and stores, bulk fills,
// conversion to text and nested arrays. Bad calls are judged by their log, so those tests capture
// standard output around the call and compare the report as well as the result. The tests of
// construction loop over one table of makers, so a new array kind needs a row there. Several tests
// end with the array heap's Check, to look for damage that a wrong write would leave behind.
std::string text(String* s) {
    if (s == nullptr) return "<null>";
    std::string out;
    for (int32_t i = 0; i < s->length(); ++i) out += char(s->m_chars[i]);
    return out;
}

// Works on bytes, so one loop fits every element type: 37 longs are 37 * 8 = 296 bytes. With a
// length of 0 or less the loop does not run, and m_data may be null.
bool allZero(const Array* a) {
    const auto* p = static_cast<const unsigned char*>(a->m_data);
    for (int32_t i = 0; i < a->m_length * a->elementSize(); ++i)
        if (p[i] != 0) return false;
    return true;
}

// Steps on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// One array kind: how to make it, and the class id and element size it must then report.
struct Kind {
    const char* name;
    std::function<Array*(int32_t)> make;
    uint16_t classId;
    int32_t elementSize;
};

const std::vector<Kind>& kinds() {
    // Built on first use and then shared by the tests. The lambdas name Array* as their result so
    // that makers with different return types fit one function type. The 8 for Object is the size
    // of a pointer in a 64-bit build.
    static const std::vector<Kind> all = {
        {"Object", [](int32_t n) -> Array* { return newObjectArray(n); }, ClassId::ObjectArray, 8},
        {"Bool", [](int32_t n) -> Array* { return newBoolArray(n); }, ClassId::BoolArray, 1},
        {"Byte", [](int32_t n) -> Array* { return newByteArray(n); }, ClassId::ByteArray, 1},
        {"Char", [](int32_t n) -> Array* { return newCharArray(n); }, ClassId::CharArray, 2},
        {"Short", [](int32_t n) -> Array* { return newShortArray(n); }, ClassId::ShortArray, 2},
        {"Int", [](int32_t n) -> Array* { return newIntArray(n); }, ClassId::IntArray, 4},
        {"Long", [](int32_t n) -> Array* { return newLong64Array(n); }, ClassId::Long64Array, 8},
        {"Float", [](int32_t n) -> Array* { return newFloatArray(n); }, ClassId::FloatArray, 4},
        {"Double", [](int32_t n) -> Array* { return newDoubleArray(n); }, ClassId::DoubleArray, 8},
    };
    return all;
}

}  // namespace

class ArrayTest : public RuntimeFixture {};

TEST_F(ArrayTest, EveryKindHasItsSizeAndZeroedOwnedData) {
    for (const Kind& k : kinds()) {
        // Dirty a block of exactly the size the array will need, free it, so
        // the array's data reuses it.
        const int32_t length = 37;
        void* dirty = allocNativeBuffer(size_t(length) * size_t(k.elementSize));
        // For Int this marks 37 * 4 = 148 bytes. If the maker did not clear its data, allZero
        // would find the 0xAB bytes.
        std::memset(dirty, 0xAB, size_t(length) * size_t(k.elementSize));
        freeNativeBuffer(dirty);

        Array* a = k.make(length);
        ASSERT_NE(a, nullptr) << k.name;
        EXPECT_EQ(a->m_classId, k.classId) << k.name;
        EXPECT_EQ(a->elementSize(), k.elementSize) << k.name;
        EXPECT_EQ(a->m_length, length);
        EXPECT_EQ(a->m_collectable, 1);
        ASSERT_NE(a->m_data, nullptr);
        // The zero check that follows proves something only if the array really got the dirty
        // block back, so a change in how the heap picks blocks fails here first.
        EXPECT_EQ(a->m_data, dirty) << k.name << ": the freed block was not reused";
        EXPECT_TRUE(allZero(a)) << k.name;
        EXPECT_TRUE(om()->isTracked(a));

        bool owned = false;
        // The heap keeps the address of the field that points to a block, not the address of the
        // array, as the block's owner. A block that is not found in the heap leaves owned false.
        app->m_arrayHeap->ForEachBlock([&](const MemoryManager::Block& b) {
            if (b.used && b.data == a->m_data) owned = b.owner == &a->m_data;
        });
        EXPECT_TRUE(owned) << k.name;

        Array* empty = k.make(0);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->m_length, 0);
        // An array of length 0 has no data block, so m_data can be null although the array itself
        // is valid.
        EXPECT_EQ(empty->m_data, nullptr) << k.name;
    }
}

TEST_F(ArrayTest, NegativeLengthIsReportedAndKept) {
    for (const Kind& k : kinds()) {
        testing::internal::CaptureStdout();
        // The maker still returns an array, with the length as given and no data, so code that
        // reads m_length can meet a value below 0.
        Array* a = k.make(-3);
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(a, nullptr) << k.name;
        EXPECT_EQ(a->m_length, -3);
        EXPECT_EQ(a->m_data, nullptr);
        // The whole log is compared, so a second report would fail the test too.
        EXPECT_EQ(log, "length of array should be >= 0\nstacktrace:\n\n") << k.name;
    }
}

TEST_F(ArrayTest, DestroyArrayDataFreesTheBlock) {
    IntArray* a = newIntArray(100);
    // Read while the 100 ints, 400 bytes of data, are still held; the array object itself stays
    // alive, so the drop shows the data block alone.
    int32_t used = app->m_arrayHeap->heapUsed();
    destroyArrayData(a);
    EXPECT_EQ(a->m_data, nullptr);
    EXPECT_LT(app->m_arrayHeap->heapUsed(), used);
    destroyArrayData(a);  // twice is harmless
    EXPECT_TRUE(app->m_arrayHeap->Check());
}

TEST_F(ArrayTest, LoadsExtendBySign) {
    ByteArray* bytes = newByteArray(2);
    CharArray* chars = newCharArray(2);
    ShortArray* shorts = newShortArray(2);
    IntArray* ints = newIntArray(2);
    Long64Array* longs = newLong64Array(2);

    // The low 8 bits are kept and come back with their sign: 0xFF loads as -1.
    arrayStoreByte(bytes, 1, 0xFF);
    EXPECT_EQ(arrayLoadByte(bytes, 1), -1);
    arrayStoreShort(chars, 1, 0xFFFF);
    EXPECT_EQ(arrayLoadChar(chars, 1), 65535);
    // The same 16 bits read two ways: 0xFFFF is 65535 as a char and -1 as a short. Both loads take
    // a CharArray or a ShortArray, as the lines below show for the other kind.
    EXPECT_EQ(arrayLoadShort(chars, 1), -1);
    // 0x18000 loses its top bit and leaves 0x8000, which is -32768 as a short and 32768 as a char.
    arrayStoreShort(shorts, 0, 0x18000);  // only 16 bits are stored
    EXPECT_EQ(arrayLoadShort(shorts, 0), -32768);
    EXPECT_EQ(arrayLoadChar(shorts, 0), 0x8000);
    arrayStoreInt(ints, 1, -5);
    EXPECT_EQ(arrayLoadInt(ints, 1), -5);
    EXPECT_EQ(ints->get(1), -5);
    // The value comes in as a low and a high word: 0xFFFFFFFF and 1 make 0x1FFFFFFFF. The low word
    // is negative as an int32_t, so extending its sign before the two are joined would spoil the
    // high word.
    arrayStoreLong(longs, 1, int32_t(0xFFFFFFFF), 1);
    EXPECT_EQ(arrayLoadLong(longs, 1), 0x1FFFFFFFFll);
    // Element 1 starts 8 bytes into the data, so its two halves are words 2 and 3.
    const auto* words = static_cast<const uint32_t*>(longs->m_data);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);  // low word first
    EXPECT_EQ(words[3], 1u);
    EXPECT_EQ(arrayLoadByte(bytes, 0), 0);
}

TEST_F(ArrayTest, ReferenceElements) {
    ObjectArray* refs = newObjectArray(3);
    String* s = newStringFromCString("x");
    arrayStoreRef(refs, 2, s);
    EXPECT_EQ(arrayLoadRef(refs, 2), s);
    EXPECT_EQ(refs->data()[2], s);
    EXPECT_EQ(arrayLoadRef(refs, 0), nullptr);
}

// An index outside the array is reported and never reaches memory outside
// its data; a null or freed array is a NullPointer report; the wrong kind of
// array a check-cast report.
TEST_F(ArrayTest, BadAccessIsReportedAndTouchesNothing) {
    IntArray* ints = newIntArray(3);
    // Filled with a marker below, so that a store past the end of ints that lands in this array
    // shows up.
    IntArray* neighbour = newIntArray(3);
    ByteArray* bytes = newByteArray(3);
    CharArray* chars = newCharArray(3);
    Long64Array* longs = newLong64Array(3);
    ObjectArray* refs = newObjectArray(3);
    for (int i = 0; i < 3; ++i) neighbour->data()[i] = 0x5A5A5A5A;
    PlainObject freed(ClassId::IntArray);
    freed.m_classId = ClassId::kFreed;
    // Only the class id says that this object is freed; its memory is still valid. It is not a
    // real array, so the load has to stop at the id, before it reads a length or data.
    Array* freedArray = reinterpret_cast<Array*>(&freed);

    struct Case {
        const char* what;
        std::function<int64_t()> op;
        const char* message;
    };
    // Gives the loads of references the same result type as the other operations; null becomes 0
    // and passes the same check.
    auto word = [](const Object* o) { return int64_t(reinterpret_cast<intptr_t>(o)); };
    const char* bounds = "ArrayIndexOutOfBounds";
    // For a length of 3, index 3 is the first one past the end and -1 the last one before the
    // start. INT32_MAX is there for an offset worked out in 32 bits before the check, since four
    // times it overflows. The kind goes by class and not by element size: longs and references
    // both take 8 bytes, yet neither may be read as the other.
    const std::vector<Case> cases = {
        {"store int -1", [&] { arrayStoreInt(ints, -1, 7); return 0; }, bounds},
        {"store int 3", [&] { arrayStoreInt(ints, 3, 7); return 0; }, bounds},
        {"store int huge", [&] { arrayStoreInt(ints, INT32_MAX, 7); return 0; }, bounds},
        {"load int 3", [&] { return arrayLoadInt(ints, 3); }, bounds},
        {"store byte 3", [&] { arrayStoreByte(bytes, 3, 7); return 0; }, bounds},
        {"load byte -1", [&] { return arrayLoadByte(bytes, -1); }, bounds},
        {"store short 3", [&] { arrayStoreShort(chars, 3, 7); return 0; }, bounds},
        {"load char 3", [&] { return arrayLoadChar(chars, 3); }, bounds},
        {"store long 3", [&] { arrayStoreLong(longs, 3, 1, 1); return 0; }, bounds},
        {"load long -1", [&] { return arrayLoadLong(longs, -1); }, bounds},
        {"store ref 3", [&] { arrayStoreRef(refs, 3, refs); return 0; }, bounds},
        {"load ref 3", [&] { return word(arrayLoadRef(refs, 3)); }, bounds},
        {"get 3", [&] { return ints->get(3); }, bounds},
        {"set -1", [&] { ints->set(-1, 7); return 0; }, bounds},
        {"null store", [&] { arrayStoreInt(nullptr, 0, 7); return 0; }, "NullPointer"},
        {"null load", [&] { return arrayLoadChar(nullptr, 0); }, "NullPointer"},
        {"freed load", [&] { return arrayLoadInt(freedArray, 0); }, "NullPointer"},
        {"int from bytes", [&] { return arrayLoadInt(bytes, 0); }, "check cast"},
        {"int into refs", [&] { arrayStoreInt(refs, 0, 7); return 0; }, "check cast"},
        {"long from refs", [&] { return arrayLoadLong(refs, 0); }, "check cast"},
        {"ref from longs",
         [&] { return word(arrayLoadRef(reinterpret_cast<ObjectArray*>(longs), 0)); },
         "check cast"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int64_t result = c.op();
        std::string log = testing::internal::GetCapturedStdout();
        // A load that is refused must answer 0. The lambdas around the stores return 0 themselves,
        // so for a store the log and the memory checks after the loop carry the test.
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(log, std::string(c.message) + "\nstacktrace:\n\n") << c.what;
    }
    // The elements inside the arrays must be untouched too, so a bad index may not be moved into
    // range and then used.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ints->data()[i], 0);
        EXPECT_EQ(neighbour->data()[i], 0x5A5A5A5A);
        EXPECT_EQ(refs->data()[i], nullptr);
    }
    EXPECT_TRUE(app->m_arrayHeap->Check());
}

TEST_F(ArrayTest, FillsAreCutToTheLength) {
    IntArray* ints = newIntArray(3);
    IntArray* neighbour = newIntArray(3);
    const int32_t values[] = {1, -2, 3, 4, 5};
    // Five values for three elements: 4 and 5 must be dropped and not written behind the data.
    arrayFillInt(ints, 5, values);
    // Here the count is below the length, so only two elements are written and element 2 keeps its
    // 0.
    arrayFillInt(neighbour, 2, values);
    EXPECT_EQ(ints->data()[0], 1);
    EXPECT_EQ(ints->data()[1], -2);
    EXPECT_EQ(ints->data()[2], 3);
    EXPECT_EQ(neighbour->data()[1], -2);
    EXPECT_EQ(neighbour->data()[2], 0);

    ByteArray* bytes = newByteArray(2);
    const int8_t b[] = {-1, 2, 3};
    arrayFillByte(bytes, 3, b);
    EXPECT_EQ(arrayLoadByte(bytes, 0), -1);
    EXPECT_EQ(arrayLoadByte(bytes, 1), 2);

    CharArray* chars = newCharArray(4);
    const uint16_t c[] = {0xFFFF, 'a'};
    arrayFillChar(chars, 2, c);
    EXPECT_EQ(arrayLoadChar(chars, 0), 0xFFFF);
    EXPECT_EQ(arrayLoadChar(chars, 1), 'a');
    EXPECT_EQ(arrayLoadChar(chars, 2), 0);

    arrayFillInt(newIntArray(0), 5, values);  // no data: nothing written
    EXPECT_TRUE(app->m_arrayHeap->Check());
}

TEST_F(ArrayTest, CharArrayToStringStopsAtTheFirstZero) {
    // The rows with a zero inside pass their length to the string; the literal alone would end at
    // that zero, and the array would never hold what follows it.
    struct Case { std::u16string units; const char* expected; };
    const Case cases[] = {
        {std::u16string(u"ab\0c", 4), "ab"},
        {u"abc", "abc"},
        {std::u16string(u"\0a", 2), ""},
        {u"", ""},
        {u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        // The array gets no terminator: "abc" fills exactly 3 elements, so toString must stop at
        // the length as well as at a zero. The empty row makes an array without data, which must
        // still give an empty String and not null.
        CharArray* a = newCharArray(int32_t(c.units.size()));
        for (size_t i = 0; i < c.units.size(); ++i) a->data()[i] = c.units[i];
        String* s = a->toString();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_classId, ClassId::String);
        EXPECT_EQ(text(s), c.expected);
        // A String keeps a zero unit right behind its last character, outside its length.
        EXPECT_EQ(s->m_chars[s->length()], 0);
    }
}

TEST_F(ArrayTest, MultiDimensionalShapes) {
    // "[[I" 2 x 3: two int arrays of three.
    const int32_t twoByThree[] = {2, 3};
    // The descriptor gives the number of levels and the kind of the innermost array; the lengths
    // give the sizes from the outside in, and the second argument says how many of them to use.
    Array* grid = newMultiArray("[[I", 2, twoByThree);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->m_classId, ClassId::ObjectArray);
    ASSERT_EQ(grid->m_length, 2);
    auto* rows = static_cast<ObjectArray*>(grid);
    for (int i = 0; i < 2; ++i) {
        auto* row = static_cast<Array*>(rows->data()[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->m_classId, ClassId::IntArray);
        EXPECT_EQ(row->m_length, 3);
        EXPECT_TRUE(allZero(row));
    }
    // Each row must be an array of its own, or a store into one would show in the other.
    EXPECT_NE(rows->data()[0], rows->data()[1]);

    // One length only: the inner dimension stays null.
    const int32_t two[] = {2};
    auto* outer = static_cast<ObjectArray*>(newMultiArray("[[I", 1, two));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->m_length, 2);
    EXPECT_EQ(outer->data()[0], nullptr);
    EXPECT_EQ(outer->data()[1], nullptr);

    // Three dimensions, two lengths: two levels of object arrays, nulls below.
    auto* cube = static_cast<ObjectArray*>(newMultiArray("[[[I", 2, twoByThree));
    ASSERT_NE(cube, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* plane = static_cast<ObjectArray*>(cube->data()[i]);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->m_classId, ClassId::ObjectArray);
        EXPECT_EQ(plane->m_length, 3);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(plane->data()[j], nullptr);
    }

    // The leaf kind follows the descriptor's element character.
    struct Leaf { const char* descriptor; uint16_t classId; };
    const Leaf leaves[] = {
        {"[[B", ClassId::ByteArray}, {"[[C", ClassId::CharArray}, {"[[D", ClassId::DoubleArray},
        {"[[F", ClassId::FloatArray}, {"[[I", ClassId::IntArray}, {"[[J", ClassId::Long64Array},
        {"[[S", ClassId::ShortArray}, {"[[Z", ClassId::BoolArray},
        {"[[Ljava/lang/String;", ClassId::ObjectArray},
    };
    for (const Leaf& l : leaves) {
        auto* a = static_cast<ObjectArray*>(newMultiArray(l.descriptor, 2, twoByThree));
        ASSERT_NE(a, nullptr) << l.descriptor;
        // Two lengths for two levels reach the innermost arrays, so their class id shows the kind.
        // Elements named by a class give a plain ObjectArray, whatever the class is.
        EXPECT_EQ(a->data()[1]->m_classId, l.classId) << l.descriptor;
    }
}

TEST_F(ArrayTest, MultiArrayEdgeCases) {
    // A negative inner length gives inner arrays with that length, each reported.
    const int32_t lengths[] = {2, -1};
    testing::internal::CaptureStdout();
    auto* a = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<Array*>(a->data()[0])->m_length, -1);
    // One report for each of the two inner arrays; the outer length of 2 is valid and adds none.
    EXPECT_EQ(count(log, "length of array should be >= 0"), 2u);

    // An empty outer dimension has nothing to fill.
    const int32_t zero[] = {0, 5};
    auto* empty = newMultiArray("[[I", 2, zero);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_length, 0);

    // More dimensions than the descriptor has levels, or none: reported, null.
    for (int32_t dims : {0, 3}) {
        // Holds three lengths so that even dims 3 has a full list, and only the two levels of the
        // descriptor can be the reason for the refusal.
        const int32_t three[] = {1, 1, 1};
        testing::internal::CaptureStdout();
        Array* bad = newMultiArray("[[I", dims, three);
        log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bad, nullptr);
        EXPECT_NE(log.find("newMultiArray"), std::string::npos);
    }
    testing::internal::CaptureStdout();
    // A descriptor without a bracket has no array level, so even one dimension is too many. The
    // log is captured just to keep it out of the test's output.
    EXPECT_EQ(newMultiArray("I", 1, zero), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST_F(ArrayTest, DataFallsBackToTheSystemAllocatorWhenTheArrayHeapIsFull) {
    // Starts again with 64 KB, 65536 bytes, as the second size. The 100000 ints below need 400000
    // bytes and cannot fit in such an array heap.
    stopRuntime();
    startRuntime(1 << 20, 64 << 10);
    testing::internal::CaptureStdout();
    IntArray* big = newIntArray(100000);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(big, nullptr);
    ASSERT_NE(big->m_data, nullptr);
    EXPECT_FALSE(app->m_arrayHeap->Contains(big->m_data));
    EXPECT_TRUE(allZero(big));
    // Writing the last element and reading it through the checked load shows that the block has
    // its full size and that loads do not care where the data lies.
    big->data()[99999] = 1;
    EXPECT_EQ(arrayLoadInt(big, 99999), 1);
}
