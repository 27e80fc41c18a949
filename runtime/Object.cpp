#include "runtime/Object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/Application.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/Monitor.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "platform/log/DebugPrintf.h"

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

int32_t Object::hashCode() { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(this))); }

void* Object::getInterface(int32_t) { return nullptr; }

bool nullCheck(const Object* o) {
    if (isLive(o)) return true;
    DebugPrintf("NullPointer");
    reportRuntimeError();
    return false;
}

void* allocObject(size_t size, int kind) {
    Application* app = currentApplication();
    if (kind == 0) {
        if (app != nullptr) assertRegisteredThread("allocObject");
        if (app == nullptr || app->m_objectHeap == nullptr || app->m_objectManager == nullptr ||
            size > size_t(INT32_MAX)) {
            DebugPrintf("allocObject: no object heap for %zu bytes", size);
            return nullptr;
        }
        void* mem = app->m_objectHeap->Malloc(int32_t(size));
        if (mem == nullptr) return nullptr;
        std::memset(mem, 0, size);
        app->m_objectManager->addObject(static_cast<Object*>(mem), size);
        return mem;
    }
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
    Application* app = currentApplication();
    if (app != nullptr) {
        if (app->m_arrayHeap != nullptr && app->m_arrayHeap->Free(address)) return;
        if (app->m_objectHeap != nullptr && app->m_objectHeap->Free(address)) return;
    }
    std::free(address);
}

void registerReferenceFields(uint16_t classId, const void* object, void* const* fieldAddresses,
                             int count) {
    // Writers take this lock; the collector reads the list with the world
    // stopped, and sees the count before the list is published.
    static std::mutex registrationLock;
    Application* app = currentApplication();
    if (app == nullptr || app->m_staticClass == nullptr || classId >= ClassId::kCount) return;
    // Every class with reference fields has an id of its own; plain objects
    // (id 0) are shared by native stand-ins of several layouts.
    if (classId == ClassId::Object && count > 0) {
        DebugPrintf("registerReferenceFields: class id 0 takes no reference fields");
        count = 0;
    }
    Class& record = app->m_staticClass->m_classRecords[classId];
    if (__atomic_load_n(&record.m_refFieldOffsets, __ATOMIC_ACQUIRE) != nullptr) return;

    std::lock_guard<std::mutex> guard(registrationLock);
    if (record.m_refFieldOffsets != nullptr) return;
    if (count < 0 || fieldAddresses == nullptr) count = 0;
    // Never a zero-byte request: an empty list still marks the class registered.
    size_t bytes = sizeof(int32_t) * size_t(count > 0 ? count : 1);
    auto* offsets = static_cast<int32_t*>(std::malloc(bytes));
    if (offsets == nullptr) return;
    const char* base = static_cast<const char*>(object);
    for (int i = 0; i < count; ++i)
        offsets[i] = int32_t(static_cast<const char*>(fieldAddresses[i]) - base);
    record.m_refFieldCount = count;
    __atomic_store_n(&record.m_refFieldOffsets, offsets, __ATOMIC_RELEASE);
}
