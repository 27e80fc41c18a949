// Every reference field of the storage classes, and every reference static of
// the archive index, keeps its referent alive: holding the only reference to
// a fresh probe it survives a collection, and once cleared the probe dies.
#include <vector>

#include "platform/storage/File.h"
#include "platform/shell/MIDlet.h"
#include "platform/storage/RecordStore.h"
#include "platform/storage/ResourceInputStream.h"
#include "runtime/StaticClass.h"
#include "tests/platform/StorageFixture.h"
#include "tests/runtime/CollectorTestSupport.h"

using namespace collector_test;

namespace {

struct AuditStatics {
    Object* s_outer;
};
AuditStatics g_audit;
TV_STATIC_RUN(ClassId::test(6), g_audit, &AuditStatics::s_outer);

class AuditMIDlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    AuditMIDlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    void startApp() override {}
    void pauseApp() override {}
    void destroyApp(bool) override {}
    TV_REFERENCE_FIELDS(AuditMIDlet, properties)
};

// A reference slot: a field of the object in g_audit.s_outer, or a static.
struct AuditedSlot {
    const char* name;
    Object* (*make)();  // null for a static
    Object** (*slot)();
};

template <class T>
T* outer() {
    return static_cast<T*>(g_audit.s_outer);
}

#define FIELD(Cls, field, factory)                                                          \
    AuditedSlot {                                                                           \
        #Cls "." #field, []() -> Object* { return factory; },                               \
            []() { return reinterpret_cast<Object**>(&outer<Cls>()->field); }                \
    }
#define STATIC(field)                                                                       \
    AuditedSlot {                                                                           \
        #field, nullptr, []() {                                                             \
            return reinterpret_cast<Object**>(&javax_microedition_io_ResourceInputStream_statics.field); \
        }                                                                                   \
    }

const AuditedSlot kAudited[] = {
    FIELD(javax_microedition_io_File, path, javax_microedition_io_File::make(nullptr)),
    FIELD(javax_microedition_io_ResourceInputStream, in,
          newObject<javax_microedition_io_ResourceInputStream>(nullptr, 0)),
    FIELD(javax_microedition_rms_RecordStore, path, newObject<javax_microedition_rms_RecordStore>(nullptr, false)),
    FIELD(javax_microedition_rms_RecordStore, ids, newObject<javax_microedition_rms_RecordStore>(nullptr, false)),
    FIELD(javax_microedition_rms_RecordEnumerationImpl, store,
          newObject<javax_microedition_rms_RecordEnumerationImpl>(nullptr)),
    FIELD(AuditMIDlet, properties, newObject<AuditMIDlet>()),
    STATIC(s_archivePath),
    STATIC(s_entryNames),
    STATIC(s_entryOffsets),
    STATIC(s_entrySizes),
};

__attribute__((noinline)) uintptr_t plantReferent(const AuditedSlot& slot) {
    g_audit.s_outer = slot.make != nullptr ? slot.make() : nullptr;
    Probe* referent = newObject<Probe>();
    referent->payload = 77;
    *slot.slot() = referent;
    return hide(referent);
}

__attribute__((noinline)) void clearSlot(const AuditedSlot& slot) { *slot.slot() = nullptr; }

__attribute__((noinline)) bool referentIntact(uintptr_t hidden) {
    Probe* p = reveal<Probe>(hidden);
    return !destroyLog().contains(hidden) && p->m_classId == Probe::kClassId && p->payload == 77;
}

class StorageReferenceAuditTest : public StorageFixture {};

TEST_F(StorageReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    for (const AuditedSlot& slot : kAudited) {
        SCOPED_TRACE(slot.name);
        destroyLog().reset();
        const uintptr_t referent = plantReferent(slot);
        ASSERT_NE(referent, hide(nullptr));
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(referentIntact(referent));

        clearSlot(slot);
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(destroyLog().contains(referent));
        g_audit.s_outer = nullptr;
    }
}

}  // namespace
