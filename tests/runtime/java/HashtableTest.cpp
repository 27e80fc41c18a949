// Hashtable and its enumerator: scripted put/remove sequences against the
// JDK's golden file (size, keys() and elements() order, text form), the
// table sizes and growth, the errors, and the Hashtable's own monitor.
#include <atomic>
#include <map>

#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Hashtable.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/ThreadTestSupport.h"
#include "tests/runtime/java/UtilTestSupport.h"

using namespace util_test;

namespace {

// Checks java_util_Hashtable and its enumerators by replaying golden operations and by small tests
// of growth, order, errors and locking. The scripted test keeps its tables in s_tables between
// lines, so each line works on the state left by the earlier ones. The threaded tests put theirs
// in s_held, since otherwise only plain C++ structs and locals point to them. Both statics are
// handed to TV_STATIC_RUN. Errors are pending exceptions, taken after the call that raised them,
// before the table's state is compared.
struct HashtableTestStatics {
    ObjectArray* s_tables;
    Object* s_held;
};
HashtableTestStatics g_hashtableTest;
TV_STATIC_RUN(ClassId::test(1), g_hashtableTest, &HashtableTestStatics::s_tables,
              &HashtableTestStatics::s_held);

class HashtableTest : public UtilFixture {};

// Null and empty texts get marks of their own, "<null>" and ".", so the two cannot be confused in
// a comparison.
std::string units(String* s) {
    if (s == nullptr) return "<null>";
    if (s->length() == 0) return ".";
    std::string out;
    char hex[8];
    for (int32_t i = 0; i < s->length(); ++i) {
        std::snprintf(hex, sizeof hex, "%04x", unsigned(s->m_chars[i]));
        out += hex;
    }
    return out;
}

// Uses up the enumerator. It asks hasMoreElements before each step, so a correct enumerator raises
// nothing and the order of the result is the enumeration order.
std::vector<Object*> drain(java_util_Hashtable_HashtableEnumerator* e) {
    std::vector<Object*> out;
    java_util_Enumeration* items = enumerationOf(e);
    while (items->hasMoreElements()) out.push_back(items->nextElement());
    return out;
}

std::string text(java_util_Hashtable* t) { return narrow(t->toString()); }

TEST_F(HashtableTest, ScriptedSequencesAgreeWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("hashtable.txt");
    ASSERT_GT(lines.size(), 500u) << "golden file missing";
    // Table ids in the golden file index this array directly, so they must lie between 0 and 15.
    g_hashtableTest.s_tables = newObjectArray(16);
    std::map<std::string, int> seen;
    for (const golden::Line& g : lines) {
        // Field 1 is the table id, 2 the op, 3 and 4 its arguments, 5 the result or exception, 6
        // the size, 7 the keys, 8 the elements and 9 the text form.
        ASSERT_EQ(g.fields.size(), 10u) << g.where();
        int id = std::stoi(g[1]);
        const std::string& op = g[2];
        SCOPED_TRACE(g.where() + " " + op + " " + g[3] + " " + g[4]);
        ++seen[op];
        Object** slot = &g_hashtableTest.s_tables->data()[id];
        auto* t = static_cast<java_util_Hashtable*>(*slot);
        // Stays "-" for new and clear, which return nothing to compare.
        std::string result = "-";
        if (op == "new") {
            t = g[3] == "-" ? newObject<java_util_Hashtable>()
                            : newObject<java_util_Hashtable>(intOf(g[3]));
            // The array's data is looked up again after the allocation, so the store does not
            // depend on the slot pointer taken before it.
            g_hashtableTest.s_tables->data()[id] = t;
        } else if (op == "put") {
            result = tokenOf(t->put(fromToken(g[3]), fromToken(g[4])));
        } else if (op == "remove") {
            result = tokenOf(t->remove(fromToken(g[3])));
        } else if (op == "get") {
            result = tokenOf(t->get(fromToken(g[3])));
        } else if (op == "containsKey") {
            result = std::to_string(int(t->containsKey(fromToken(g[3]))));
        } else if (op == "contains") {
            result = std::to_string(int(t->contains(fromToken(g[3]))));
        } else if (op == "clear") {
            t->clear();
        } else {
            ADD_FAILURE() << "unknown operation " << op;
            // Skips the state checks, since the slot of an unknown line may hold no table.
            continue;
        }
        std::string raised = takePending();
        EXPECT_EQ(raised.empty() ? result : raised, g[5]);
        // Size, keys and elements are compared after failing operations too, so an error that
        // altered the table is caught.
        EXPECT_EQ(t->size(), std::stoi(g[6]));
        EXPECT_EQ(listOf(drain(t->keys())), g[7]);
        EXPECT_EQ(listOf(drain(t->elements())), g[8]);
        // A "-" here means the line gives no text form to compare.
        if (g[9] != "-") {
            EXPECT_EQ(units(t->toString()), g[9]);
        }
    }
    for (const char* op : {"new", "put", "remove", "get", "containsKey", "contains", "clear"})
        EXPECT_GT(seen[op], 0) << op;
}

// ---- sizes and growth -------------------------------------------------------------------

TEST_F(HashtableTest, TablesGrowToTwiceAndOneAtThreeQuarters) {
    struct Case {
        int32_t capacity;  // -1: the default constructor
        int32_t buckets;
        int32_t threshold;
        // {puts, buckets after them}
        std::vector<std::pair<int, int32_t>> growth;
    };
    // The threshold is buckets * 75 / 100, rounded down, and a put of a new key that finds the
    // size at the threshold first grows the table to twice the buckets plus one. With 11 buckets
    // the threshold is 8, so the ninth put grows to 23, whose threshold is 17, and the eighteenth
    // to 47. Capacity 0 becomes one bucket with threshold 0, so its very first put grows it to 3.
    const Case cases[] = {
        {-1, 11, 8, {{8, 11}, {9, 23}, {17, 23}, {18, 47}, {36, 95}}},
        {0, 1, 0, {{1, 3}, {2, 3}, {3, 7}}},
        {1, 1, 0, {{1, 3}}},
        {4, 4, 3, {{3, 4}, {4, 9}}},
        {100, 100, 75, {{75, 100}, {76, 201}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        auto* t = c.capacity < 0 ? newObject<java_util_Hashtable>()
                                 : newObject<java_util_Hashtable>(c.capacity);
        EXPECT_EQ(t->capacity(), c.buckets);
        EXPECT_EQ(t->threshold, c.threshold);
        // Runs on across the growth pairs, so their put counts are totals for one table. Each key
        // is a new number, which is why the size must equal the count.
        int put = 0;
        for (auto [puts, buckets] : c.growth) {
            while (put < puts) t->put(newObject<java_lang_Integer>(put++), getStringConstant(14));
            EXPECT_EQ(t->capacity(), buckets) << "after " << puts << " puts";
            EXPECT_EQ(t->threshold, buckets * 75 / 100);
            EXPECT_EQ(t->size(), puts);
        }
    }
}

TEST_F(HashtableTest, KeysInOneBucketComeNewestFirst) {
    auto* t = newObject<java_util_Hashtable>();
    t->put(fromToken("i1"), fromToken("sone"));
    // Both 1 and 12 leave 1 when divided by 11 buckets, so they share a chain and the later key
    // goes to its head.
    t->put(fromToken("i12"), fromToken("stwelve"));
    EXPECT_EQ(listOf(drain(t->keys())), "i12,i1");
    EXPECT_EQ(text(t), "{12=twelve, 1=one}");
    t->put(fromToken("i5"), fromToken("sfive"));
    // Buckets are walked from the highest down: 5 comes before bucket 1, where 12 still precedes
    // 1.
    EXPECT_EQ(listOf(drain(t->keys())), "i5,i12,i1");
    EXPECT_EQ(text(newObject<java_util_Hashtable>()), "{}");
}

// ---- errors ---------------------------------------------------------------------------

TEST_F(HashtableTest, NullKeysAndValuesRaiseAndChangeNothing) {
    struct Case {
        const char* what;
        void (*act)(java_util_Hashtable* t, Object* key);
    };
    // The key passed in is already in the table, so "put null value" would overwrite an existing
    // entry if the check came too late.
    const Case cases[] = {
        {"put null key", [](java_util_Hashtable* t, Object*) { t->put(nullptr, fromToken("i1")); }},
        {"put null value", [](java_util_Hashtable* t, Object* key) { t->put(key, nullptr); }},
        {"get null", [](java_util_Hashtable* t, Object*) { t->get(nullptr); }},
        {"containsKey null", [](java_util_Hashtable* t, Object*) { t->containsKey(nullptr); }},
        {"remove null", [](java_util_Hashtable* t, Object*) { t->remove(nullptr); }},
        {"contains null", [](java_util_Hashtable* t, Object*) { t->contains(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = newObject<java_util_Hashtable>();
        Object* key = fromToken("sk");
        t->put(key, fromToken("sold"));
        c.act(t, key);
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, ClassId::java_lang_NullPointerException);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(text(t), "{k=old}");
        // The error path must leave the monitor as well; an entry left behind would block every
        // other thread that uses this table.
        EXPECT_EQ(monitorEntryCount(t), 0) << "the monitor is left";
    }
}

TEST_F(HashtableTest, NegativeCapacityLeavesTheHashtableWithoutATable) {
    // The constructor's exception is only pending, so newObject still hands back an object, one
    // whose table was never set.
    auto* t = newObject<java_util_Hashtable>(-1);
    Raised r = takeRaised();
    EXPECT_EQ(r.classId, ClassId::java_lang_IllegalArgumentException);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(t->table, nullptr);
    // Its members report and answer nothing rather than crash.
    text_test::LogCapture log;
    EXPECT_EQ(t->put(fromToken("i1"), fromToken("i2")), nullptr);
    EXPECT_EQ(t->get(fromToken("i1")), nullptr);
    EXPECT_EQ(t->size(), 0);
    EXPECT_FALSE(enumerationOf(t->keys())->hasMoreElements());
    EXPECT_NE(log.text().find("Hashtable: no table"), std::string::npos);
}

TEST_F(HashtableTest, EnumeratorPastTheEndRaisesNoSuchElement) {
    auto* t = newObject<java_util_Hashtable>();
    java_util_Enumeration* keys = enumerationOf(t->keys());
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->hasMoreElements());
    // Running past the end gives null and a pending exception, while hasMoreElements just answers
    // false.
    EXPECT_EQ(keys->nextElement(), nullptr);
    Raised r = takeRaised();
    EXPECT_EQ(r.classId, ClassId::java_util_NoSuchElementException);
    EXPECT_EQ(r.message, "Hashtable Enumerator");

    t->put(fromToken("sA"), fromToken("i1"));
    java_util_Enumeration* values = enumerationOf(t->elements());
    EXPECT_EQ(tokenOf(values->nextElement()), "i1");
    // The single entry is used up without hasMoreElements being asked, so nextElement must find
    // the end by itself.
    EXPECT_EQ(values->nextElement(), nullptr);
    EXPECT_EQ(takeRaised().classId, ClassId::java_util_NoSuchElementException);
}

// An interface that the object does not implement gives null, and the Hashtable itself is not an
// Enumeration; only the objects from keys() and elements() are.
TEST_F(HashtableTest, EnumeratorAnswersOnlyTheEnumerationInterface) {
    auto* e = newObject<java_util_Hashtable>()->keys();
    EXPECT_NE(e->getInterface(ClassId::java_util_Enumeration), nullptr);
    EXPECT_EQ(e->getInterface(ClassId::java_lang_Runnable), nullptr);
    EXPECT_EQ(enumerationOf(newObject<java_util_Hashtable>()), nullptr);
}

// ---- the Hashtable's own monitor ------------------------------------------------------

struct Shared {
    java_util_Hashtable* table = nullptr;
    // 0 until the thread runs, 1 just before its put, 2 once the put has returned.
    std::atomic<int> stage{0};
};

TEST_F(HashtableTest, PutWaitsForTheHashtablesMonitor) {
    using namespace thread_test;
    Shared s;
    // Capacity 0 makes the first put rehash, so the test covers that path as well as the plain
    // wait; the 3 buckets checked at the end confirm it.
    s.table = newObject<java_util_Hashtable>(0);
    g_hashtableTest.s_held = s.table;
    // Taken before the thread starts, so its put cannot get in first.
    monitorEnter(s.table);
    auto* other = newObject<TestThread>(
        [](TestThread* self) {
            Shared* s = self->as<Shared>();
            s->stage = 1;
            // The rehash retry leaves and enters the monitor again.
            s->table->put(newObject<java_lang_Integer>(1), newObject<java_lang_Integer>(2));
            s->stage = 2;
        },
        &s);
    other->start();
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 1; }));
    // Stage 1 is set before put is called, so seeing it proves nothing yet. The pause gives the
    // thread time to reach the monitor, or to run through if put did not wait.
    java_lang_Thread::sleep(30);
    EXPECT_EQ(s.stage.load(), 1) << "put waits for the monitor";
    EXPECT_EQ(s.table->size(), 0);
    monitorExit(s.table);
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 2; }));
    other->join();
    EXPECT_EQ(s.table->size(), 1);
    EXPECT_EQ(s.table->capacity(), 3);
    // The rehash's extra leave and enter must balance, or an entry would remain after put
    // returned.
    EXPECT_EQ(monitorEntryCount(s.table), 0);
}

