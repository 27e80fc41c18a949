// Object header, class registry, reference-field lists, statics block and the
// String basics the runtime core relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

// Narrows each 16-bit unit to a char, which keeps ASCII text intact. A null string becomes a
// visible marker, so a comparison fails with a readable message instead of crashing.
std::string text(String* s) {
    if (s == nullptr) return "<null>";
    std::string out;
    for (int32_t i = 0; i < s->length(); ++i) out += char(s->m_chars[i]);
    return out;
}

// Two interface words after the header, like the online client's main class.
class TwoInterfaces : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::Pomarq;
    TwoInterfaces() : Object(kClassId) {}
    // Answers the address of the matching word, not its content. The result is therefore non-null
    // although both words hold null, and that is what makes the interface cases of the InstanceOf
    // test come out true.
    void* getInterface(int32_t id) override {
        if (id == ClassId::java_lang_Runnable) return &m_runnable;
        if (id == ClassId::javax_microedition_lcdui_CommandListener) return &m_listener;
        return nullptr;
    }
    void* m_runnable = nullptr;
    void* m_listener = nullptr;
    TV_NO_REFERENCE_FIELDS(TwoInterfaces)
};

class Base : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::cObject;
    // The id is a parameter so that a subclass can put its own into the header.
    explicit Base(uint16_t id = kClassId) : Object(id) {}
    Object* m_first = nullptr;
    int32_t m_number = 0;
    TV_REFERENCE_FIELDS(Base, m_first)
};

class Derived : public Base {
public:
    static constexpr uint16_t kClassId = ClassId::TvaleQLMR;
    Derived() : Base(kClassId) {}
    int32_t m_other = 0;
    Object* m_second = nullptr;
    // The inherited m_first is named again because a class's list stands alone: nothing is added
    // from the list of Base. A subclass that left it out would have that field missing from its
    // list.
    TV_REFERENCE_FIELDS(Derived, m_first, m_second)
};

// A class with a reference field and two subclasses that break the rules:
// one keeps the parent's id (it declares none of its own) but its
// constructor gives the object another, the other adds a field of its own
// under the parent's id.
class Parent : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::NetloreMessage;
    // Taking the id as a parameter also allows a plain Parent to be made under another class id,
    // as the last line of the death test does.
    explicit Parent(uint16_t id = kClassId) : Object(id) {}
    Object* m_kept = nullptr;
    TV_REFERENCE_FIELDS(Parent, m_kept)
};

class ChildGivenAnotherId : public Parent {
public:
    ChildGivenAnotherId() : Parent(ClassId::Netlore) {}
    Object* m_extra = nullptr;
    TV_REFERENCE_FIELDS(ChildGivenAnotherId, m_kept, m_extra)
};

class ChildSharingTheId : public Parent {
public:
    Object* m_extra = nullptr;
    TV_REFERENCE_FIELDS(ChildSharingTheId, m_kept, m_extra)
};

// ClassId::Object is id 0, which takes no reference fields, so creating one of these has to end
// the process.
class FieldsUnderIdZero : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::Object;
    FieldsUnderIdZero() : Object(kClassId) {}
    Object* m_field = nullptr;
    TV_REFERENCE_FIELDS(FieldsUnderIdZero, m_field)
};

// Collects inside its constructor, with the only reference to a fresh probe
// in its field.
class CollectsWhileConstructed : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::UIMSG;
    explicit CollectsWhileConstructed(ObjectManager* om) : Object(kClassId) {
        // The order matters: the probe is stored, leftovers of its address are wiped from the
        // stack, and only then does the collection run. Otherwise a stale stack word could keep
        // the probe alive and hide a field that is not followed.
        holdFreshProbe();
        collector_test::scrubStack();
        collector_test::collectNow(om);
        // Two signs are needed: the address is still tracked, and no destruction was logged for
        // it. Tracking alone could be satisfied by another object at the same address.
        survived = collector_test::isTrackedHidden(om, heldHidden) &&
                   !collector_test::destroyLog().contains(heldHidden);
    }
    // Kept out of line so that the plain pointer stays in a frame that is gone by the time the
    // stack is scrubbed.
    __attribute__((noinline)) void holdFreshProbe() {
        // The disguised address serves for the later check and does not count as a reference;
        // m_held has the real one and is the only field listed for the collector.
        heldHidden = collector_test::makeProbe();
        m_held = collector_test::reveal(heldHidden);
    }
    Object* m_held = nullptr;
    uintptr_t heldHidden = 0;
    bool survived = false;
    TV_REFERENCE_FIELDS(CollectsWhileConstructed, m_held)
};

