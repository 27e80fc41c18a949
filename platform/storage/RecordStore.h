// javax_microedition_rms_RecordStore: named stores of byte records, one index
// file plus one file per record in the application folder.
//
// The index and record files and their names: StorageFormat.h.
//
// Every index and record file is replaced whole: written to a temporary file
// beside it (the target's name followed by "~"), each write checked, flushed
// and synced, then renamed over the target and the folder synced. So a crash
// leaves either the old or the new file, never a mix. A failed write, sync or
// rename raises javax_microedition_rms_RecordStoreException and leaves the
// store's ids as they were.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;
class java_io_DataOutputStream;
class java_util_Vector;
class javax_microedition_io_File;

class javax_microedition_rms_RecordStore : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_rms_RecordStore;

    // Sets path and an empty id list; when the index file exists reads it
    // (a short or damaged file gives the ids read before the damage).
    javax_microedition_rms_RecordStore(String* path, bool exists);
    TV_REFERENCE_FIELDS(javax_microedition_rms_RecordStore, path, ids)

    // Slot 6: the sum of the record sizes.
    virtual int32_t getSize();

    // ---- opening ----
    static javax_microedition_rms_RecordStore* openRecordStore(String* name, bool createIfNecessary);
    // authmode and writable are ignored.
    static javax_microedition_rms_RecordStore* openRecordStore(String* name, bool create, int32_t authmode,
                                                               bool writable);
    static javax_microedition_rms_RecordStore* openRecordStore(String* name, String* vendor, String* suite);
    // The common open: the index path is built and its characters / : * ? < > |
    // become "_". Without create a missing index file raises
    // javax_microedition_rms_RecordStoreNotFoundException (message: the path).
    // A name whose index file would be a record file of another store raises
    // javax_microedition_rms_RecordStoreException (message: the path).
    static javax_microedition_rms_RecordStore* openRecordStore(String* name, String* vendor, String* suite,
                                                               bool create);

    // ---- records ----
    // The new id (last record id + 1); null data makes an empty record.
    int32_t addRecord(ByteArray* data, int32_t offset, int32_t numBytes);
    void setRecord(int32_t id, ByteArray* data, int32_t offset, int32_t numBytes);
    // A new array of the record's bytes; null when the record file is
    // missing. A record file that cannot be read whole raises
    // javax_microedition_rms_RecordStoreException.
    ByteArray* getRecord(int32_t id);
    // The record read into buffer from offset on; its size, or 0 when the
    // file is missing or unreadable. A buffer without room for the whole
    // record raises java_lang_ArrayIndexOutOfBoundsException and is not touched.
    int32_t getRecord(int32_t id, ByteArray* buffer, int32_t offset);
    // The record file's length; 0 when it is missing.
    int32_t getRecordSize(int32_t id);
    int32_t getNumRecords();
    // An id that is not there is ignored. The index is written without the
    // id first (a failure is dropped), and only then is the record file
    // emptied, so the index never names an emptied record.
    void deleteRecord(int32_t id);
    // Writes the index file; the store stays usable.
    void closeRecordStore();
    // deleteRecord for every id from the last, then the index file emptied.
    void deleteAll();
    static void deleteRecordStore(String* name);
    // The folder listing filtered to store names: always an empty array.
    static ObjectArray* listRecordStores();

    // ---- record and index files ----
    static int32_t readRecordFile(javax_microedition_rms_RecordStore* store, int32_t id, ByteArray* buffer,
                                  int32_t offset);
    static ByteArray* readRecordFileChecked(javax_microedition_rms_RecordStore* store, int32_t id);
    // Replaces the record file; false (logged) when any step fails.
    static bool writeRecordFile(javax_microedition_rms_RecordStore* store, int32_t id, ByteArray* data,
                                int32_t offset, int32_t numBytes);
    static bool hasRecord(javax_microedition_rms_RecordStore* store, int32_t id);
    // Replaces the index file; a failure raises
    // javax_microedition_rms_RecordStoreException (string-pool entry 173).
    static void writeStoreFile(javax_microedition_rms_RecordStore* store);
    static void writeIndex(javax_microedition_rms_RecordStore* store, java_io_DataOutputStream* out);

    // The id at a position of the list (0 when it is not an Integer).
    int32_t idAt(int32_t index);

    String* path = nullptr;
    java_util_Vector* ids = nullptr;
    int32_t lastRecordId = 0;

private:
    void readIndexFile();
};

// The interface: one table word, no data (class id 106).
class javax_microedition_rms_RecordEnumeration {
public:
    virtual int32_t numRecords() = 0;
    virtual ByteArray* nextRecord() = 0;
    virtual int32_t nextRecordId() = 0;
    virtual ByteArray* previousRecord() = 0;
    virtual int32_t previousRecordId() = 0;
    virtual bool hasNextElement() = 0;
    virtual bool hasPreviousElement() = 0;
    virtual void reset() = 0;
    virtual void rebuild() = 0;
    virtual void keepUpdated(bool keepUpdated) = 0;
    virtual bool isKeptUpdated() = 0;
    virtual void destroy() = 0;

protected:
    ~javax_microedition_rms_RecordEnumeration() = default;
};

// The library's record enumeration over a store's id list; nothing in the
// system creates one.
class javax_microedition_rms_RecordEnumerationImpl : public Object,
                                                     public javax_microedition_rms_RecordEnumeration {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_rms_RecordEnumerationImpl;

    explicit javax_microedition_rms_RecordEnumerationImpl(javax_microedition_rms_RecordStore* store);
    // The interface word for id 106, else null.
    void* getInterface(int32_t interfaceId) override;
    TV_REFERENCE_FIELDS(javax_microedition_rms_RecordEnumerationImpl, store)

    int32_t numRecords() override;
    ByteArray* nextRecord() override;
    int32_t nextRecordId() override;
    ByteArray* previousRecord() override;
    int32_t previousRecordId() override;
    bool hasNextElement() override;
    bool hasPreviousElement() override;
    void reset() override { index = 0; }
    void rebuild() override {}
    void keepUpdated(bool) override {}
    bool isKeptUpdated() override { return false; }
    void destroy() override {}

    // The id at index; outside the list
    // javax_microedition_rms_InvalidRecordIDException (entry 14 + index).
    int32_t currentRecordId();

    int32_t index = 0;
    javax_microedition_rms_RecordStore* store = nullptr;
};
