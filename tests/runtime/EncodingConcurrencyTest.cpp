// Two registered threads decode different texts through the one scratch
// buffer, collections included, and never see each other's text.
#include <atomic>
#include <thread>

#include "runtime/Thread.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

constexpr int kDecodes = 100000;

struct Worker {
    std::u16string expected;
    std::vector<uint8_t> bytes;
    std::atomic<int> mismatches{0};
    std::atomic<int> done{0};
};

void decodeLoop(RuntimeProcess* impl, int entry, Worker* w, const char* charset) {
    impl->attachCurrentThread(entry);
    ByteArray* bytes = byteArray(w->bytes);
    String* name = newStringFromCString(charset);
    for (int i = 0; i < kDecodes; ++i) {
        String* s = newObject<String>(bytes, name);
        if (s == nullptr || units(s) != w->expected) w->mismatches.fetch_add(1);
    }
    // The objects above were kept alive by this stack only.
    impl->releaseThread(entry);
    w->done.store(1);
}

class EncodingConcurrencyTest : public RuntimeFixture {};

TEST_F(EncodingConcurrencyTest, TwoThreadsDecodeThroughTheScratchBufferWithoutMixing) {
    Worker utf8, sjis;
    utf8.expected = u"caf\u00e9 \u20ac text of the game thread";  // longer than 14: a heap block
    utf8.bytes = {'c', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x82, 0xAC};
    for (char c : std::string(" text of the game thread")) utf8.bytes.push_back(uint8_t(c));
    sjis.expected = u"\u82a0answer\u00b1";
    sjis.bytes = {0x82, 0xA0, 'a', 'n', 's', 'w', 'e', 'r', 0xB1};

    int first = impl->addThread(newObject<java_lang_Thread>());
    int second = impl->addThread(newObject<java_lang_Thread>());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    uint64_t collectionsBefore = om()->collections();
    std::thread a(decodeLoop, impl, first, &utf8, "UTF-8");
    std::thread b(decodeLoop, impl, second, &sjis, "SJIS");
    // This registered thread parks whenever a worker collects.
    while (utf8.done.load() == 0 || sjis.done.load() == 0) {
        parkForCollection();
        Sleep(1);
    }
    a.join();
    b.join();
    EXPECT_EQ(utf8.mismatches.load(), 0);
    EXPECT_EQ(sjis.mismatches.load(), 0);
    EXPECT_GT(om()->collections(), collectionsBefore) << "no collection ran during the decodes";
}

}  // namespace
