// Every reference field of every class keeps its referent alive: for each
// field, an object whose field holds the only reference to a fresh object
// survives a collection with its referent, and the referent dies once the
// field is cleared.
//
// Adding a class is one line in kAudited: its factory and its fields.
#include <vector>

#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "runtime/java/Calendar.h"
#include "runtime/java/Hashtable.h"
#include "runtime/java/TimeZone.h"
#include "runtime/java/Vector.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

using namespace collector_test;

namespace {

struct AuditStatics {
    Object* s_outer;
};
AuditStatics g_audit;
TV_STATIC_RUN(ClassId::test(6), g_audit, &AuditStatics::s_outer);

struct AuditedField {
    const char* name;
    void (*set)(Object* outer, Object* referent);
};

struct AuditedClass {
    const char* name;
    Object* (*make)();
    std::vector<AuditedField> fields;
};

#define AUDIT_FIELD(Cls, field)                                                 \
    AuditedField {                                                              \
        #field, [](Object* outer, Object* referent) {                           \
            static_cast<Cls*>(outer)->field =                                   \
                reinterpret_cast<decltype(static_cast<Cls*>(outer)->field)>(referent); \
        }                                                                       \
    }

// A thread subclass that adds a field: its list is its own, the parent's
// stays the parent's.
class AuditThreadSubclass : public java_lang_Thread {
public:
    static constexpr uint16_t kClassId = ClassId::test(3);
    AuditThreadSubclass() : java_lang_Thread(kClassId, nullptr) {}
    TV_REFERENCE_FIELDS(AuditThreadSubclass, target, extra)
    Object* extra = nullptr;
};

// In this order: a subclass is constructed (and registers its list) before
// its parent class.
const AuditedClass kAudited[] = {
    {"java_io_IOException (before its parents)",
     []() -> Object* { return newThrowable(ClassId::java_io_IOException); },
     {AUDIT_FIELD(java_lang_Throwable, message), AUDIT_FIELD(java_lang_Throwable, stackTrace)}},
    {"java_lang_Throwable", []() -> Object* { return newThrowable(ClassId::java_lang_Throwable); },
     {AUDIT_FIELD(java_lang_Throwable, message), AUDIT_FIELD(java_lang_Throwable, stackTrace)}},
    {"java_lang_Thread subclass (before java_lang_Thread)",
     []() -> Object* { return newObject<AuditThreadSubclass>(); },
     {AUDIT_FIELD(AuditThreadSubclass, target), AUDIT_FIELD(AuditThreadSubclass, extra)}},
    {"java_lang_Thread", []() -> Object* { return newObject<java_lang_Thread>(); },
     {AUDIT_FIELD(java_lang_Thread, target)}},
    {"java_util_Stack (before java_util_Vector)", []() -> Object* { return newObject<java_util_Stack>(); },
     {AUDIT_FIELD(java_util_Stack, elementData)}},
    {"java_util_Vector", []() -> Object* { return newObject<java_util_Vector>(); },
     {AUDIT_FIELD(java_util_Vector, elementData)}},
    {"java_util_Hashtable", []() -> Object* { return newObject<java_util_Hashtable>(); },
     {AUDIT_FIELD(java_util_Hashtable, table)}},
    {"java_util_HashtableEntry",
     []() -> Object* { return newObject<java_util_HashtableEntry>(0, nullptr, nullptr, nullptr); },
     {AUDIT_FIELD(java_util_HashtableEntry, key), AUDIT_FIELD(java_util_HashtableEntry, value),
      AUDIT_FIELD(java_util_HashtableEntry, next)}},
    {"java_util_Hashtable_Entry", []() -> Object* { return newObject<java_util_Hashtable_Entry>(); },
     {AUDIT_FIELD(java_util_Hashtable_Entry, key), AUDIT_FIELD(java_util_Hashtable_Entry, value),
      AUDIT_FIELD(java_util_Hashtable_Entry, next)}},
    {"java_util_Hashtable_HashtableEnumerator",
     []() -> Object* {
         return newObject<java_util_Hashtable_HashtableEnumerator>(nullptr, nullptr, true);
     },
     {AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, table),
      AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, entry),
      AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, hashtable)}},
    {"java_util_Calendar", []() -> Object* { return newObject<java_util_Calendar>(); },
     {AUDIT_FIELD(java_util_Calendar, zone), AUDIT_FIELD(java_util_Calendar, cachedDate)}},
    {"java_util_Date", []() -> Object* { return newObject<java_util_Date>(int64_t(0)); },
     {AUDIT_FIELD(java_util_Date, calendar)}},
    {"java_util_TimeZoneImpl", []() -> Object* { return newObject<java_util_TimeZoneImpl>(); },
     {AUDIT_FIELD(java_util_TimeZoneImpl, ID), AUDIT_FIELD(java_util_TimeZoneImpl, monthLength)}},
};

// The outer object lives in a static root; its field holds the only
// reference to a new probe. Answers the probe, hidden.
__attribute__((noinline)) uintptr_t plantReferent(const AuditedClass& cls, const AuditedField& field) {
    Object* outer = cls.make();
    g_audit.s_outer = outer;
    Probe* referent = newObject<Probe>();
    referent->payload = 77;
    field.set(outer, referent);
    return hide(referent);
}

__attribute__((noinline)) void clearField(const AuditedField& field) {
    field.set(g_audit.s_outer, nullptr);
}

__attribute__((noinline)) bool referentIntact(uintptr_t hidden) {
    Probe* p = reveal<Probe>(hidden);
    return !destroyLog().contains(hidden) && p->m_classId == Probe::kClassId && p->payload == 77;
}

class ReferenceAuditTest : public RuntimeFixture {
protected:
    void SetUp() override {
        destroyLog().reset();
        RuntimeFixture::SetUp();
    }

    void expectReferenceFieldsKeepAlive(const AuditedClass& cls) {
        for (const AuditedField& field : cls.fields) {
            SCOPED_TRACE(testing::Message() << cls.name << "." << field.name);
            destroyLog().reset();
            uintptr_t referent = plantReferent(cls, field);
            ASSERT_NE(referent, hide(nullptr));
            scrubStack();
            ASSERT_TRUE(collectNow(om()));
            EXPECT_TRUE(referentIntact(referent));

            clearField(field);
            scrubStack();
            ASSERT_TRUE(collectNow(om()));
            EXPECT_TRUE(destroyLog().contains(referent));
            g_audit.s_outer = nullptr;
        }
    }
};

TEST_F(ReferenceAuditTest, EveryReferenceFieldKeepsItsReferentAlive) {
    for (const AuditedClass& cls : kAudited) expectReferenceFieldsKeepAlive(cls);
}

}  // namespace