// Numbers and references alternate, so a run that was listed as a whole, or by position alone,
// would give wrong roots.
struct TestStatics {
    int32_t number;
    Object* first;
    int16_t small;
    Object* second;
};
TestStatics s_testStatics;
// The references are named in reverse order of address on purpose; the InitBlock test expects to
// find them sorted.
TV_STATIC_RUN(ClassId::cObject, s_testStatics, &TestStatics::second, &TestStatics::first);

// Gives an empty vector for an unknown class, for a class with no list yet and for a registered
// list without fields. A test that must tell the last two apart looks at m_refFieldOffsets itself.
std::vector<int32_t> offsetsOf(uint16_t classId) {
    const Class* record = findClassById(classId);
    if (record == nullptr || record->m_refFieldOffsets == nullptr) return {};
    return std::vector<int32_t>(record->m_refFieldOffsets,
                                record->m_refFieldOffsets + record->m_refFieldCount);
}

}  // namespace

class ObjectModelTest : public RuntimeFixture {};

// ---- header ------------------------------------------------------------------

TEST(ObjectHeaderTest, HeaderInitialiserSetsCollectableAndMark) {
    // Plain TEST without the fixture: setting up a header needs no running runtime. Thread is not
    // collectable while TimerThread, its subclass, is, so the flag is not simply inherited along
    // the class chain.
    struct Case { uint16_t id; uint8_t collectable; };
    const Case cases[] = {
        {ClassId::java_lang_Thread, 0},
        {ClassId::java_util_TimerThread, 1},
        {ClassId::TCP, 1},
        {ClassId::java_util_Vector, 1},
    };
    for (const Case& c : cases) {
        PlainObject o(c.id);  // the header alone
        EXPECT_EQ(o.m_classId, c.id);
        EXPECT_EQ(o.m_collectable, c.collectable) << c.id;
        EXPECT_EQ(o.m_gcMark, 1);
    }
}

