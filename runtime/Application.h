// The runtime root (Application) and the process-wide platform object
// (ApplicationImpl): the parts the runtime itself needs. The platform adds the
// display, the MIDlet life cycle and painting to the same two classes.
#pragma once

#include <cstdint>

#include "runtime/RuntimeLock.h"
#include "wince/wince.h"

class MemoryManager;
class Object;
class ObjectManager;
class StaticClass;
class StringBuffer;
class String;
class java_lang_Throwable;
class java_lang_Thread;

// Sizes of the two heaps. Words are 8 bytes on this host, twice the device's,
// so both arenas are twice the device's 3 MB and 7 MB.
constexpr int32_t kObjectHeapSize = 2 * 3145728;
constexpr int32_t kArrayHeapSize = 2 * 7340032;

// What the runtime keeps per thread that runs managed code: the pending
// exception and its call site, and the method-name stack of stack traces.
struct ThreadState {
    static constexpr int kMethodNames = 256;
    java_lang_Throwable* pendingException = nullptr;
    int32_t exceptionSite = 0;
    const char* methodNames[kMethodNames] = {};
    int32_t methodDepth = 0;
};
// The calling thread's state (created on first use).
ThreadState& currentThreadState();

class Application {
public:
    // Root words, marked by every collection.
    Object* m_midlet = nullptr;
    Object* m_displayable = nullptr;
    Object* m_screenImage = nullptr;
    Object* m_screenGraphics = nullptr;
    StringBuffer* m_scratchBuffer = nullptr;

    StaticClass* m_staticClass = nullptr;
    ObjectManager* m_objectManager = nullptr;
    MemoryManager* m_objectHeap = nullptr;
    MemoryManager* m_arrayHeap = nullptr;
    uint8_t m_gcRequested = 0;
    uint8_t m_paused = 0;

    // Heaps, object manager and the statics block with its class registry.
    // The heap sizes are parameters so tests can use small arenas.
    void initRuntime(int32_t objectHeapSize = kObjectHeapSize,
                     int32_t arrayHeapSize = kArrayHeapSize);
    // The final collection of everything, the statics block, the object
    // manager and both heaps, in that order.
    void closeRuntime();

    StaticClass* getStaticClass() { return m_staticClass; }
    ObjectManager* getObjectManager() { return m_objectManager; }

    // A new String "stacktrace:\n" and one "%s\n" per method-name entry,
    // innermost first; the same text logged.
    String* getStackTrace();
    void printStackTrace();
};

// One registered thread.
struct ThreadEntry {
    java_lang_Thread* m_thread = nullptr;  // null marks a free entry
    HANDLE m_handle = nullptr;
    DWORD m_threadId = 0;
    void* m_stackTop = nullptr;      // highest address of the thread's stack
    void* m_savedSp = nullptr;       // stack position while parked or stopped
    // Non-zero while m_savedSp is valid: 1 parked for a collection (the
    // restart clears it), 2 inside a blocking wait (the thread clears it).
    volatile uint8_t m_parked = 0;
    ThreadState* m_state = nullptr;  // pending exception of the thread (a root)
};

class ApplicationImpl {
public:
    static constexpr int kMaxThreads = 8;

    ApplicationImpl();
    ~ApplicationImpl();
    static ApplicationImpl* getInstance();
    Application* getApplication() { return m_application; }
    void setApplication(Application* app) { m_application = app; }

    // Registers the calling thread as entry 0 (the start-up thread).
    void registerStartupThread();
    int addThread(java_lang_Thread* thread);
    // Called by a thread on its own entry when it starts: records its id, its
    // real stack top and its ThreadState; parks if a collection is pending.
    void attachCurrentThread(int index);
    // Frees an entry when its thread ends; the thread object becomes collectable.
    void releaseThread(int index);
    int findThread(java_lang_Thread* thread);
    int findThreadById(DWORD threadId);
    // Entry index of the calling thread, or -1.
    int currentEntry();

    // Stop every other registered thread and restart them; scan their stacks.
    void suspendAllThreads();
    void resumeAllThreads();
    void scanThreadStacks(ObjectManager* objectManager);
    // Runs a call that may block (a lock wait) with the calling thread counted
    // as parked: its registers spilled, its stack position recorded. On the
    // way out it waits for a running collection to end.
    void runParked(void (*blockingCall)(void*), void* context);
    bool collectionPending() const { return __atomic_load_n(&m_gcPending, __ATOMIC_SEQ_CST) != 0; }

    uint8_t m_noPaint = 0;
    Application* m_application = nullptr;
    uint8_t m_isPocketPC = 0;
    uint8_t m_active = 0;
    volatile uint8_t m_running = 1;
    ThreadEntry m_threads[kMaxThreads];
    RuntimeLock m_threadLock;
    volatile uint8_t m_gcPending = 0;
    DWORD m_lastCollectionTick = 0;
};

// Parks the calling registered thread while a collection is pending; returns
// at once otherwise. Threads that run managed code call it regularly.
void parkForCollection();

// The Application of the process (ApplicationImpl's).
inline Application* currentApplication() { return ApplicationImpl::getInstance()->getApplication(); }
