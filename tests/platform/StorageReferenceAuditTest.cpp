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
#include "tests/support/ReferenceAudit.h"

namespace {

// Lists reference slots of the storage classes and hands the table to a shared audit that runs on
// the fixture's runtime. A field entry carries an expression that makes its owner, while a static
// entry names the slot directly. AuditMIDlet supplies empty lifecycle methods, a test class id and
// a reference-field line for properties, so that the table can create one and audit that field.
class AuditMIDlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    AuditMIDlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    void startApp() override {}
    void pauseApp() override {}
    void destroyApp(bool) override {}
    TV_REFERENCE_FIELDS(AuditMIDlet, properties)
};

// The audit is given this table and nothing else, so a reference field added to these classes goes
// unchecked until it has a line here. The owners are made from null, 0 or false arguments, so no
// entry has to name a file or a store.
const reference_audit::Slot kAudited[] = {
    TV_AUDIT_FIELD(javax_microedition_io_File, path, javax_microedition_io_File::make(nullptr)),
    TV_AUDIT_FIELD(javax_microedition_io_ResourceInputStream, in,
          newObject<javax_microedition_io_ResourceInputStream>(nullptr, 0)),
    TV_AUDIT_FIELD(javax_microedition_rms_RecordStore, path, newObject<javax_microedition_rms_RecordStore>(nullptr, false)),
    TV_AUDIT_FIELD(javax_microedition_rms_RecordStore, ids, newObject<javax_microedition_rms_RecordStore>(nullptr, false)),
    TV_AUDIT_FIELD(javax_microedition_rms_RecordEnumerationImpl, store,
          newObject<javax_microedition_rms_RecordEnumerationImpl>(nullptr)),
    TV_AUDIT_FIELD(AuditMIDlet, properties, newObject<AuditMIDlet>()),
    TV_AUDIT_STATIC("s_archivePath", javax_microedition_io_ResourceInputStream_statics.s_archivePath),
    TV_AUDIT_STATIC("s_entryNames", javax_microedition_io_ResourceInputStream_statics.s_entryNames),
    TV_AUDIT_STATIC("s_entryOffsets", javax_microedition_io_ResourceInputStream_statics.s_entryOffsets),
    TV_AUDIT_STATIC("s_entrySizes", javax_microedition_io_ResourceInputStream_statics.s_entrySizes),
};

class StorageReferenceAuditTest : public StorageFixture {};

TEST_F(StorageReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