TEST_F(ObjectModelTest, ObjectVirtuals) {
    // Both objects have the same class and no content, so equals can only tell them apart by
    // identity.
    PlainObject* a = newObjectOfClass<PlainObject>(ClassId::java_util_Vector);
    PlainObject* b = newObjectOfClass<PlainObject>(ClassId::java_util_Vector);
    EXPECT_TRUE(a->equals(a));
    EXPECT_FALSE(a->equals(b));
    EXPECT_FALSE(a->equals(nullptr));
    // The hash is the address cut to its low 32 bits; with 64-bit pointers the upper half is
    // dropped.
    EXPECT_EQ(a->hashCode(), int32_t(uint32_t(reinterpret_cast<uintptr_t>(a))));
    EXPECT_EQ(a->getInterface(ClassId::java_lang_Runnable), nullptr);

    char expected[64];
    // 71 is the class id of java_util_Vector, and the address follows in hexadecimal.
    std::snprintf(expected, sizeof expected, "Object_id=71 @0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)));
    EXPECT_EQ(text(a->toString()), expected);

    // The class id is written as a signed 16-bit number.
    PlainObject high(0x8001);
    // 0x8001 is 32769, which read as a signed 16-bit number is 32769 - 65536 = -32767.
    std::snprintf(expected, sizeof expected, "Object_id=-32767 @0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&high)));
    EXPECT_EQ(text(high.toString()), expected);
}

TEST_F(ObjectModelTest, CloneIsReportedAndAnswersNull) {
    PlainObject* a = newObjectOfClass<PlainObject>(ClassId::java_util_Vector);
    testing::internal::CaptureStdout();
    Object* copy = a->clone();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(copy, nullptr);
    // The whole output is compared, so besides the name and the trace heading nothing else may be
    // printed.
    EXPECT_EQ(log, "clone\nstacktrace:\n\n");
}

TEST_F(ObjectModelTest, NullCheckReportsNullAndFreedReferences) {
    PlainObject live(ClassId::java_util_Vector);
    PlainObject freed(ClassId::java_util_Vector);
    // Marking an object on the stack as freed gives the check a freed header to look at without
    // touching memory that was really released.
    freed.m_classId = ClassId::kFreed;
    struct Case { const Object* o; bool usable; };
    const Case cases[] = {{&live, true}, {nullptr, false}, {&freed, false}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        bool usable = nullCheck(c.o);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(usable, c.usable);
        EXPECT_EQ(log, c.usable ? "" : "NullPointer\nstacktrace:\n\n");
    }
}

// ---- registry -----------------------------------------------------------------

TEST_F(ObjectModelTest, RecordsMatchTheTablesAndParentChainsEndAtFreed) {
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        Class* record = findClassById(id);
        ASSERT_NE(record, nullptr) << id;
        // Records are stored by id, so the lookup has to give exactly the element at that index.
        EXPECT_EQ(record, &app->m_staticClass->m_classRecords[id]);
        EXPECT_EQ(record->m_classId, id);
        EXPECT_STREQ(record->m_name, classRegistryName(id));
        EXPECT_EQ(uint32_t(record->m_parentId), classRegistryParent(id));

        int32_t parent = id;
        int steps = 0;
        // A chain without a cycle visits each class at most once and so ends within kCount steps.
        // The bound stops the loop when there is a cycle, and the check after it then reports the
        // class.
        while (parent != ClassId::kFreed && steps <= ClassId::kCount) {
            parent = findClassById(parent)->m_parentId;
            // Stops before the next round, which would look up an id outside the table and
            // dereference the null record it gets.
            ASSERT_TRUE(parent == ClassId::kFreed || (parent >= 0 && parent < ClassId::kCount))
                << "class " << id;
            ++steps;
        }
        EXPECT_EQ(parent, ClassId::kFreed) << "class " << id << " has a cycle";
    }
    EXPECT_STREQ(classRegistryName(ClassId::java_util_Vector), "java_util_Vector");
    EXPECT_STREQ(classRegistryName(ClassId::NetloreMessage), "NetloreMessage");
    EXPECT_EQ(classRegistryParent(ClassId::java_util_Stack), ClassId::java_util_Vector);
    // An implemented interface can take the parent's place in the record, which is why a Netlore
    // object counts as a NetloreListener in the InstanceOf test.
    EXPECT_EQ(classRegistryParent(ClassId::Netlore), ClassId::NetloreListener);
    EXPECT_EQ(findClassById(ClassId::kFreed), nullptr);
    EXPECT_EQ(findClassById(ClassId::kCount), nullptr);
    EXPECT_EQ(findClassById(-1), nullptr);

    PlainObject freed(ClassId::kFreed);
    EXPECT_EQ(getClassRecord(&freed), nullptr);
    EXPECT_EQ(getClassRecord(nullptr), nullptr);
}

TEST_F(ObjectModelTest, InstanceOf) {
    TwoInterfaces* client = newObject<TwoInterfaces>();
    java_lang_Throwable* emptyStack = newThrowable(ClassId::java_util_EmptyStackException);
    // Bare headers are enough here, as the answer comes from the class id and from getInterface,
    // which gives null for a PlainObject.
    PlainObject timerThread(ClassId::java_util_TimerThread);
    PlainObject netlore(ClassId::Netlore);
    PlainObject freed(ClassId::java_util_Vector);
    freed.m_classId = ClassId::kFreed;
    ASSERT_NE(client, nullptr);
    ASSERT_NE(emptyStack, nullptr);

    struct Case { Object* o; int32_t id; bool expected; };
    // Two routes lead to true: an interface word the object answers for, or a match on the parent
    // chain. The exception climbs from EmptyStackException through RuntimeException, Exception and
    // Throwable to Object, while IOException and Error are not on its way. Null, freed objects and
    // ids outside the table give false.
    const Case cases[] = {
        {client, ClassId::java_lang_Runnable, true},                       // first interface word
        {client, ClassId::javax_microedition_lcdui_CommandListener, true}, // second word
        {client, ClassId::Pomarq, true},
        {client, ClassId::Object, true},
        {client, ClassId::java_util_Enumeration, false},
        {client, ClassId::javax_microedition_lcdui_Canvas, false},
        {emptyStack, ClassId::java_util_EmptyStackException, true},
        {emptyStack, ClassId::java_lang_RuntimeException, true},
        {emptyStack, ClassId::java_lang_Exception, true},
        {emptyStack, ClassId::java_lang_Throwable, true},
        {emptyStack, ClassId::Object, true},
        {emptyStack, ClassId::java_io_IOException, false},
        {emptyStack, ClassId::java_lang_Error, false},
        {&timerThread, ClassId::java_lang_Thread, true},
        {&timerThread, ClassId::java_lang_Runnable, false},  // no interface word on a bare header
        {&netlore, ClassId::NetloreListener, true},          // recorded as its parent
        {nullptr, ClassId::Object, false},
        {&freed, ClassId::Object, false},
        {client, ClassId::kCount, false},
        {client, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(instanceOf(c.o, c.id), c.expected)
            << (c.o ? int(c.o->m_classId) : -1) << " instanceof " << c.id;
    }
    EXPECT_TRUE(Class::isInstance(findClassById(ClassId::java_lang_RuntimeException), emptyStack));
    EXPECT_FALSE(Class::isInstance(findClassById(ClassId::java_io_IOException), emptyStack));
    // The relation holds upwards only: a Stack is a Vector but not the reverse. A null class is a
    // subclass of nothing.
    Class* stack = findClassById(ClassId::java_util_Stack);
    Class* vector = findClassById(ClassId::java_util_Vector);
    EXPECT_TRUE(isSubclassOf(stack, vector));
    EXPECT_FALSE(isSubclassOf(vector, stack));
    EXPECT_FALSE(isSubclassOf(nullptr, findClassById(ClassId::Object)));
}

TEST_F(ObjectModelTest, ForNameFindsTheFirstNameTheTextBegins) {
    struct Case { const char* name; int32_t expected; };  // -1: null
    // Dots are read as underscores, slashes are not. The text has to be a beginning of the name,
    // so "java.util.V" finds java_util_Vector, while "java.util.Vectorx" runs past its end and
    // fails. When several names match, the first in the table is taken; the empty text begins
    // every name and so gives Object, id 0.
    const Case cases[] = {
        {"java.util.Vector", ClassId::java_util_Vector},
        {"java_util_Vector", ClassId::java_util_Vector},
        {"java.util.V", ClassId::java_util_Vector},
        {"java.util.Stack", ClassId::java_util_Stack},
        {"java.io.", ClassId::java_io_ByteArrayInputStream},
        {"", ClassId::Object},
        {"nope", -1},
        {"java.util.Vectorx", -1},
        {"java/util/Vector", -1},
    };
    for (const Case& c : cases) {
        Class* record = Class::forName(newStringFromCString(c.name));
        if (c.expected < 0) {
            EXPECT_EQ(record, nullptr) << c.name;
        } else {
            ASSERT_NE(record, nullptr) << c.name;
            EXPECT_EQ(record->m_classId, c.expected) << c.name;
        }
    }
    // A 0 unit in the text never matches the end of a name.
    String* withZero = newObject<String>();
    // Twelve units: six for Object, the 0, and five for Class. A comparison that took the 0 for
    // the end of the text would find Object here.
    withZero->initChars(u"Object\0Class", 0, 12);
    EXPECT_EQ(Class::forName(withZero), nullptr);

    EXPECT_EQ(text(Class::getName(findClassById(ClassId::java_util_Hashtable_Entry))),
              "java_util_Hashtable_Entry");
}

TEST_F(ObjectModelTest, NewInstanceMakesOnlyClassesWithAHeaderInitialiser) {
    struct Case { int32_t id; bool made; };
    // Exceptions below Throwable and the two string classes can be made from their id alone.
    // Object, Class, the array classes and Throwable itself answer null, the same as ids outside
    // the table.
    const Case cases[] = {
        {ClassId::String, true},
        {ClassId::StringBuffer, true},
        {ClassId::java_io_EOFException, true},
        {ClassId::java_lang_Exception, true},
        {ClassId::javax_microedition_rms_RecordStoreNotFoundException, true},
        {ClassId::Object, false},
        {ClassId::Class, false},
        {ClassId::ObjectArray, false},
        {ClassId::IntArray, false},
        {ClassId::DoubleArray, false},
        {ClassId::java_lang_Throwable, false},
        {ClassId::kCount, false},
        {-1, false},
    };
    for (const Case& c : cases) {
        Object* o = newInstance(c.id);
        EXPECT_EQ(o != nullptr, c.made) << c.id;
        if (o != nullptr) {
            EXPECT_EQ(o->m_classId, c.id);
            EXPECT_TRUE(om()->isTracked(o));
        }
    }
    // Only the header is set up, so a caller that needs a message or other state has to fill it in
    // afterwards.
    auto* eof = static_cast<java_lang_Throwable*>(newInstance(ClassId::java_io_EOFException));
    EXPECT_EQ(eof->message, nullptr);  // no constructor ran
}

// ---- reference-field lists ---------------------------------------------------------

TEST_F(ObjectModelTest, ReferenceFieldListsArePerClassAndFirstRegistrationWins) {
    // The list appears with the first object of the class; before that there is none.
    EXPECT_TRUE(offsetsOf(Derived::kClassId).empty());
    Derived* d = newObject<Derived>();
    ASSERT_NE(d, nullptr);
    // Offsets are counted in bytes from the start of the object, the form in which the registry
    // keeps them.
    auto offset = [&](const void* field) {
        return int32_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(d));
    };
    const int32_t first = offset(&d->m_first);
    const int32_t second = offset(&d->m_second);
    EXPECT_EQ(offsetsOf(Derived::kClassId), (std::vector<int32_t>{first, second}));
    // Creating a Derived also runs the constructor of Base, but that must not register a list for
    // Base.
    EXPECT_EQ(findClassById(Base::kClassId)->m_refFieldOffsets, nullptr);

    Base* b = newObject<Base>();
    ASSERT_NE(b, nullptr);
    // The offset measured in a Derived also holds here, because the Base part lies at the start of
    // the larger object.
    EXPECT_EQ(offsetsOf(Base::kClassId), (std::vector<int32_t>{first}));
    EXPECT_EQ(offsetsOf(Derived::kClassId), (std::vector<int32_t>{first, second}));

    // A later registration with another list changes nothing.
    const int32_t other[] = {second};
    // False tells the caller that its list differs from the one already kept.
    EXPECT_FALSE(registerReferenceFields(Base::kClassId, other));
    EXPECT_EQ(offsetsOf(Base::kClassId), (std::vector<int32_t>{first}));

    // No reference fields: registered all the same.
    newObjectOfClass<PlainObject>(ClassId::java_util_Date);
    const Class* date = findClassById(ClassId::java_util_Date);
    // A null pointer means not registered, so a class without reference fields still needs a
    // non-null one along with a count of 0.
    EXPECT_NE(date->m_refFieldOffsets, nullptr);
    EXPECT_EQ(date->m_refFieldCount, 0);

    // Only the field lists go; the class records can still be looked up afterwards.
    app->m_staticClass->freeClassTables();
    EXPECT_EQ(findClassById(Derived::kClassId)->m_refFieldOffsets, nullptr);
    EXPECT_EQ(findClassById(Derived::kClassId)->m_refFieldCount, 0);
}

// The class's list is known before its first object is constructed.
TEST_F(ObjectModelTest, ACollectionInsideTheFirstConstructorFollowsTheFields) {
    // An old entry for the same address would make the probe look destroyed, so the log starts
    // empty.
    collector_test::destroyLog().reset();
    auto* o = newObject<CollectsWhileConstructed>(om());
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->survived);
}

