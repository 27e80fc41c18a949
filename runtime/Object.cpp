/*
 * Supplies the default behaviour of objects, the memory they and their arrays live in, and the
 * checks on which of their fields hold references. Allocation picks a heap by kind, and freeing
 * finds the right one by asking each heap in turn. Each class id gets one reference-field list,
 * published once and then only compared against. A mismatch there ends the process through
 * objectModelFault, while a null object or a failed allocation is reported and returned to the
 * caller.
 */
#include "runtime/Object.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/RuntimeProcess.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/Monitor.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

// A monitor record goes with its object.
Object::~Object() {
    if (m_gcMark & kHasMonitor) releaseMonitor(this);
}

bool Object::equals(Object* other) { return other == this; }

Object* Object::clone() {
    DebugPrintf("clone");
    reportRuntimeError();
    return nullptr;
}

String* Object::toString() {
    char text[64];
    std::snprintf(text, sizeof text, "Object_id=%d @0x%lx", int(int16_t(m_classId)),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    return newStringFromCString(text);
}

// The low 32 bits of the address, so equal objects in the sense of the default equals have equal
// hashes.
int32_t Object::hashCode() { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(this))); }

void* Object::getInterface(int32_t) { return nullptr; }

bool nullCheck(const Object* o) {
    if (isLive(o)) return true;
    DebugPrintf("NullPointer");
    reportRuntimeError();
    return false;
}

// Kind 0 gives an object from the object heap, registered with the object manager, or null on
// failure. Any other kind gives a plain zeroed buffer, which may come from the system allocator
// and is not registered.
void* allocObject(size_t size, int kind) {
    parkPoint();
    RuntimeCore* app = currentRuntime();
    if (kind == 0) {
        if (app != nullptr) assertRegisteredThread("allocObject");
        if (app == nullptr || app->m_objectHeap == nullptr || app->m_objectManager == nullptr ||
            size > size_t(INT32_MAX)) {
            DebugPrintf("allocObject: no object heap for %zu bytes", size);
            return nullptr;
        }
        void* mem = app->m_objectHeap->Malloc(int32_t(size));
        // Other threads may take the room a collection made before this
        // thread asks again: one more round of collecting and asking.
        if (mem == nullptr) mem = app->m_objectHeap->Malloc(int32_t(size));
        if (mem == nullptr) return nullptr;
        // Cleared before addObject makes the block known, so its reference fields read as null
        // until the constructor sets them.
        std::memset(mem, 0, size);
        app->m_objectManager->addObject(static_cast<Object*>(mem), size);
        return mem;
    }
    // Each failure here, whether no runtime, no array heap, a size beyond int32_t or a full heap,
    // falls through to calloc.
    if (app != nullptr && app->m_arrayHeap != nullptr && size <= size_t(INT32_MAX)) {
        if (void* mem = app->m_arrayHeap->Malloc(int32_t(size))) {
            std::memset(mem, 0, size);
            return mem;
        }
    }
    return std::calloc(size == 0 ? 1 : size, 1);
}

void freeObject(void* address) {
    if (address == nullptr) return;
    RuntimeCore* app = currentRuntime();
    if (app != nullptr) {
        // Free answers false for an address that is not a used block of that heap, so the search
        // moves on and system memory ends up at std::free.
        if (app->m_arrayHeap != nullptr && app->m_arrayHeap->Free(address)) return;
        if (app->m_objectHeap != nullptr && app->m_objectHeap->Free(address)) return;
    }
    std::free(address);
}

// The first call for a class id stores a copy of the offsets; later calls answer whether theirs
// are the same. The copy is never replaced, so readers may keep using it without a lock.
bool registerReferenceFields(uint16_t classId, ReferenceFieldOffsets offsets) {
    // Writers take this lock; the collector reads the list with the world
    // stopped, and sees the count before the list is published.
    static std::mutex registrationLock;
    RuntimeCore* app = currentRuntime();
    if (app == nullptr || app->m_staticClass == nullptr) return true;  // no registry: nothing traces
    if (classId >= ClassId::kCount) return false;
    if (classId == ClassId::Object && !offsets.empty()) return false;
    Class& record = app->m_staticClass->m_classRecords[classId];
    const int32_t* list = __atomic_load_n(&record.m_refFieldOffsets, __ATOMIC_ACQUIRE);
    if (list == nullptr) {
        std::lock_guard<std::mutex> guard(registrationLock);
        // Tested again under the lock, as another thread may have published its list since the
        // first look. That list then stands, and this call is compared with it.
        if (record.m_refFieldOffsets == nullptr) {
            // Never a zero-byte request: an empty list still marks the class registered.
            const size_t entries = std::max<size_t>(offsets.size(), 1);
            auto* copy = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * entries));
            if (copy == nullptr)
                objectModelFault("registerReferenceFields: no memory for the list of class %d", classId);
            std::copy(offsets.begin(), offsets.end(), copy);
            record.m_refFieldCount = int32_t(offsets.size());
            // The release store pairs with the acquire load above: a thread that sees the list
            // also sees its entries and the count.
            __atomic_store_n(&record.m_refFieldOffsets, copy, __ATOMIC_RELEASE);
        }
        list = record.m_refFieldOffsets;
    }
    // The sizes are compared first, so std::equal never reads past the stored list. Order matters:
    // offsets 8, 16 do not match 16, 8.
    return size_t(record.m_refFieldCount) == offsets.size() &&
           std::equal(offsets.begin(), offsets.end(), list);
}

// Never returns. Messages longer than 511 characters are cut, and the text goes to both the log
// and stderr before the abort.
void objectModelFault(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugPrintf("%s", text);
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

namespace {
const char* className(int32_t classId) {
    const char* name = classRegistryName(classId);
    return name != nullptr ? name : "?";
}
}  // namespace

// Returns only when the list was accepted. Otherwise it repeats the tests of
// registerReferenceFields in the same order to choose the message, so a new reason to refuse there
// needs its own case here.
void detail::checkReferenceFields(uint16_t classId, ReferenceFieldOffsets offsets) {
    if (registerReferenceFields(classId, offsets)) return;
    if (classId >= ClassId::kCount)
        objectModelFault("newObject: class id %d has no record", classId);
    if (classId == ClassId::Object)
        objectModelFault("newObject: class id 0 takes no reference fields (%zu given)",
                         offsets.size());
    objectModelFault("newObject: class %d (%s) has another reference-field list than this type's "
                     "%zu fields: each type with fields of its own needs a class id of its own",
                     classId, className(classId), offsets.size());
}

void detail::constructedClassMismatch(const Object* object, uint16_t classId) {
    objectModelFault("newObject: created for class %d (%s), the constructor gave it class %d (%s)",
                     classId, className(classId), object->m_classId, className(object->m_classId));
}
