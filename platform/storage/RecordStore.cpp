/*
 * Keeps numbered byte records on the device: a store has an index file (last id given, count, ids)
 * and one file per record. openRecordStore turns a name into the index path and loads the ids into
 * memory, while record bytes are read from their files on request. Index and record files are both
 * written through replaceFile, so a failed write leaves the old content. addRecord writes the
 * record before the index and deleteRecord the index before the record, so the index on the device
 * does not name a record still unwritten or already emptied. Failures travel as a pending
 * exception, which callers must test because 0 or null can also be an ordinary answer. The
 * enumeration walks the store's own id list by position.
 */
#include "platform/storage/RecordStore.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/storage/File.h"
#include "platform/storage/StorageFormat.h"
#include "log/DebugPrintf.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"
#include "runtime/java/Integer.h"
#include "runtime/java/Vector.h"
#include "wince/wince.h"

using RecordStore = javax_microedition_rms_RecordStore;
using File = javax_microedition_io_File;

namespace {

// Numbers of string constants, looked up through getStringConstant at each use.
constexpr int32_t kEmptyText = 14;
constexpr int32_t kFullMessage = 169;
constexpr int32_t kSeparator = storageformat::kPoolPathSeparator;
constexpr int32_t kPrefix = storageformat::kPoolStorePrefix;
constexpr int32_t kExtension = storageformat::kPoolStoreExtension;
constexpr int32_t kIndexMessage = 173;
constexpr int32_t kIdSeparator = storageformat::kPoolRecordSeparator;

// Clears a pending java_lang_Exception; true when there was one. Errors stay.
bool dropPendingException() {
    java_lang_Throwable* e = getPendingException();
    // False covers both "nothing pending" and "an Error is pending", so a caller that must tell
    // them apart also asks getPendingException.
    if (e == nullptr || !instanceOf(e, ClassId::java_lang_Exception)) return false;
    clearPendingException();
    return true;
}

// a + b, null when either is missing.
String* join(String* a, String* b) {
    // A missing part makes the whole chain of nested joins null, so openRecordStore tests its path
    // once at the end.
    if (!isLive(a) || !isLive(b)) return nullptr;
    return a->concat(b);
}

bool isEmptyText(String* s) { return !isLive(s) || s->length() == 0; }

// Turns each of the seven characters into '_', so "a/b:c" becomes "a_b_c". The backslash is not in
// the list because whole paths come through here and their folder separators must survive.
String* replaceFileNameSpecials(String* path) {
    static const char16_t kSpecials[] = u"/:*?<>|";
    for (const char16_t* c = kSpecials; *c != 0 && path != nullptr; ++c) path = path->replace(*c, u'_');
    return path;
}

// Folds only A to Z, the same rule File applies to its path, so a comparison here agrees with the
// name that reaches the device. A null String gives empty text.
std::u16string lowered(String* s) {
    std::u16string out;
    if (!isLive(s)) return out;
    out.reserve(size_t(s->length()));
    for (int32_t i = 0; i < s->length(); ++i) {
        const char16_t c = s->m_chars[i];
        out.push_back(c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c);
    }
    return out;
}

// Whether an index path has the form of some store's record file:
// <anything><172><174><digits><172>, compared by lower-cased name.
bool namesARecordFile(String* indexPath) {
    const std::u16string path = lowered(indexPath);
    const std::u16string ext = lowered(getStringConstant(kExtension));
    const std::u16string recordMark = ext + lowered(getStringConstant(kIdSeparator));
    // An empty extension would match the end of every path, so it is ruled out first.
    if (ext.empty() || !path.ends_with(ext)) return false;
    std::u16string head = path.substr(0, path.size() - ext.size());
    // Walks back over the trailing digits. With E for text 172 and S for text 174, "saveES12E"
    // loses its last E, then "12", and the remaining "saveES" ends with ES: a record file. "saveE"
    // leaves "save", which has no digits, and is an ordinary store name.
    size_t digits = head.size();
    while (digits > 0 && head[digits - 1] >= u'0' && head[digits - 1] <= u'9') --digits;
    if (digits == head.size()) return false;
    head.resize(digits);
    return head.ends_with(recordMark);
}

std::string describe(File* file) {
    return isLive(file) && isLive(file->path) ? String::toCString(file->path) : std::string("(no path)");
}

// Replaces the file's content with what fill writes: a new temporary file
// beside it, every write checked, flushed and synced, renamed over the file
// and the folder synced. False (logged, the temporary file removed, the old file
// untouched) when any step fails; a java_lang_Exception raised by fill is dropped.
template <class Fill>
bool replaceFile(File* target, const char* operation, Fill&& fill) {
    std::string device;
    // Checked before anything on the device is touched, so an unusable path costs only a log line.
    if (!File::nativePath(target, device)) {
        DebugPrintf("%s: no usable path %s", operation, describe(target).c_str());
        return false;
    }
    // The temporary name is the target's own path plus one character, which puts it in the same
    // folder for the rename below.
    const std::string temp = device + "~";
    // A name left at the temporary file's place (an earlier crash's file, or
    // a link the layer would refuse to write) goes first.
    ce::remove(temp.c_str());
    FILE* f = ce::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        DebugPrintf("%s: cannot create %s (%s)", operation, temp.c_str(), std::strerror(errno));
        return false;
    }
    // From here the stream owns f. When the stream cannot be made nothing else would close f,
    // hence the fclose and remove in the branch below.
    NativeFileOutputStream* out = newObject<NativeFileOutputStream>(f);
    if (out == nullptr) {
        std::fclose(f);
        ce::remove(temp.c_str());
        return false;
    }
    fill(out);
    // Dropping comes first, then the second test catches an Error, which stays pending for the
    // caller. Either one, or a short write noted by the stream, condemns the temporary file.
    bool ok = !dropPendingException() && getPendingException() == nullptr && !out->failed();
    // commitAndClose stands on the left of && so that it runs even when ok is already false; the
    // file must be closed before it is renamed or removed.
    ok = out->commitAndClose() && ok;
    // errno is saved at once, before later calls can change it.
    int error = ok ? 0 : errno;
    // Reached only with ok true, so an incomplete temporary file never takes the target's name.
    if (ok && ce::rename(temp.c_str(), device.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        DebugPrintf("%s: cannot write %s (%s)", operation, device.c_str(), std::strerror(error));
        ce::remove(temp.c_str());
    }
    return ok;
}

// javax_microedition_rms_RecordStoreException naming the record file.
void throwRecordWriteFailure(RecordStore* store, int32_t id) {
    // When no File can be made for the record, the exception is still raised, with a null message.
    File* file = File::forRecord(store, id);
    throwNew(ClassId::javax_microedition_rms_RecordStoreException, file != nullptr ? file->path : nullptr);
}

void throwInvalidId(int32_t id) {
    throwNew(ClassId::javax_microedition_rms_InvalidRecordIDException, String::valueOf(id));
}

}  // namespace