// Each would leave reference fields untraced: the process ends at once, in
// every build, naming what is wrong.
TEST_F(ObjectModelTest, AnObjectWhoseClassCannotTraceItsFieldsEndsTheProcess) {
    // In this style the child process runs the test program anew instead of carrying on from a
    // bare fork, which is the dependable way when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parentheses are escaped because the expected text is a regular expression.
    EXPECT_DEATH(newObject<ChildGivenAnotherId>(),
                 "created for class 137 \\(NetloreMessage\\), the constructor gave it class 135 "
                 "\\(Netlore\\)");
    // Tried in both orders: whichever type comes first registers its list, and the second one,
    // with the same id but other fields, ends the process. Each statement runs in its own child,
    // so none of these registrations reach this process or the checks at the end.
    EXPECT_DEATH(
        {
            newObject<Parent>();
            newObject<ChildSharingTheId>();
        },
        "class 137 \\(NetloreMessage\\) has another reference-field list");
    EXPECT_DEATH(
        {
            newObject<ChildSharingTheId>();
            newObject<Parent>();
        },
        "class 137 \\(NetloreMessage\\) has another reference-field list");
    EXPECT_DEATH(newObject<FieldsUnderIdZero>(), "class id 0 takes no reference fields");
    // kCount is one past the last valid id.
    EXPECT_DEATH(newObjectOfClass<PlainObject>(uint16_t(ClassId::kCount)),
                 "class id " + std::to_string(ClassId::kCount) + " has no record");

    // The same types used as the rules ask.
    EXPECT_NE(newObject<Parent>(), nullptr);
    // Here the id named at creation is also the one the constructor puts in the header, which is
    // what ChildGivenAnotherId fails to do.
    EXPECT_NE(newObjectOfClass<Parent>(ClassId::Netlore), nullptr);
}

