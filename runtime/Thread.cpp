/*
 * Runs managed threads on system threads through the process's thread table. start adds the object
 * to the table, creates the system thread suspended, records its handle and lets it go; threadProc
 * then attaches to the entry, runs the body and gives the entry up. Having an entry is what counts
 * as being alive, so isAlive and join only look there. sleep, and with it yield and join, is also
 * a point where a thread parks for a collection.
 */
#include "runtime/Thread.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/RuntimeProcess.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/SafeRegion.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

RuntimeProcess* impl() { return RuntimeProcess::getInstance(); }

// The run method of a started thread, in frames below threadProc's.
__attribute__((noinline)) void runBody(java_lang_Thread* thread) {
    // A set target is run directly through its Runnable word; without one the thread's own run
    // method is called, which a subclass may override.
    if (thread->target != nullptr) {
        if (java_lang_Runnable* r = runnableOf(thread->target)) r->run();
    } else if (java_lang_Runnable* r = runnableOf(thread)) {
        r->run();
    }
    asm volatile("" ::: "memory");
}

void appendText(std::u16string& text, String* s) {
    if (s != nullptr) text.append(s->m_chars, size_t(s->length()));
}

void appendNumber(std::u16string& text, int32_t value) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    for (int i = 0; i < n; ++i) text.push_back(char16_t(digits[i]));
}

}  // namespace

java_lang_Thread::java_lang_Thread(uint16_t classId, Object* target)
    : Object(classId), priority(kNormPriority), target(target) {
    // The new thread has no table entry yet, so this changes only the field. Without a current
    // thread the priority stays 5.
    if (java_lang_Thread* current = currentThread()) setPriority(current->priority);
}

String* java_lang_Thread::toString() {
    std::u16string text;
    appendText(text, getStringConstant(293));
    appendNumber(text, hashCode());
    appendText(text, getStringConstant(294));
    appendNumber(text, priority);
    appendText(text, getStringConstant(125));
    // The text is already complete in native memory, so a collection during this allocation cannot
    // move it.
    String* s = newObject<String>();
    if (s != nullptr) s->initChars(text.data(), 0, int32_t(text.size()));
    return s;
}

void* java_lang_Thread::getInterface(int32_t interfaceId) {
    // The cast moves the pointer to the Runnable part of the object; the void* is good only for a
    // cast back to java_lang_Runnable*, as runnableOf does.
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return nullptr;
}

void java_lang_Thread::run() {
    if (target == nullptr) return;
    if (java_lang_Runnable* r = runnableOf(target)) r->run();
}

int32_t java_lang_Thread::getPriority() { return priority; }

void java_lang_Thread::setPriority(int32_t newPriority) {
    if (newPriority < kMinPriority || newPriority > kMaxPriority) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    priority = newPriority;
    setPriority(this, newPriority);
}

// Lower levels are more urgent: 5 gives 4, while 1 and 2 both give 7.
int32_t java_lang_Thread::systemPriorityFor(int32_t priority) { return std::min(9 - priority, 7); }

void java_lang_Thread::setPriority(java_lang_Thread* thread, int32_t priority) {
    RuntimeProcess* app = impl();
    int index = app->findThread(thread);
    if (index < 0) return;
    HANDLE handle;
    {
        RuntimeLockGuard guard(app->m_threadLock);
        handle = app->m_threads[index].m_handle;
    }
    if (handle != nullptr) SetThreadPriority(handle, systemPriorityFor(priority));
}

void java_lang_Thread::join() {
    // A thread waiting for itself would keep its own entry in use and never return.
    if (currentThread() == this) return;
    while (isAlive(this)) yield();
}