// ---- construction and opening ------------------------------------------------------------

RecordStore::javax_microedition_rms_RecordStore(String* path, bool exists) : Object(kClassId) {
    this->path = path;
    ids = newObject<java_util_Vector>(10, 0);
    lastRecordId = 0;
    // A new store writes nothing here. Its index file first appears when addRecord or
    // closeRecordStore writes it.
    if (exists) {
        readIndexFile();
    } else if (File::getAvailableSize() < 0) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreFullException, getStringConstant(kFullMessage));
    }
}

// Reads what writeIndex wrote, in the same order: last id, count, then the ids. An empty file, as
// deleteAll leaves behind, fails at the first readInt and gives a store without records and with
// lastRecordId 0.
void RecordStore::readIndexFile() {
    File* file = File::make(path);
    NativeFileInputStream* stream = file != nullptr ? File::openRead(file) : nullptr;
    // An index that cannot be opened also leaves the store empty, with no exception raised here.
    if (stream == nullptr) return;
    java_io_DataInputStream* in = newObject<java_io_DataInputStream>(stream);
    if (in == nullptr || ids == nullptr) {
        stream->close();
        return;
    }
    // A short or damaged file keeps what was read before the damage.
    const int32_t last = in->readInt();
    if (!dropPendingException()) {
        lastRecordId = last;
        const int32_t count = in->readInt();
        // The condition also clears an exception from reading the count or from addElement and
        // ends the loop. A negative count runs no pass.
        for (int32_t i = 0; i < count && !dropPendingException(); ++i) {
            const int32_t id = in->readInt();
            // Leaves before addElement, so the value of a failed read does not become an id.
            if (dropPendingException()) break;
            ids->addElement(newObject<java_lang_Integer>(id));
        }
    }
    in->close();
    // Covers a failed close, and a failed count read where i < count was already false and the
    // loop condition did not get to drop it.
    dropPendingException();
}

RecordStore* RecordStore::openRecordStore(String* name, bool createIfNecessary) {
    return openRecordStore(name, createIfNecessary, 0, true);
}

