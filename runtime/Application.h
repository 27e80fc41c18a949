// The runtime root (Application) and the process-wide platform object
// (ApplicationImpl): the parts the runtime itself needs. The platform adds the
// display, the MIDlet life cycle and painting to the same two classes.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/ClassId.h"
#include "runtime/Monitor.h"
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
class DisplayBase;
class ScreenImage;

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
    // One instance of each exception class, by class id, made at start-up
    // and thrown when the object heap has no room for a new one (roots).
    java_lang_Throwable* m_reservedExceptions[ClassId::kCount] = {};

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

    // ---- the platform's half (platform/Application.cpp) ----
    // initRuntime, then the statics block's start-up; false when it fails
    // (the program cannot run without its string constants).
    bool init();
    // Creates the MIDlet (the installed factory's) and calls its startApp.
    void startApp();
    void setScreen(ScreenImage* image);
    // One frame into the screen image, then the paint-time collection.
    void paint();
    void pauseApp();
    void resumeApp();
    void keyPressed(int32_t keyCode);
    void keyReleased(int32_t keyCode);
    // destroyApp (true), then closeRuntime.
    void close();
    void destoryMIDlet();
};

// One registered thread.
struct ThreadEntry {
    // Room for the words of a parking thread's spilled registers.
    static constexpr int kSpillWords = 192;

    java_lang_Thread* m_thread = nullptr;  // null marks a free entry
    HANDLE m_handle = nullptr;
    DWORD m_threadId = 0;
    void* m_stackTop = nullptr;      // highest address of the thread's stack
    void* m_savedSp = nullptr;       // lowest stack address to scan while parked
    // 1 while the thread is parked in a safe region (m_savedSp and m_spill
    // valid). Changed under the park lock only.
    uint8_t m_parked = 0;
    // Set by a parked thread whose wait has ended while a stop is under way:
    // the restart clears m_parked for it, so the next stop waits for it anew.
    uint8_t m_leaving = 0;
    ThreadState* m_state = nullptr;  // pending exception of the thread (a root)
    int32_t m_spillCount = 0;
    uintptr_t m_spill[kSpillWords] = {};  // register words saved when it parked
};

// Lock order: ObjectManager::m_gcLock, then ApplicationImpl::m_threadLock,
// then the park lock (internal). m_threadLock, m_monitorLock, the object
// table's and the heaps' locks are held only briefly: never across a wait,
// and a thread holding one of them never waits for another of them.
class ApplicationImpl {
public:
    static constexpr int kMaxThreads = 8;

    ApplicationImpl();
    ~ApplicationImpl();
    // The one instance; it lives until the process ends.
    static ApplicationImpl* getInstance();
    Application* getApplication() { return m_application; }
    void setApplication(Application* app) { m_application = app; }

    // Registers the calling thread as entry 0 (the start-up thread) and
    // installs the layer's blocking hooks.
    void registerStartupThread();
    // The first free entry receives the thread: its index, or -1 when all
    // eight are used.
    int addThread(java_lang_Thread* thread);
    // The system thread of an entry, stored by java_lang_Thread::start before
    // the thread runs (on a Pocket PC also its stack top).
    void setThreadSystem(int index, HANDLE handle, DWORD threadId, void* stackTop);
    // Called by a thread on its own entry when it starts: records its id, its
    // stack top (the given address, above every frame that holds managed
    // references; by default the top of its system stack) and its
    // ThreadState; parks if a stop is under way.
    void attachCurrentThread(int index, void* stackTop = nullptr);
    // Frees an entry when its thread ends; the thread object becomes collectable.
    void releaseThread(int index);
    // Frees an entry whose thread never ran (the object's flag is kept).
    void discardThread(int index);
    int findThread(java_lang_Thread* thread);
    int findThreadById(DWORD threadId);
    // Entry index of the calling thread, or -1.
    int currentEntry();
    int activeCount();

    // Stop every other registered thread and restart them; scan their stacks.
    // A stop takes the collector's lock (so stops never overlap), and a stop
    // made by the thread that already stops the world nests: only the
    // outermost restart lets the threads run again.
    void suspendAllThreads();
    void resumeAllThreads();
    void scanThreadStacks(ObjectManager* objectManager);
    // Runs a call that may block (a lock wait) with the calling thread parked:
    // its registers spilled, its stack position recorded. On the way out it
    // waits for a stop under way to end.
    void runParked(void (*blockingCall)(void*), void* context);
    bool collectionPending() const { return __atomic_load_n(&m_gcPending, __ATOMIC_SEQ_CST) != 0; }

    // Parking, for safe regions (runtime/SafeRegion.h). parkCurrent marks the
    // calling thread parked with its stack scanned from stackPosition up and
    // the given words as its registers; false when there is nothing to do
    // (an unregistered thread, the stopping thread itself, a Pocket PC).
    bool parkCurrent(void* stackPosition, const uintptr_t* words, int count);
    // Unparks at once, or answers false while another thread's stop is under way.
    bool unparkCurrentNow();
    // Waits for the end of another thread's stop under way, then unparks.
    void unparkCurrent();
    // Waits for the end of another thread's stop under way, staying parked.
    void waitForRestart();
    // Whether another thread is stopping the world.
    bool stopUnderWay();
    // Whether the calling thread has an entry (cheap: a cached index).
    bool isRegisteredThread();

    // The object's monitor record under m_monitorLock, taken when missing
    // and create is set; null otherwise (runtime/Monitor.cpp).
    Monitor* getMonitor(Object* object, bool create);

    // ---- the platform's half (platform/ApplicationImpl.cpp) ----
    // Thread table, Application and its runtime, screen image, startApp:
    // 1, or 0 when the runtime cannot start.
    int init();
    void onApplicationInit(Application* application);
    // "GDI", "DDRAW" or "AUTO": 1 when a back end opened.
    int openDisplay(const char16_t* type);
    // The platform loop; returns after the stop sequence.
    void run();
    void pumpOnce(int sleepMs);
    void requestExit();
    // The stop sequence; only the first call acts.
    void shutdown();
    void volumeUp();
    void volumeDown();

    DisplayBase* m_display = nullptr;
    void* m_framebuffer = nullptr;
    uint32_t m_volume = 0;
    uint8_t m_shutDown = 0;

    // Written by the start-up thread, read by the game thread.
    std::atomic<uint8_t> m_noPaint{0};
    Application* m_application = nullptr;
    uint8_t m_isPocketPC = 0;
    std::atomic<uint8_t> m_active{0};
    std::atomic<uint8_t> m_running{1};
    ThreadEntry m_threads[kMaxThreads];
    RuntimeLock m_threadLock;
    // Guards the monitor table; never deleted (destructors of the final
    // collection still release monitors).
    RuntimeLock m_monitorLock;
    volatile uint8_t m_gcPending = 0;
    MonitorTable m_monitors;
    DWORD m_lastCollectionTick = 0;

private:
    int callerEntryLocked(DWORD threadId);
    bool othersParkedLocked(DWORD self);
    void suspendFromOutside(DWORD self);
    void resumeFromOutside();
};

// Parks the calling registered thread while a stop is under way and returns
// when it ends (true); returns at once otherwise (false). Threads that run
// managed code call it (or java_lang_Thread::sleep) regularly.
bool parkForCollection();

// Debug and test builds stop a thread the runtime does not know that is
// about to touch the managed heaps (operation names the call).
void assertRegisteredThread(const char* operation);

// The Application of the process (ApplicationImpl's).
inline Application* currentApplication() { return ApplicationImpl::getInstance()->getApplication(); }