// ---- statics block -------------------------------------------------------------------

TEST_F(ObjectModelTest, InitBlockClearsRunsAndListsTheirReferenceFieldsInOrder) {
    PlainObject dummy(ClassId::Object);
    // Every field starts out non-zero, so a field that initBlock skipped would show.
    s_testStatics = {7, &dummy, 3, &dummy};
    app->m_staticClass->initBlock();
    EXPECT_EQ(s_testStatics.number, 0);
    EXPECT_EQ(s_testStatics.first, nullptr);
    EXPECT_EQ(s_testStatics.small, 0);
    EXPECT_EQ(s_testStatics.second, nullptr);

    const auto& roots = app->m_staticClass->m_referenceRoots;
    // The sorted order has to come from initBlock, since the run names its second reference first.
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    auto first = std::find(roots.begin(), roots.end(), &s_testStatics.first);
    auto second = std::find(roots.begin(), roots.end(), &s_testStatics.second);
    ASSERT_NE(first, roots.end());
    ASSERT_NE(second, roots.end());
    // Next to each other in the list although an int16_t lies between them in memory: only the
    // named fields are entered.
    EXPECT_EQ(second - first, 1);
    // The cast only produces an address to search for; it is never read through.
    auto number = reinterpret_cast<Object**>(&s_testStatics.number);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), number), 0);  // ints are no roots
    EXPECT_STREQ(findClassById(ClassId::cGame)->m_name, "cGame");
}

