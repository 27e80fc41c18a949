// Record-store access: the one record (id 1) of a named store, over the
// platform's record stores (whose files are replaced atomically).
//
// A javax_microedition_rms_RecordStoreException is caught, logged with the
// file it concerns and answered through RecordAccess; any other exception
// stays pending and the operation returns at once.
#include <algorithm>
#include <string>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/storage/File.h"
#include "platform/storage/RecordStore.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Integer.h"
#include "runtime/java/Vector.h"

namespace {

using RecordStore = javax_microedition_rms_RecordStore;
using File = javax_microedition_io_File;

constexpr int32_t kRecordId = 1;
constexpr int32_t kPoolStoreFull = 169;

std::string textOf(String* s) { return isLive(s) ? String::toCString(s) : std::string("(none)"); }

String* recordFile(RecordStore* store) {
    File* file = File::forRecord(store, kRecordId);
    return isLive(file) ? file->path : nullptr;
}

// Record 1's file is there and not empty.
bool hasRecordFile(RecordStore* store) {
    File* file = File::forRecord(store, kRecordId);
    return isLive(file) && File::exists(file) && File::size(file) > 0;
}

// Clears a pending javax_microedition_rms_RecordStoreException (logged); false
// when another exception stays pending.
bool absorbStoreFailure(const char* operation, String* file) {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return true;
    if (!instanceOf(e, ClassId::javax_microedition_rms_RecordStoreException)) return false;
    DebugPrintf("%s: %s failed (%s)", operation, textOf(file).c_str(), textOf(e->message).c_str());
    clearPendingException();
    return true;
}

// The file an open failure concerns: the path its exception names, else the
// store's name.
String* failedOpenFile(String* name) {
    java_lang_Throwable* e = getPendingException();
    return e != nullptr && isLive(e->message) && e->message->length() > 0 ? e->message : name;
}

// Adds record 1 to a store that has given other ids: the record file first,
// then the index naming it, as the store's own add does. The store's last id
// stays, so its later ids are never given twice.
void addFirstRecord(RecordStore* store, ByteArray* data, int32_t offset, int32_t length) {
    if (File::getAvailableSize() < length) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreFullException, getStringConstant(kPoolStoreFull));
        return;
    }
    if (!RecordStore::writeRecordFile(store, kRecordId, data, offset, length)) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreException, recordFile(store));
        return;
    }
    java_lang_Integer* id = newObject<java_lang_Integer>(kRecordId);
    if (id == nullptr || !isLive(store->ids)) return;
    const int32_t last = store->lastRecordId;
    store->ids->insertElementAt(id, 0);
    store->lastRecordId = std::max(last, kRecordId);
    RecordStore::writeStoreFile(store);
    if (getPendingException() != nullptr) {
        java_lang_Throwable* pending = getPendingException();
        clearPendingException();
        store->ids->removeElementAt(0);
        store->lastRecordId = last;
        setPendingException(pending);
    }
}

}  // namespace

void cGame::rmsOpen(String* name) {
    RecordStore* store = RecordStore::openRecordStore(name, true);
    if (store != nullptr && getPendingException() == nullptr) s_recordStore = store;
}

void cGame::rmsClose() {
    if (s_recordStore != nullptr) {
        s_recordStore->closeRecordStore();
        java_lang_Throwable* e = getPendingException();
        if (e != nullptr && instanceOf(e, ClassId::javax_microedition_rms_RecordStoreException))
            clearPendingException();
    }
    s_recordStore = nullptr;
}

ByteArray* cGame::rmsRead(String* name, RecordAccess* access) {
    RecordAccess local;
    RecordAccess& a = access != nullptr ? *access : local;
    a = RecordAccess{RecordAccess::FAILED, name};
    ByteArray* result = nullptr;
    rmsOpen(name);
    if (getPendingException() != nullptr) {
        a.file = failedOpenFile(name);
    } else if (s_recordStore != nullptr) {
        RecordStore* store = s_recordStore;
        a.file = recordFile(store);
        if (!RecordStore::hasRecord(store, kRecordId)) {
            // A record file the index does not name is a save whose index
            // was lost: not absent, so that nothing replaces it.
            a.result = hasRecordFile(store) ? RecordAccess::MISSING : RecordAccess::ABSENT;
        } else {
            result = store->getRecord(kRecordId);
            if (getPendingException() == nullptr) a.result = result != nullptr ? RecordAccess::FOUND : RecordAccess::MISSING;
        }
    }
    if (!absorbStoreFailure("cGame.rmsRead", a.file)) return nullptr;
    if (a.result == RecordAccess::FAILED) result = nullptr;
    rmsClose();
    return result;
}

bool cGame::rmsSave(String* name, ByteArray* data, int32_t offset, int32_t length, RecordAccess* access) {
    RecordAccess local;
    RecordAccess& a = access != nullptr ? *access : local;
    a = RecordAccess{RecordAccess::FAILED, name};
    rmsOpen(name);
    if (getPendingException() != nullptr) {
        a.file = failedOpenFile(name);
    } else if (s_recordStore != nullptr) {
        RecordStore* store = s_recordStore;
        a.file = recordFile(store);
        if (RecordStore::hasRecord(store, kRecordId))
            store->setRecord(kRecordId, data, offset, length);
        else if (store->getNumRecords() == 0 && store->lastRecordId == 0)
            store->addRecord(data, offset, length);  // a new store: the first id is 1
        else
            addFirstRecord(store, data, offset, length);  // ids given before, record 1 not among them
        if (getPendingException() == nullptr) a.result = RecordAccess::FOUND;
    }
    if (!absorbStoreFailure("cGame.rmsSave", a.file)) return false;
    rmsClose();
    return a.result == RecordAccess::FOUND;
}
