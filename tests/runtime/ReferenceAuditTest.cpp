// Every reference field of every class keeps its referent alive: for each
// field, an object whose field holds the only reference to a fresh object
// survives a collection with its referent, and the referent dies once the
// field is cleared.
//
// Adding a field is one line in kAudited: its class, name and factory.
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "runtime/java/Calendar.h"
#include "runtime/java/Hashtable.h"
#include "runtime/java/TimeZone.h"
#include "runtime/java/Vector.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

// A thread subclass that adds a field: its list is its own, the parent's
// stays the parent's.
class AuditThreadSubclass : public java_lang_Thread {
public:
    static constexpr uint16_t kClassId = ClassId::test(3);
    AuditThreadSubclass() : java_lang_Thread(kClassId, nullptr) {}
    TV_REFERENCE_FIELDS(AuditThreadSubclass, target, extra)
    Object* extra = nullptr;
};

#define IO_EXCEPTION newThrowable(ClassId::java_io_IOException)
#define THROWABLE newThrowable(ClassId::java_lang_Throwable)
#define ENUMERATOR newObject<java_util_Hashtable_HashtableEnumerator>(nullptr, nullptr, true)
#define HASHTABLE_ENTRY newObject<java_util_HashtableEntry>(0, nullptr, nullptr, nullptr)

// In this order: a subclass is constructed (and registers its list) before
// its parent class.
const reference_audit::Slot kAudited[] = {
    TV_AUDIT_FIELD(java_lang_Throwable, message, IO_EXCEPTION),
    TV_AUDIT_FIELD(java_lang_Throwable, stackTrace, IO_EXCEPTION),
    TV_AUDIT_FIELD(java_lang_Throwable, message, THROWABLE),
    TV_AUDIT_FIELD(java_lang_Throwable, stackTrace, THROWABLE),
    TV_AUDIT_FIELD(AuditThreadSubclass, target, newObject<AuditThreadSubclass>()),
    TV_AUDIT_FIELD(AuditThreadSubclass, extra, newObject<AuditThreadSubclass>()),
    TV_AUDIT_FIELD(java_lang_Thread, target, newObject<java_lang_Thread>()),
    TV_AUDIT_FIELD(java_util_Stack, elementData, newObject<java_util_Stack>()),
    TV_AUDIT_FIELD(java_util_Vector, elementData, newObject<java_util_Vector>()),
    TV_AUDIT_FIELD(java_util_Hashtable, table, newObject<java_util_Hashtable>()),
    TV_AUDIT_FIELD(java_util_HashtableEntry, key, HASHTABLE_ENTRY),
    TV_AUDIT_FIELD(java_util_HashtableEntry, value, HASHTABLE_ENTRY),
    TV_AUDIT_FIELD(java_util_HashtableEntry, next, HASHTABLE_ENTRY),
    TV_AUDIT_FIELD(java_util_Hashtable_Entry, key, newObject<java_util_Hashtable_Entry>()),
    TV_AUDIT_FIELD(java_util_Hashtable_Entry, value, newObject<java_util_Hashtable_Entry>()),
    TV_AUDIT_FIELD(java_util_Hashtable_Entry, next, newObject<java_util_Hashtable_Entry>()),
    TV_AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, table, ENUMERATOR),
    TV_AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, entry, ENUMERATOR),
    TV_AUDIT_FIELD(java_util_Hashtable_HashtableEnumerator, hashtable, ENUMERATOR),
    TV_AUDIT_FIELD(java_util_Calendar, zone, newObject<java_util_Calendar>()),
    TV_AUDIT_FIELD(java_util_Calendar, cachedDate, newObject<java_util_Calendar>()),
    TV_AUDIT_FIELD(java_util_Date, calendar, newObject<java_util_Date>(int64_t(0))),
    TV_AUDIT_FIELD(java_util_TimeZoneImpl, ID, newObject<java_util_TimeZoneImpl>()),
    TV_AUDIT_FIELD(java_util_TimeZoneImpl, monthLength, newObject<java_util_TimeZoneImpl>()),
};

class ReferenceAuditTest : public RuntimeFixture {};

TEST_F(ReferenceAuditTest, EveryReferenceFieldKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
