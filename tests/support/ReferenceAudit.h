// The reference audit: every listed reference slot (a field of a fresh outer
// object, or a static) keeps its referent alive. Holding the only reference
// to a fresh probe the slot keeps it through a collection; once cleared the
// probe dies. One test file per program includes this header.
//
// Adding a slot is one line: TV_AUDIT_FIELD(Cls, field, factory) or
// TV_AUDIT_STATIC(name, statics.field).
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "runtime/StaticClass.h"
#include "tests/runtime/CollectorTestSupport.h"

namespace reference_audit {

struct AuditStatics {
    Object* s_outer;
};
inline AuditStatics g_audit;
TV_STATIC_RUN(ClassId::test(6), g_audit, &AuditStatics::s_outer);

// A reference slot: a field of the object in g_audit.s_outer, or a static.
struct Slot {
    const char* name;
    Object* (*make)();  // null for a static
    Object** (*slot)();
};

template <class T>
T* outer() {
    return static_cast<T*>(g_audit.s_outer);
}

__attribute__((noinline)) inline uintptr_t plantReferent(const Slot& slot) {
    using namespace collector_test;
    g_audit.s_outer = slot.make != nullptr ? slot.make() : nullptr;
    Probe* referent = newObject<Probe>();
    referent->payload = 77;
    *slot.slot() = referent;
    return hide(referent);
}

__attribute__((noinline)) inline void clearSlot(const Slot& slot) { *slot.slot() = nullptr; }

__attribute__((noinline)) inline bool referentIntact(uintptr_t hidden) {
    using namespace collector_test;
    Probe* p = reveal<Probe>(hidden);
    return !destroyLog().contains(hidden) && p->m_classId == Probe::kClassId && p->payload == 77;
}

// In the listed order: a subclass listed before its parent registers its
// own list first.
inline void expectEverySlotKeepsItsReferentAlive(ObjectManager* om, std::span<const Slot> slots) {
    using namespace collector_test;
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.name);
        destroyLog().reset();
        const uintptr_t referent = plantReferent(slot);
        ASSERT_NE(referent, hide(nullptr));
        scrubStack();
        ASSERT_TRUE(collectNow(om));
        EXPECT_TRUE(referentIntact(referent));

        clearSlot(slot);
        scrubStack();
        ASSERT_TRUE(collectNow(om));
        EXPECT_TRUE(destroyLog().contains(referent));
        g_audit.s_outer = nullptr;
    }
}

}  // namespace reference_audit

#define TV_AUDIT_FIELD(Cls, field, factory)                                                   \
    ::reference_audit::Slot {                                                                 \
        #Cls "." #field, []() -> Object* { return factory; },                                 \
            []() { return reinterpret_cast<Object**>(&::reference_audit::outer<Cls>()->field); } \
    }
#define TV_AUDIT_STATIC(name, statics)                                                        \
    ::reference_audit::Slot {                                                                 \
        name, nullptr, []() { return reinterpret_cast<Object**>(&(statics)); }                \
    }
