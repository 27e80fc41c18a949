// Vector and Stack: scripted operations against the JDK's golden file, the
// rules where the class departs from it, the cleared slots the collector
// sees, and the Vector's own monitor.
#include <atomic>
#include <map>

#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Vector.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/ThreadTestSupport.h"
#include "tests/runtime/java/UtilTestSupport.h"

using namespace util_test;

namespace {

// The scenario Vectors live here between the lines of a script.
struct VectorTestStatics {
    ObjectArray* s_vectors;
    Object* s_held;
};
// Objects stored here stay referenced while a test lets go of its local pointers.
VectorTestStatics g_vectorTest;
TV_STATIC_RUN(ClassId::test(1), g_vectorTest, &VectorTestStatics::s_vectors,
              &VectorTestStatics::s_held);

class VectorTest : public UtilFixture {};

// Reads the storage directly rather than through elementAt, so it raises nothing. At count zero
// the loop never touches elementData, which may be null.
std::vector<Object*> elementsOf(java_util_Vector* v) {
    std::vector<Object*> out;
    for (int32_t i = 0; i < v->elementCount; ++i) out.push_back(v->elementData->data()[i]);
    return out;
}

// Runs one line's operation; answers its result token.
std::string run(java_util_Vector*& v, const golden::Line& g) {
    // Field 2 is the operation and fields 3 and 4 its arguments. The Vector comes in by reference
    // because "new", "copy" and "stack" replace it, and the caller must store the replacement.
    const std::string& op = g[2];
    const std::string& a = g[3];
    const std::string& b = g[4];
    // Only the Stack lines use it.
    auto stack = [&v] { return static_cast<java_util_Stack*>(v); };
    // Operations that return nothing keep "-" as their result, which the golden line must carry
    // too.
    std::string result = "-";
    if (op == "new") {
        // A "-" picks the constructor without arguments; otherwise the two arguments are the
        // initial capacity and the increment.
        v = a == "-" ? newObject<java_util_Vector>() : newObject<java_util_Vector>(intOf(a), intOf(b));
    } else if (op == "copy") {
        // Here the argument is the slot of another scenario Vector, not an element: "i2" copies
        // the one in slot 2.
        v = newObject<java_util_Vector>(
            static_cast<java_util_Vector*>(g_vectorTest.s_vectors->data()[intOf(a)]));
    } else if (op == "stack") {
        v = newObject<java_util_Stack>();
    } else if (op == "addElement") {
        v->addElement(fromToken(a));
    } else if (op == "insertElementAt") {
        v->insertElementAt(fromToken(a), intOf(b));
    } else if (op == "removeElementAt") {
        v->removeElementAt(intOf(a));
    } else if (op == "removeElement") {
        result = std::to_string(int(v->removeElement(fromToken(a))));
    } else if (op == "setElementAt") {
        v->setElementAt(fromToken(a), intOf(b));
    } else if (op == "elementAt") {
        result = tokenOf(v->elementAt(intOf(a)));
    } else if (op == "indexOf") {
        // fromToken makes a fresh Integer, so finding "i5" depends on comparing values, not on
        // object identity.
        result = std::to_string(v->indexOf(fromToken(a)));
    } else if (op == "indexOfFrom") {
        result = std::to_string(v->indexOf(fromToken(a), intOf(b)));
    } else if (op == "lastIndexOf") {
        result = std::to_string(v->lastIndexOf(fromToken(a)));
    } else if (op == "lastIndexOfFrom") {
        result = std::to_string(v->lastIndexOf(fromToken(a), intOf(b)));
    } else if (op == "contains") {
        result = std::to_string(int(v->contains(fromToken(a))));
    } else if (op == "setSize") {
        v->setSize(intOf(a));
    } else if (op == "ensureCapacity") {
        v->ensureCapacity(intOf(a));
    } else if (op == "trimToSize") {
        v->trimToSize();
    } else if (op == "removeAllElements") {
        v->removeAllElements();
    } else if (op == "firstElement") {
        result = tokenOf(v->firstElement());
    } else if (op == "lastElement") {
        result = tokenOf(v->lastElement());
    } else if (op == "isEmpty") {
        result = std::to_string(int(v->isEmpty()));
    } else if (op == "copyInto") {
        // The target is one slot longer than the Vector and prefilled with 99, so the result also
        // shows that copyInto leaves the slot after the last element alone. Elements 1 and 2 give
        // "i1,i2,i99".
        ObjectArray* dst = newObjectArray(v->size() + 1);
        for (int32_t i = 0; i < dst->m_length; ++i) dst->data()[i] = fromToken("i99");
        v->copyInto(dst);
        result = listOf(std::vector<Object*>(dst->data(), dst->data() + dst->m_length));
    } else if (op == "push") {
        result = tokenOf(stack()->push(fromToken(a)));
    } else if (op == "pop") {
        result = tokenOf(stack()->pop());
    } else if (op == "peek") {
        result = tokenOf(stack()->peek());
    } else if (op == "search") {
        result = std::to_string(stack()->search(fromToken(a)));
    } else if (op == "empty") {
        result = std::to_string(int(stack()->empty()));
    } else {
        ADD_FAILURE() << "unknown operation " << op << " at " << g.where();
    }
    // A raised exception replaces whatever the operation returned, so elementAt past the end
    // answers "!AIOOBE". Taking it also clears it, so the next line starts with nothing pending.
    std::string raised = takePending();
    return raised.empty() ? result : raised;
}

// Each golden line names a slot, an operation and two arguments, then the expected result,
// capacity, size and element list. The state is compared after every line, including those that
// raise, so a wrong change shows at the line that caused it.
TEST_F(VectorTest, ScriptedOperationsAgreeWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("vector.txt");
    // Without this check a missing or cut-off file would let the loop pass with little or nothing
    // tested.
    ASSERT_GT(lines.size(), 400u) << "golden file missing";
    // Slot ids in the script must lie between 0 and 15.
    g_vectorTest.s_vectors = newObjectArray(16);
    std::map<std::string, int> seen;
    for (const golden::Line& g : lines) {
        ASSERT_EQ(g.fields.size(), 9u) << g.where();
        int id = std::stoi(g[1]);
        // A slot is null until a line creates a Vector in it, so the script has to start each slot
        // with "new", "copy" or "stack".
        auto* v = static_cast<java_util_Vector*>(g_vectorTest.s_vectors->data()[id]);
        std::string result = run(v, g);
        // Stored back before the comparisons, since the operation may have put a new Vector in v.
        g_vectorTest.s_vectors->data()[id] = v;
        ++seen[g[2]];
        SCOPED_TRACE(g.where() + " " + g[2] + " " + g[3] + " " + g[4]);
        EXPECT_EQ(result, g[5]);
        EXPECT_EQ(v->capacity(), std::stoi(g[6]));
        EXPECT_EQ(v->size(), std::stoi(g[7]));
        EXPECT_EQ(listOf(elementsOf(v)), g[8]);
    }
    EXPECT_GE(seen.size(), 25u) << "every operation appears in the script";
}

// ---- where the Vector departs from the JDK ------------------------------------------

TEST_F(VectorTest, FirstAndLastElementOfAnEmptyVectorAreNull) {
    // The JDK raises NoSuchElementException in this case; here the result is null and nothing
    // becomes pending.
    auto* v = newObject<java_util_Vector>(0);
    EXPECT_EQ(v->firstElement(), nullptr);
    EXPECT_EQ(v->lastElement(), nullptr);
    EXPECT_EQ(getPendingException(), nullptr);
    // The second round covers a Vector that once held an element, so emptiness must come from the
    // count and not from missing storage.
    v->addElement(fromToken("i4"));
    v->removeElementAt(0);
    EXPECT_EQ(v->firstElement(), nullptr);
    EXPECT_EQ(getPendingException(), nullptr);
}

// Each case makes one bad call on a full Vector of three elements, then checks the exception's
// class and exact message, the contents, the storage and the monitor. With a count of 3, inserting
// at 3 would be a legal append, so 4 is the first index refused.
TEST_F(VectorTest, ErrorsCarryTheirClassAndMessageAndChangeNothing) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*act)(java_util_Vector* v);
        uint16_t classId;
        const char* message;
    };
    const Case cases[] = {
        {"elementAt past the end", [](java_util_Vector* v) { v->elementAt(7); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 7"},
        {"elementAt negative", [](java_util_Vector* v) { v->elementAt(-1); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
        {"get", [](java_util_Vector* v) { v->get(3); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 3"},
        {"setElementAt at the count", [](java_util_Vector* v) { v->setElementAt(nullptr, 3); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 3"},
        {"set negative", [](java_util_Vector* v) { v->set(-2, nullptr); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -2"},
        {"removeElementAt past the end", [](java_util_Vector* v) { v->removeElementAt(3); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 3"},
        {"insertElementAt past count + 1", [](java_util_Vector* v) { v->insertElementAt(nullptr, 4); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 4"},
        {"insertElementAt negative on a full Vector",
         [](java_util_Vector* v) { v->insertElementAt(nullptr, -1); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
        {"indexOf from a negative start", [](java_util_Vector* v) { v->indexOf(nullptr, -1); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
        {"setSize negative", [](java_util_Vector* v) { v->setSize(-1); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: -1"},
        {"copyInto a short array", [](java_util_Vector* v) { v->copyInto(newObjectArray(2)); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, "Array index out of range: 2"},
        {"lastIndexOf from the count", [](java_util_Vector* v) { v->lastIndexOf(nullptr, 3); },
         ClassId::java_lang_IndexOutOfBoundsException, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capacity 3 leaves no room after three appends. An insert that grew the storage before
        // checking its index would swap the array, and the storage comparison below would catch
        // it.
        auto* v = newObject<java_util_Vector>(3, 0);
        for (const char* t : {"i1", "sA", "i1"}) v->addElement(fromToken(t));
        ObjectArray* storage = v->elementData;
        c.act(v);
        // The exception must be taken here, or it would still be pending when the next case
        // starts.
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, c.classId);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(listOf(elementsOf(v)), "i1,sA,i1");
        EXPECT_EQ(v->elementData, storage) << "the storage stays";
        // Errors are pending state rather than C++ throws, so a member that fails still has to
        // leave the monitor on its way out. A count above 0 would keep other threads waiting on
        // this Vector.
        EXPECT_EQ(monitorEntryCount(v), 0) << "the monitor is left";
    }
}

TEST_F(VectorTest, NegativeCapacityLeavesTheVectorWithoutStorage) {
    // The constructor raises, yet newObject still hands back the object, so the members have to
    // cope with null storage.
    auto* v = newObject<java_util_Vector>(-1, 4);
    Raised r = takeRaised();
    EXPECT_EQ(r.classId, ClassId::java_lang_IllegalArgumentException);
    EXPECT_EQ(r.message, "Illegal capacity");
    EXPECT_EQ(v->elementData, nullptr);
    EXPECT_EQ(v->capacity(), 0);
    EXPECT_EQ(v->size(), 0);
    EXPECT_EQ(v->firstElement(), nullptr);
    // The first append must create the storage that the constructor did not.
    v->addElement(fromToken("i1"));
    EXPECT_EQ(listOf(elementsOf(v)), "i1");
}

TEST_F(VectorTest, EmptyStackErrorsHaveNoMessageAndRemoveNothing) {
    auto* s = newObject<java_util_Stack>();
    // The unary plus turns both lambdas into function pointers of one type, which the braced list
    // needs.
    for (auto act : {+[](java_util_Stack* s) { return s->peek(); },
                     +[](java_util_Stack* s) { return s->pop(); }}) {
        EXPECT_EQ(act(s), nullptr);
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, ClassId::java_util_EmptyStackException);
        // The message is an empty string and not null, which takeRaised would report as "<null>".
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(monitorEntryCount(s), 0);
    }
    s->push(fromToken("sA"));
    EXPECT_EQ(tokenOf(s->pop()), "sA");
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(s->m_classId, ClassId::java_util_Stack);
    // Ten is the capacity a Stack starts with; one push and one pop leave it unchanged.
    EXPECT_EQ(s->capacity(), 10);
}

TEST_F(VectorTest, TrimToSizeOfAFullVectorKeepsTheStorage) {
    // Two appends exactly fill capacity 2, so the first trim has nothing to cut. After one removal
    // the count is 1 of 2, and the second trim must move to a new array of length 1.
    auto* v = newObject<java_util_Vector>(2, 0);
    v->addElement(fromToken("i1"));
    v->addElement(fromToken("i2"));
    ObjectArray* storage = v->elementData;
    v->trimToSize();
    EXPECT_EQ(v->elementData, storage);
    v->removeElementAt(0);
    v->trimToSize();
    EXPECT_NE(v->elementData, storage);
    EXPECT_EQ(v->capacity(), 1);
}

// ---- slots given up hold null, so dropped elements can be collected ---------------------

__attribute__((noinline)) uintptr_t addProbes(java_util_Vector* v, int n) {
    // Only a number leaves this function, and reveal turns it back into the object. Being kept out
    // of line gives the probe pointers a frame of their own, so fewer stale copies remain in the
    // test's frame.
    uintptr_t last = 0;
    for (int i = 0; i < n; ++i) {
        last = collector_test::makeProbe();
        v->addElement(collector_test::reveal(last));
    }
    return last;
}

// Every case starts with three probes and drops at least the last one. The Vector itself stays
// alive, so the probe can only be collected if the slot that held it was cleared.
TEST_F(VectorTest, DroppedElementsAreCollected) {
    using namespace collector_test;
    struct Case {
        const char* what;
        void (*drop)(java_util_Vector* v);
    };
    const Case cases[] = {
        {"removeElementAt", [](java_util_Vector* v) { v->removeElementAt(v->size() - 1); }},
        {"removeElement", [](java_util_Vector* v) { v->removeElement(v->lastElement()); }},
        {"setSize", [](java_util_Vector* v) { v->setSize(1); }},
        {"removeAllElements", [](java_util_Vector* v) { v->removeAllElements(); }},
        {"pop", [](java_util_Vector* v) { static_cast<java_util_Stack*>(v)->pop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries from the previous case are removed, so a match can only come from this one.
        destroyLog().reset();
        // A Stack serves every case, because the last one calls pop.
        auto* v = newObject<java_util_Stack>();
        // This reference keeps the Vector alive once the local is cleared; otherwise the probes
        // would die with it and prove nothing about the slots.
        g_vectorTest.s_held = v;
        uintptr_t last = addProbes(v, 3);
        c.drop(v);
        // The slot at the new count is the first one given up: index 2 after removeElementAt, 1
        // after setSize(1) and 0 after removeAllElements.
        EXPECT_EQ(v->elementData->data()[v->size()], nullptr);
        // The local and any leftover stack copies go before the collection, since a stale pointer
        // could keep the probe alive.
        v = nullptr;
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(destroyLog().contains(last));
        g_vectorTest.s_held = nullptr;
    }
}

// ---- the Vector's own monitor ---------------------------------------------------------

struct Shared {
    java_util_Vector* vector = nullptr;
    // Stage 1 is set just before the other thread calls addElement and stage 2 once the call has
    // returned.
    std::atomic<int> stage{0};
};

TEST_F(VectorTest, MembersWaitForTheVectorsMonitor) {
    using namespace thread_test;
    Shared s;
    s.vector = newObject<java_util_Vector>();
    g_vectorTest.s_held = s.vector;
    // Entered before the thread starts, so its addElement cannot get in first.
    monitorEnter(s.vector);
    auto* other = newObject<TestThread>(
        [](TestThread* self) {
            Shared* s = self->as<Shared>();
            s->stage = 1;
            s->vector->addElement(nullptr);
            s->stage = 2;
        },
        &s);
    other->start();
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 1; }));
    // Stage 1 only shows that the call is about to happen. The pause gives an append that ignored
    // the monitor time to finish and move the stage to 2.
    java_lang_Thread::sleep(30);
    EXPECT_EQ(s.stage.load(), 1) << "addElement waits for the monitor";
    EXPECT_EQ(s.vector->size(), 0);
    monitorExit(s.vector);
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 2; }));
    EXPECT_EQ(s.vector->size(), 1);
    // The thread uses s, which lives on this stack, so it must end before the test returns.
    other->join();
}

// Shared by both appending threads; done is atomic because each of them increments it when its
// loop ends.
struct Appenders {
    java_util_Vector* vector = nullptr;
    std::atomic<int> done{0};
};

// Two threads append 2000 nulls each. If two appends read the same count, one would overwrite the
// other and the final size would fall below 4000.
TEST_F(VectorTest, ConcurrentAppendsLoseNothing) {
    using namespace thread_test;
    Appenders s;
    s.vector = newObject<java_util_Vector>();
    g_vectorTest.s_held = s.vector;
    auto body = [](TestThread* self) {
        Appenders* s = self->as<Appenders>();
        for (int i = 0; i < 2000; ++i) s->vector->addElement(nullptr);
        ++s->done;
    };
    auto* a = newObject<TestThread>(body, &s);
    auto* b = newObject<TestThread>(body, &s);
    a->start();
    b->start();
    // The wait is bounded, so appends that hang fail the test here instead of blocking in join.
    ASSERT_TRUE(waitFor([&] { return s.done.load() == 2; }, std::chrono::milliseconds(60000)));
    a->join();
    b->join();
    EXPECT_EQ(s.vector->size(), 4000);
    // The storage doubles from the default 10: eight doublings give 2560, too few for 4000, and
    // the ninth gives 5120.
    EXPECT_EQ(s.vector->capacity(), 5120);
}

}  // namespace