// The last two arguments have no effect; the same store is opened whatever they hold.
RecordStore* RecordStore::openRecordStore(String* name, bool create, int32_t, bool) {
    return openRecordStore(name, getStringConstant(kEmptyText), getStringConstant(kEmptyText), create);
}

// Opens without creating: a store that does not exist raises RecordStoreNotFoundException.
RecordStore* RecordStore::openRecordStore(String* name, String* vendor, String* suite) {
    return openRecordStore(name, vendor, suite, false);
}

RecordStore* RecordStore::openRecordStore(String* name, String* vendor, String* suite, bool create) {
    if (!nullCheck(name)) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreException);
        return nullptr;
    }
    String* sep = getStringConstant(kSeparator);
    String* path;
    // Both vendor and suite are needed to reach another application's folder; with either one
    // missing the store lies in this application's folder.
    if (isEmptyText(vendor) || isEmptyText(suite)) {
        path = join(File::getAppFolder(), sep);
    } else {
        // For vendor V and suite S this gives the Program Files folder, then V and S, each
        // followed by the separator. The prefix, the name and the extension are added below for
        // both cases.
        path = join(join(join(join(join(File::getProgramFilesFolder(), sep), vendor), sep), suite), sep);
    }
    path = join(join(join(path, getStringConstant(kPrefix)), name), getStringConstant(kExtension));
    // Runs on the finished path, so vendor and suite are covered too, and before namesARecordFile,
    // which must judge the path that will really be used.
    path = replaceFileNameSpecials(path);
    if (path == nullptr) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreException);
        return nullptr;
    }
    // Without this refusal a suitably chosen name would make this store's index overwrite a record
    // of another store.
    if (namesARecordFile(path)) {
        DebugPrintf("javax_microedition_rms_RecordStore::openRecordStore: %s would be a record file of another store",
                    String::toCString(path).c_str());
        throwNew(ClassId::javax_microedition_rms_RecordStoreException, path);
        return nullptr;
    }
    const bool exists = File::fileExists(path);
    if (!exists && !create) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreNotFoundException, path);
        return nullptr;
    }
    RecordStore* store = newObject<RecordStore>(path, exists);
    // The constructor may have raised; the half-built store is then withheld and the exception
    // stays pending.
    if (store != nullptr && getPendingException() != nullptr) return nullptr;
    return store;
}

// ---- records ------------------------------------------------------------------------------

int32_t RecordStore::idAt(int32_t index) {
    // Answers 0 for a missing list, a failed elementAt or an element that is no Integer. The first
    // record of a new store gets id 1.
    if (!isLive(ids)) return 0;
    Object* element = ids->elementAt(index);
    if (getPendingException() != nullptr) return 0;
    return (isLive(element) && element->m_classId == ClassId::java_lang_Integer)
               ? static_cast<java_lang_Integer*>(element)->value
               : 0;
}

int32_t RecordStore::getNumRecords() { return isLive(ids) ? ids->size() : 0; }

int32_t RecordStore::addRecord(ByteArray* data, int32_t offset, int32_t numBytes) {
    if (File::getAvailableSize() < numBytes) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreFullException, getStringConstant(kFullMessage));
        return 0;
    }
    // Also keeps lastRecordId + 1 below from overflowing.
    if (lastRecordId == INT32_MAX) {
        // Ids are never reused, so a store that has given the largest id is full.
        DebugPrintf("javax_microedition_rms_RecordStore::addRecord: %s has given its last record id",
                    isLive(path) ? String::toCString(path).c_str() : "(no path)");
        throwNew(ClassId::javax_microedition_rms_RecordStoreFullException, getStringConstant(kFullMessage));
        return 0;
    }
    // The Integer is made before any state changes, so running out of room here leaves the store
    // as it was.
    java_lang_Integer* boxed = newObject<java_lang_Integer>(lastRecordId + 1);
    if (boxed == nullptr || !isLive(ids)) return 0;
    const int32_t id = ++lastRecordId;
    ids->addElement(boxed);
    if (getPendingException() != nullptr) {
        // addElement failed, so there is no list entry to take back, only the number.
        --lastRecordId;
        return 0;
    }
    // The index names the record only once the record file is complete.
    bool ok = writeRecordFile(this, id, data, offset, numBytes);
    if (!ok) {
        throwRecordWriteFailure(this, id);
    } else {
        writeStoreFile(this);
        ok = getPendingException() == nullptr;
    }
    // Undoes the reservation. With lastRecordId 7 the record gets id 8; if a write fails, ids
    // loses its last element, lastRecordId returns to 7 and the next addRecord tries 8 again,
    // replacing any record file left from this attempt.
    if (!ok) {
        java_lang_Throwable* pending = getPendingException();
        // The exception is set aside while the list is repaired, then put back for the caller.
        clearPendingException();
        ids->removeElementAt(ids->size() - 1);
        --lastRecordId;
        if (pending != nullptr) setPendingException(pending);
        return 0;
    }
    return id;
}