TEST_F(ObjectModelTest, StringConstants) {
    String* a = getStringConstant(14);
    ASSERT_NE(a, nullptr);
    // Repeated calls hand out the same object, so a constant can be compared by address.
    EXPECT_EQ(a, getStringConstant(14));
    EXPECT_EQ(a->length(), 0);
    EXPECT_EQ(text(getStringConstant(299)), "pool299");

    // The pool's indices run from 0 to 299, so these are the nearest values outside at either end.
    // Both give null and a logged report.
    for (int32_t bad : {-1, 300}) {
        testing::internal::CaptureStdout();
        String* s = getStringConstant(bad);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s, nullptr);
        EXPECT_NE(log.find("getStringConstant"), std::string::npos) << log;
        EXPECT_NE(log.find("stacktrace:\n"), std::string::npos);
    }

    // The pool is taken away for one call and put back before the results are checked, so the rest
    // of the test and the teardown find it in place.
    ObjectArray* pool = app->m_staticClass->m_stringPool;
    app->m_staticClass->m_stringPool = nullptr;
    testing::internal::CaptureStdout();
    String* none = getStringConstant(14);
    std::string log = testing::internal::GetCapturedStdout();
    app->m_staticClass->m_stringPool = pool;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log, "NullPointer\nstacktrace:\n\n");
}

// ---- String storage --------------------------------------------------------------------

