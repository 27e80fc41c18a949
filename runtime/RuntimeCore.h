// The runtime root: the two heaps, the object manager, the statics block,
// the registered roots and the reserved exceptions. It names nothing of the
// platform; the platform's Application derives from it and adds the MIDlet,
// the display and the life cycle.
#pragma once

#include <cstdint>

#include "runtime/ClassId.h"
#include "runtime/Roots.h"

class MemoryManager;
class Object;
class ObjectManager;
class StaticClass;
class StringBuffer;
class String;
class java_lang_Throwable;

// Sizes of the two heaps. Words are 8 bytes on this host, twice the device's,
// so both arenas are twice the device's 3 MB and 7 MB.
constexpr int32_t kObjectHeapSize = 2 * 3145728;
constexpr int32_t kArrayHeapSize = 2 * 7340032;

// What the runtime keeps per thread that runs managed code: the pending
// exception and its call site, the method-name stack of stack traces, and
// the thread's scoped root handles.
struct ThreadState {
    static constexpr int kMethodNames = 256;
    java_lang_Throwable* pendingException = nullptr;
    int32_t exceptionSite = 0;
    const char* methodNames[kMethodNames] = {};
    int32_t methodDepth = 0;
    RootHandleBase* handles = nullptr;  // newest first
};
// The calling thread's state (created on first use).
ThreadState& currentThreadState();

class RuntimeCore {
public:
    RuntimeCore();
    virtual ~RuntimeCore() = default;

    // The five root words, marked by every collection. The platform keeps its
    // MIDlet, current Displayable, screen image and screen Graphics here.
    Object* m_midlet = nullptr;
    Object* m_displayable = nullptr;
    Object* m_screenImage = nullptr;
    Object* m_screenGraphics = nullptr;
    StringBuffer* m_scratchBuffer = nullptr;
    // One instance of each exception class, by class id, made at start-up
    // and thrown when the object heap has no room for a new one (roots).
    java_lang_Throwable* m_reservedExceptions[ClassId::kCount] = {};

    StaticClass* m_staticClass = nullptr;
    ObjectManager* m_objectManager = nullptr;
    MemoryManager* m_objectHeap = nullptr;
    MemoryManager* m_arrayHeap = nullptr;
    // Every word outside the heaps that holds a reference, with its origin.
    RootSet m_roots;

    // Heaps, object manager and the statics block with its class registry.
    // The heap sizes are parameters so tests can use small arenas.
    void initRuntime(int32_t objectHeapSize = kObjectHeapSize,
                     int32_t arrayHeapSize = kArrayHeapSize);
    // The final collection of everything, the statics block, the object
    // manager and both heaps, in that order. Every registered root word is
    // cleared first.
    void closeRuntime();

    StaticClass* getStaticClass() { return m_staticClass; }
    ObjectManager* getObjectManager() { return m_objectManager; }
    // The array heap's size, or the default before the heaps exist: the
    // largest array data the runtime could ever hold.
    int32_t arrayHeapSize() const;

    // A new String "stacktrace:\n" and one "%s\n" per method-name entry,
    // innermost first; the same text logged.
    String* getStackTrace();
    void printStackTrace();

    RuntimeCore(const RuntimeCore&) = delete;
    RuntimeCore& operator=(const RuntimeCore&) = delete;
};