void RecordStore::setRecord(int32_t id, ByteArray* data, int32_t offset, int32_t numBytes) {
    if (!hasRecord(this, id)) {
        throwInvalidId(id);
        return;
    }
    // Only the growth counts: replacing 100 bytes by 120 asks for 20, and a shorter record gives a
    // negative number.
    if (File::getAvailableSize() < numBytes - getRecordSize(id)) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreFullException, getStringConstant(kFullMessage));
        return;
    }
    if (!writeRecordFile(this, id, data, offset, numBytes)) {
        throwRecordWriteFailure(this, id);
        return;
    }
    // The ids are unchanged, so this rewrites the index with the same content. If it fails, the
    // exception is raised although the new record data is already in place.
    writeStoreFile(this);
}

ByteArray* RecordStore::getRecord(int32_t id) {
    if (!hasRecord(this, id)) {
        throwInvalidId(id);
        return nullptr;
    }
    // Null without a pending exception is possible here: the index names the record but its file
    // is missing.
    return readRecordFileChecked(this, id);
}

int32_t RecordStore::getRecord(int32_t id, ByteArray* buffer, int32_t offset) {
    if (!hasRecord(this, id)) {
        throwInvalidId(id);
        return 0;
    }
    if (!nullCheck(buffer)) return 0;
    const int32_t size = getRecordSize(id);
    // The sum is made in 64 bits so that a large offset cannot wrap. In a buffer of 10, offset 4
    // takes a record of 6 (end 10), while one of 7 (end 11) is refused before any byte is read.
    if (offset < 0 || int64_t(offset) + size > buffer->m_length) {
        throwArrayIndexOutOfBounds(offset < 0 ? offset : offset + size);
        return 0;
    }
    return readRecordFile(this, id, buffer, offset);
}

int32_t RecordStore::getRecordSize(int32_t id) {
    if (!hasRecord(this, id)) {
        throwInvalidId(id);
        return 0;
    }
    File* file = File::forRecord(this, id);
    // A missing record file and an empty record both answer 0.
    return file != nullptr && File::exists(file) ? File::size(file) : 0;
}

// Adds up record contents only, not the index. Each getRecordSize searches the id list again
// through hasRecord, so the work grows with the square of the number of records.
int32_t RecordStore::getSize() {
    int32_t total = 0;
    const int32_t n = getNumRecords();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = getRecordSize(idAt(i));
        java_lang_Throwable* e = getPendingException();
        if (e != nullptr) {
            // A RecordStoreException costs only that record's share of the total; anything else
            // stays pending and ends the sum with 0.
            if (!instanceOf(e, ClassId::javax_microedition_rms_RecordStoreException)) return 0;
            clearPendingException();
            continue;
        }
        total += size;
    }
    return total;
}

void RecordStore::deleteRecord(int32_t id) {
    if (!isLive(ids)) return;
    // Searches from the end and removes one match. An id that is not found changes nothing and
    // raises nothing.
    for (int32_t i = ids->size() - 1; i >= 0; --i) {
        if (idAt(i) != id) continue;
        ids->removeElementAt(i);
        writeStoreFile(this);
        if (getPendingException() != nullptr) {
            // Dropped: the old index and the record both stay on the device.
            if (instanceOf(getPendingException(), ClassId::javax_microedition_rms_RecordStoreException))
                clearPendingException();
            return;
        }
        // Null data empties the record file instead of removing it. The result is not needed, as
        // the index no longer names the record.
        writeRecordFile(this, id, nullptr, 0, 0);
        return;
    }
}

// Only writes the index; the object keeps its state, and a failed write leaves an exception
// pending.
void RecordStore::closeRecordStore() { writeStoreFile(this); }