struct Writer {
    java_util_Hashtable* table = nullptr;
    int32_t first = 0;
    std::atomic<int>* done = nullptr;
};

TEST_F(HashtableTest, ConcurrentPutsLoseNothing) {
    using namespace thread_test;
    std::atomic<int> done{0};
    // Starting from one bucket, the table grows through 3, 7, 15 and on to 8191, so both threads
    // meet many rehashes.
    auto* table = newObject<java_util_Hashtable>(0);
    g_hashtableTest.s_held = table;
    // Keys of their own from each thread, and 100 keys that both put.
    Writer writers[2] = {{table, 0, &done}, {table, 1500, &done}};
    auto body = [](TestThread* self) {
        Writer* w = self->as<Writer>();
        for (int32_t i = 0; i < 1500; ++i) {
            w->table->put(newObject<java_lang_Integer>(w->first + i), getStringConstant(14));
            // i / 15 runs from 0 to 99, so both threads put the keys 5000 to 5099 and each must
            // end up as one entry.
            if (i % 15 == 0)
                w->table->put(newObject<java_lang_Integer>(5000 + i / 15), getStringConstant(14));
        }
        ++*w->done;
    };
    auto* a = newObject<TestThread>(body, &writers[0]);
    auto* b = newObject<TestThread>(body, &writers[1]);
    a->start();
    b->start();
    ASSERT_TRUE(waitFor([&] { return done.load() == 2; }, std::chrono::milliseconds(60000)));
    a->join();
    b->join();
    // Twice 1500 own keys plus 100 shared ones. A lost put would give less, a shared key entered
    // twice would give more.
    EXPECT_EQ(table->size(), 3100);
    // Walks the chains, so the entries themselves must agree with the size counter.
    EXPECT_EQ(int32_t(drain(table->keys()).size()), 3100);
    // The first and last key of each of the three ranges.
    for (int32_t k : {0, 1499, 1500, 2999, 5000, 5099})
        EXPECT_NE(table->get(newObject<java_lang_Integer>(k)), nullptr) << k;
}

}  // namespace