int32_t java_lang_Thread::start() {
    RuntimeProcess* app = impl();
    int index;
    {
        // One lock for the look-up and the addition: two starts of one
        // thread never both add it.
        RuntimeLockGuard guard(app->m_threadLock);
        // findThread and addThread take m_threadLock again, so it must be a lock its holder can
        // re-enter.
        index = app->findThread(this);
        if (index >= 0) return index;
        index = app->addThread(this);
    }
    if (index < 0) {
        DebugPrintf("java_lang_Thread::start: all %d thread entries are in use", RuntimeProcess::kMaxThreads);
        return -1;
    }
    DWORD id = 0;
    // Created suspended: otherwise threadProc could finish and clear the entry before
    // setThreadSystem stores the handle, and nothing would close it.
    HANDLE handle = CreateThread(nullptr, 0, &java_lang_Thread::threadProc, this, CREATE_SUSPENDED, &id);
    if (handle == nullptr) {
        DebugPrintf("java_lang_Thread::start: no system thread");
        // Without this the thread would count as alive for good, and a join on it would never
        // return.
        app->discardThread(index);
        return -1;
    }
    void* stackTop = nullptr;
    if (app->m_isPocketPC) {
        // Collections read the stack of a suspended thread from here up.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        if (GetThreadContext(handle, &context)) stackTop = reinterpret_cast<void*>(uintptr_t(context.Rsp));
    }
    app->setThreadSystem(index, handle, id, stackTop);
    ResumeThread(handle);
    return index;
}

DWORD java_lang_Thread::threadProc(LPVOID parameter) {
    auto* thread = static_cast<java_lang_Thread*>(parameter);
    RuntimeProcess* app = impl();
    int index = app->findThread(thread);
    if (index < 0) {
        DebugPrintf("java_lang_Thread::threadProc: thread not registered");
        return 0;
    }
    // The stack above this frame holds nothing of the runtime's (the system
    // stack's top also covers the thread's own storage).
    app->attachCurrentThread(index, __builtin_dwarf_cfa());
    runBody(thread);
    // Nobody else sees this thread's exception: it ends here.
    if (java_lang_Throwable* pending = getPendingException()) {
        DebugPrintf("java_lang_Thread::threadProc: uncaught %s", classRegistryName(pending->m_classId));
        clearPendingException();
    }
    // Comes last, because collections neither wait for nor scan this thread once its entry is
    // empty.
    app->releaseThread(index);
    return 0;
}

java_lang_Thread* java_lang_Thread::currentThread() {
    RuntimeProcess* app = impl();
    RuntimeLockGuard guard(app->m_threadLock);
    int index = app->findThreadById(callerThreadId());
    return index >= 0 ? app->m_threads[index].m_thread : nullptr;
}

void java_lang_Thread::sleep(int64_t ms) {
    RuntimeProcess* app = impl();
    if (app->m_isPocketPC) {
        // The collector suspends this thread wherever it is.
        if (ms >= 0) Sleep(DWORD(uint64_t(ms)));
        return;
    }
    if (app->collectionPending() && app->isRegisteredThread() && app->stopUnderWay()) {
        DWORD start = GetTickCount();
        DWORD id = callerThreadId();
        DebugPrintf("java_lang_Thread::sleep(): thread 0x%X suspending...", unsigned(id));
        parkForCollection();
        DebugPrintf("java_lang_Thread::sleep(): thread 0x%X is awake", unsigned(id));
        // Time parked counts only when it exceeds ms: 80 parked ends a sleep of 50, but a sleep of
        // 100 still runs in full. The DWORD difference stays right when the tick count wraps.
        if (int64_t(DWORD(GetTickCount() - start)) > ms) return;
    }
    if (ms < 0) return;
    if (ms == 0) {
        Sleep(0);
        return;
    }
    SafeRegion region;
    // Sleeps in parts, since a DWORD cannot hold every ms and its top value means an endless
    // sleep. 3000000000 runs as 2147483647, then 852516353.
    for (uint64_t left = uint64_t(ms); left > 0;) {
        DWORD part = DWORD(std::min<uint64_t>(left, 0x7FFFFFFFu));
        Sleep(part);
        left -= part;
    }
}

void java_lang_Thread::yield() { sleep(0); }

bool java_lang_Thread::isAlive(java_lang_Thread* thread) { return impl()->findThread(thread) >= 0; }

int32_t java_lang_Thread::activeCount() { return impl()->activeCount(); }

java_lang_Runnable* runnableOf(Object* object) {
    if (!isLive(object)) return nullptr;
    return static_cast<java_lang_Runnable*>(object->getInterface(ClassId::java_lang_Runnable));
}