void RecordStore::deleteAll() {
    // Goes from the last record down, because each deletion shortens the list being walked.
    for (int32_t i = getNumRecords() - 1; i >= 0; --i) {
        deleteRecord(idAt(i));
        if (getPendingException() != nullptr) return;
    }
    File* index = File::make(path);
    if (index == nullptr) return;
    // The empty fill leaves an index of zero bytes. The file still exists, so a later open finds
    // the store, without records and with ids starting from 1 again.
    if (!replaceFile(index, "javax_microedition_rms_RecordStore::deleteAll", [](NativeFileOutputStream*) {}))
        throwNew(ClassId::javax_microedition_rms_RecordStoreException, getStringConstant(kIndexMessage));
}

void RecordStore::deleteRecordStore(String* name) {
    // Does not create, so deleting an unknown store ends with the RecordStoreNotFoundException of
    // openRecordStore.
    RecordStore* store = openRecordStore(name, false);
    if (store == nullptr || getPendingException() != nullptr) return;
    store->deleteAll();
}

ObjectArray* RecordStore::listRecordStores() {
    File* folder = File::make(File::getAppFolder());
    java_util_Vector* files = File::list(folder);
    String* prefix = getStringConstant(kPrefix);
    String* extension = getStringConstant(kExtension);
    java_util_Vector* names = newObject<java_util_Vector>();
    if (files == nullptr || names == nullptr || prefix == nullptr || extension == nullptr)
        return newObjectArray(0);
    for (int32_t i = 0; i < files->size(); ++i) {
        auto* file = static_cast<String*>(files->elementAt(i));
        if (!isLive(file) || !file->startsWith(prefix) || !file->endsWith(extension)) continue;
        // Cuts prefix and extension off again: with lengths 3 and 4, a file name of 11 characters
        // gives substring(3, 7), the 4 characters of the store name.
        names->addElement(file->substring(prefix->length(), file->length() - extension->length()));
    }
    ObjectArray* result = newObjectArray(names->size());
    if (result != nullptr) names->copyInto(result);
    return result;
}

// ---- record and index files ---------------------------------------------------------------

int32_t RecordStore::readRecordFile(RecordStore* store, int32_t id, ByteArray* buffer, int32_t offset) {
    File* file = File::forRecord(store, id);
    NativeFileInputStream* stream = file != nullptr ? File::openRead(file) : nullptr;
    if (stream == nullptr) return 0;
    // The length comes from the file just opened, not from the caller, so the buffer must already
    // have that much room after offset.
    const int32_t size = stream->m_size;
    java_io_DataInputStream* in = newObject<java_io_DataInputStream>(stream);
    if (in == nullptr) {
        stream->close();
        return 0;
    }
    in->readFully(buffer, offset, size);
    // Noted before close, so that the answer depends on the read alone.
    const bool failed = getPendingException() != nullptr;
    in->close();
    if (failed) {
        DebugPrintf("javax_microedition_rms_RecordStore::readRecordFile: cannot read %s", describe(file).c_str());
        // A java_lang_Exception is turned into the answer 0, which an empty record gives too.
        // readRecordFileChecked tells them apart by comparing with the size it expects.
        dropPendingException();
        return 0;
    }
    return size;
}

ByteArray* RecordStore::readRecordFileChecked(RecordStore* store, int32_t id) {
    File* file = File::forRecord(store, id);
    if (file == nullptr || !File::exists(file)) {
        DebugPrintf("javax_microedition_rms_RecordStore::getRecord: record file %s is missing", describe(file).c_str());
        return nullptr;
    }
    const int32_t size = File::size(file);
    ByteArray* data = newByteArray(size);
    if (data == nullptr) return nullptr;
    // The second size call catches a file that changed length since the array was made, so a
    // partly filled array is not handed out. An empty record passes, as 0 equals 0.
    if (readRecordFile(store, id, data, 0) != size || File::size(file) != size) {
        throwNew(ClassId::javax_microedition_rms_RecordStoreException, file->path);
        return nullptr;
    }
    return data;
}

bool RecordStore::writeRecordFile(RecordStore* store, int32_t id, ByteArray* data, int32_t offset,
                                  int32_t numBytes) {
    File* file = File::forRecord(store, id);
    if (file == nullptr) return false;
    return replaceFile(file, "javax_microedition_rms_RecordStore::writeRecordFile", [&](NativeFileOutputStream* out) {
        // Tested before the range, so a count of 0 gives an empty record whatever the offset.
        if (data == nullptr || numBytes == 0) return;
        if (!isLive(data) || offset < 0 || numBytes < 0 || int64_t(offset) + numBytes > data->m_length) {
            // Marking the stream failed makes replaceFile throw the temporary file away and keep
            // the old record.
            out->m_failed = true;  // never a record cut to the array
            return;
        }
        out->write(data, offset, numBytes);
    });
}