TEST_F(ObjectModelTest, StringStorageInlineUpTo14UnitsElseOwnedBlock) {
    // 14 and 15 lie on either side of the limit for inline storage; 0 and 200 cover the empty and
    // the clearly long text.
    for (int32_t n : {0, 1, 14, 15, 16, 200}) {
        std::string source(size_t(n), 'x');
        for (int32_t i = 0; i < n; ++i) source[size_t(i)] = char('a' + i % 26);
        String* s = newStringFromCString(source.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_classId, ClassId::String);
        // The count includes the closing 0 unit, so 14 letters give 15, while length() leaves it
        // out.
        EXPECT_EQ(s->m_count, n + 1);
        EXPECT_EQ(s->m_chars[n], 0) << n;
        EXPECT_EQ(text(s), source);
        if (n <= 14) {
            // The pointer leads into the string object itself, so no heap block is taken.
            EXPECT_EQ(s->m_chars, s->m_inlineChars) << n;
        } else {
            EXPECT_TRUE(app->m_arrayHeap->Contains(s->m_chars)) << n;
            bool owned = false;
            app->m_arrayHeap->ForEachBlock([&](const MemoryManager::Block& b) {
                // The block names the address of the m_chars field as its owner, not the address
                // of the string, so it leads back to the very pointer that refers to it.
                if (b.used && b.data == s->m_chars)
                    owned = b.owner == reinterpret_cast<void**>(&s->m_chars);
            });
            EXPECT_TRUE(owned) << n;
        }
    }
    // Bytes are unsigned units; wide text is taken as it is.
    String* high = newStringFromCString("\xE9\xFF");
    // Were the bytes widened as signed values, 0xE9 would become 0xFFE9.
    EXPECT_EQ(high->m_chars[0], 0xE9);
    EXPECT_EQ(high->m_chars[1], 0xFF);
    String* wide = newStringFromWide(u"\u20ACz");
    EXPECT_EQ(wide->length(), 2);
    EXPECT_EQ(wide->m_chars[0], 0x20AC);

    String* part = newObject<String>();
    // The arguments after the text are the start and the number of units: three from index 2 give
    // "cde".
    part->initChars(u"abcdef", 2, 3);
    EXPECT_EQ(text(part), "cde");
}

TEST_F(ObjectModelTest, StringEqualsAndHashCode) {
    // Two separate objects with the same text: equality goes by content, and a shorter beginning
    // of the text or an object of another class does not match.
    String* a = newStringFromCString("hello world");
    String* b = newStringFromCString("hello world");
    String* shorter = newStringFromCString("hello worl");
    PlainObject other(ClassId::java_util_Vector);
    EXPECT_TRUE(a->equals(b));
    EXPECT_TRUE(a->equals(a));
    EXPECT_FALSE(a->equals(shorter));
    EXPECT_FALSE(a->equals(&other));
    EXPECT_FALSE(a->equals(nullptr));

    struct Case { const char* s; int32_t hash; };
    // The hash is Java's: each step multiplies by 31 and adds the next unit. For "abc" that is 97
    // * 961 + 98 * 31 + 99 = 96354. The sum wraps at 32 bits, which the last case drives to
    // exactly INT32_MIN.
    const Case cases[] = {
        {"", 0},
        {"abc", 96354},
        {"hello world", 1794106052},
        {"polygenelubricants", INT32_MIN},  // wraps
    };
    for (const Case& c : cases) EXPECT_EQ(newStringFromCString(c.s)->hashCode(), c.hash) << c.s;
    EXPECT_EQ(a->toString(), a);
}

TEST_F(ObjectModelTest, StringBufferTakesABlockOnlyForAPositiveCapacity) {
    StringBuffer* sb = newObject<StringBuffer>(16);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->m_capacity, 16);
    EXPECT_EQ(sb->m_length, 0);
    ASSERT_NE(sb->m_chars, nullptr);
    EXPECT_TRUE(app->m_arrayHeap->Contains(sb->m_chars));
    // The fresh block is expected to be cleared, although the length is still 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sb->m_chars[i], 0);
    // A negative capacity is stored as 0 and not kept as given, so code using the buffer has to
    // expect a null m_chars together with a capacity of 0.
    for (int32_t capacity : {0, -5}) {
        StringBuffer* empty = newObject<StringBuffer>(capacity);
        EXPECT_EQ(empty->m_chars, nullptr);
        EXPECT_EQ(empty->m_capacity, 0);
    }
}