bool RecordStore::hasRecord(RecordStore* store, int32_t id) {
    // A missing store holds no record, so the callers' invalid-id path handles it.
    if (!isLive(store)) return false;
    bool found = false;
    const int32_t n = store->getNumRecords();
    for (int32_t i = 0; i < n; ++i) found |= store->idAt(i) == id;
    return found;
}

// The order must match readIndexFile. After records 1, 2 and 3 were added and 2 deleted, the file
// holds 3, 2, 1, 3: last id, count and the two ids.
void RecordStore::writeIndex(RecordStore* store, java_io_DataOutputStream* out) {
    out->writeInt(store->lastRecordId);
    const int32_t n = store->getNumRecords();
    out->writeInt(n);
    // Stopping early leaves fewer ids than the count says, but the pending exception makes
    // replaceFile discard that file.
    for (int32_t i = 0; i < n && getPendingException() == nullptr; ++i) out->writeInt(store->idAt(i));
}

void RecordStore::writeStoreFile(RecordStore* store) {
    File* index = isLive(store) ? File::make(store->path) : nullptr;
    const bool ok = index != nullptr &&
                    replaceFile(index, "javax_microedition_rms_RecordStore::writeStoreFile", [&](NativeFileOutputStream* out) {
                        // data is not closed here, because replaceFile still has to commit and
                        // close the stream beneath it.
                        java_io_DataOutputStream* data = newObject<java_io_DataOutputStream>(out);
                        if (data == nullptr) {
                            out->m_failed = true;
                            return;
                        }
                        writeIndex(store, data);
                    });
    // An Error left pending by the write is kept and not covered by the general index message.
    if (!ok && getPendingException() == nullptr)
        throwNew(ClassId::javax_microedition_rms_RecordStoreException, getStringConstant(kIndexMessage));
}

// ---- the enumeration ---------------------------------------------------------------------------

javax_microedition_rms_RecordEnumerationImpl::javax_microedition_rms_RecordEnumerationImpl(RecordStore* store)
    : Object(kClassId), index(0), store(store) {
    reset();
}

void* javax_microedition_rms_RecordEnumerationImpl::getInterface(int32_t interfaceId) {
    // The cast must come before the conversion to void*, since the interface part may lie at
    // another address than the object itself.
    if (interfaceId == ClassId::javax_microedition_rms_RecordEnumeration)
        return static_cast<javax_microedition_rms_RecordEnumeration*>(this);
    return nullptr;
}

int32_t javax_microedition_rms_RecordEnumerationImpl::numRecords() {
    // Asks the store at every call and keeps no copy, so records added or deleted during a walk
    // change the count and the positions at once.
    return isLive(store) ? store->getNumRecords() : 0;
}

bool javax_microedition_rms_RecordEnumerationImpl::hasNextElement() { return index < numRecords(); }
bool javax_microedition_rms_RecordEnumerationImpl::hasPreviousElement() { return index > 0; }

int32_t javax_microedition_rms_RecordEnumerationImpl::currentRecordId() {
    if (index < 0 || index >= numRecords()) {
        throwNew(ClassId::javax_microedition_rms_InvalidRecordIDException,
                 join(getStringConstant(kEmptyText), String::valueOf(index)));
        return 0;
    }
    // The store is live here: for a missing one numRecords answers 0 and every index fails the
    // range test above.
    return store->idAt(index);
}

int32_t javax_microedition_rms_RecordEnumerationImpl::nextRecordId() {
    const int32_t id = currentRecordId();
    if (getPendingException() != nullptr) return 0;
    // Moves on only after a successful read of the id, so a failed call leaves the position
    // unchanged.
    ++index;
    return id;
}

int32_t javax_microedition_rms_RecordEnumerationImpl::previousRecordId() {
    const int32_t id = currentRecordId();
    if (getPendingException() != nullptr) return 0;
    --index;
    return id;
}

ByteArray* javax_microedition_rms_RecordEnumerationImpl::nextRecord() {
    const int32_t id = nextRecordId();
    if (getPendingException() != nullptr) return nullptr;
    // The position has already advanced, so a record that cannot be read does not hold up the
    // walk; the next call goes on to the one after it.
    return store->getRecord(id);
}

ByteArray* javax_microedition_rms_RecordEnumerationImpl::previousRecord() {
    const int32_t id = previousRecordId();
    if (getPendingException() != nullptr) return nullptr;
    return store->getRecord(id);
}
