/*
 * Carries a throw from creation to handler through the calling thread's ThreadState. A throwable
 * is allocated, or taken from the runtime's reserved instances when the heap is full, then given a
 * stack trace and stored as pending. checkPendingException next notes the call site, and
 * findExceptionHandler matches that site against a table, so the two must run in this order. The
 * same state holds the stack of method names from which traces are built, both for throwables and
 * for the log.
 */
#include "runtime/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "runtime/RuntimeProcess.h"
#include "runtime/ClassRegistry.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

// ---- java_lang_Throwable ---------------------------------------------------------

// Before the pool is loaded (the archive index's reads at start-up) the
// default message is left null.
java_lang_Throwable::java_lang_Throwable(uint16_t classId)
    : Object(classId), message(getStringConstantIfLoaded(14)) {}

java_lang_Throwable::java_lang_Throwable(uint16_t classId, String* message)
    : Object(classId), message(message) {}

// The trace goes to System.err, whose console stream discards what it is
// given: nothing reaches any output.
void java_lang_Throwable::printStackTrace() {}

java_lang_Throwable* newThrowable(uint16_t classId, String* message) {
    // The two-argument constructor would keep a null message as it is, so null is routed to the
    // one that fetches the default.
    if (message == nullptr) return newObjectOfClass<java_lang_Throwable>(classId);
    return newObjectOfClass<java_lang_Throwable>(classId, message);
}

java_lang_Throwable* newArrayIndexOutOfBounds(int32_t index) {
    std::u16string text;
    if (String* prefix = getStringConstant(292))
        text.assign(prefix->m_chars, size_t(prefix->length()));
    // The longest value, -2147483648, takes 11 characters and a terminator, so the text always
    // fits and n is its full length.
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", index);
    for (int i = 0; i < n; ++i) text.push_back(char16_t(digits[i]));

    String* message = newObject<String>();
    // Null makes throwArrayIndexOutOfBounds fall back to a message without the index.
    if (message == nullptr) return nullptr;
    message->initChars(text.data(), 0, int32_t(text.size()));
    return newThrowable(ClassId::java_lang_ArrayIndexOutOfBoundsException, message);
}

// ---- pending exception ---------------------------------------------------------------

void setPendingException(java_lang_Throwable* throwable) {
    if (!nullCheck(throwable)) return;
    RuntimeCore* app = currentRuntime();
    // No room for the trace leaves it null; the throw still happens.
    throwable->stackTrace = app != nullptr ? app->getStackTrace() : nullptr;
    currentThreadState().pendingException = throwable;
}

// Needs the class records in place: without them isSubclassOf is false for each id and nothing is
// reserved. app must not be null. The instances start without a message; throwNew fills it in when
// it uses one.
void reserveExceptions(RuntimeCore* app) {
    Class* throwable = findClassById(ClassId::java_lang_Throwable);
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        if (!isSubclassOf(findClassById(id), throwable)) continue;
        java_lang_Throwable*& reserved = app->m_reservedExceptions[id];
        reserved = newObjectOfClass<java_lang_Throwable>(uint16_t(id), nullptr);
        if (reserved == nullptr) DebugPrintf("reserveExceptions: no room for class %d", id);
    }
}

void throwNew(uint16_t classId, String* message) {
    java_lang_Throwable* throwable = newThrowable(classId, message);
    if (throwable == nullptr) {
        RuntimeCore* app = currentRuntime();
        // classId can be any 16-bit value, so it is bounded before it indexes the reserved array.
        if (app != nullptr && classId < ClassId::kCount) throwable = app->m_reservedExceptions[classId];
        if (throwable == nullptr) {
            DebugPrintf("throwNew %d: no room for the exception and no reserved one", classId);
            return;
        }
        // Shared by every throw of the class while the heap is full.
        DebugPrintf("throwNew %d: no room, the reserved instance is thrown", classId);
        // Set on each use, since the instance may still carry the message of an earlier throw.
        throwable->message = message != nullptr ? message : getStringConstant(14);
    }
    setPendingException(throwable);
}

// The fallback builds no new text, and throwNew can in turn resort to the reserved instance.
void throwArrayIndexOutOfBounds(int32_t index) {
    if (java_lang_Throwable* throwable = newArrayIndexOutOfBounds(index))
        setPendingException(throwable);
    else
        throwNew(ClassId::java_lang_ArrayIndexOutOfBoundsException, getStringConstant(292));
}

bool checkPendingException(int32_t site) {
    ThreadState& state = currentThreadState();
    if (state.pendingException == nullptr) return false;
    // Written only when something is pending; after a call that raised nothing, getExceptionSite
    // still answers an older site.
    state.exceptionSite = site;
    return true;
}

java_lang_Throwable* getPendingException() { return currentThreadState().pendingException; }

void clearPendingException() { currentThreadState().pendingException = nullptr; }

int32_t getExceptionSite() { return currentThreadState().exceptionSite; }

// Entries are tried in order, so one for a subclass must stand before one for its superclass.
// Ranges are half open: with firstSite 10 and endSite 20, site 19 is covered and site 20 is not.
// Object, id 0, cannot be listed because 0 ends the table; java_lang_Throwable serves to catch
// everything.
int32_t findExceptionHandler(const ExceptionHandlerEntry* table) {
    ThreadState& state = currentThreadState();
    java_lang_Throwable* pending = state.pendingException;
    if (pending == nullptr || table == nullptr) return -1;
    int32_t site = state.exceptionSite;
    for (int32_t i = 0; table[i].classId != 0; ++i) {
        const ExceptionHandlerEntry& entry = table[i];
        if (site >= entry.firstSite && site < entry.endSite && instanceOf(pending, entry.classId)) {
            // A match empties the pending slot, so a caller that needs the throwable must read it
            // with getPendingException beforehand.
            state.pendingException = nullptr;
            return i;
        }
    }
    return -1;
}

// ---- runtime error reports and stack traces -------------------------------------------

namespace {

std::string stackTraceText() {
    const ThreadState& state = currentThreadState();
    std::string text = "stacktrace:\n";
    // methodDepth can exceed the array. Names beyond it were not stored, so the listing then
    // begins at the innermost stored one.
    int32_t stored = std::min(state.methodDepth, int32_t(ThreadState::kMethodNames));
    for (int32_t i = stored - 1; i >= 0; --i) {
        text += state.methodNames[i] != nullptr ? state.methodNames[i] : "?";
        text += '\n';
    }
    return text;
}

void logStackTrace() {
    std::string text = stackTraceText();
    // The log cuts a line at 1023 characters: a longer trace goes line by line.
    if (text.size() < 1000) {
        DebugPrintf("%s", text.c_str());
        return;
    }
    size_t start = 0;
    // The text ends with a newline, so the last pass leaves start equal to the size and no empty
    // line is logged.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        DebugPrintf("%.*s", int(end - start), text.c_str() + start);
        start = end + 1;
    }
}

}  // namespace

String* RuntimeCore::getStackTrace() { return newStringFromCString(stackTraceText().c_str()); }

void RuntimeCore::printStackTrace() { logStackTrace(); }

void reportRuntimeError() {
    if (RuntimeCore* app = currentRuntime())
        app->printStackTrace();
    else
        logStackTrace();
}

void reportRuntimeError(const char* message) {
    DebugPrintf("%s", message != nullptr ? message : "");
    reportRuntimeError();
}

// Pushes beyond the stored entries are counted, so pops stay paired.
void PushMethodName(const char* name) {
    ThreadState& state = currentThreadState();
    // Only the pointer is kept, so name must stay valid until the matching pop.
    if (state.methodDepth < ThreadState::kMethodNames) state.methodNames[state.methodDepth] = name;
    if (state.methodDepth < INT32_MAX) ++state.methodDepth;
}

void PopMethodName() {
    ThreadState& state = currentThreadState();
    // An extra pop at depth zero is ignored, which keeps the index in PushMethodName from going
    // negative.
    if (state.methodDepth > 0) --state.methodDepth;
}

void outOfStoreHandler() {
    std::fputs("ERROR: Operator new failed: out of store.\n", stdout);
    std::fflush(stdout);
    // operator new calls its handler again whenever it returns, so leaving by an exception is what
    // ends the retries.
    throw std::bad_alloc();
}

// ---- integer division ----------------------------------------------------------------

int32_t javaDiv(int32_t a, int32_t b) {
    if (b == 0) {
        throwNew(ClassId::java_lang_ArithmeticException);
        return 0;
    }
    // Negated in unsigned arithmetic, because the signed quotient would overflow, which C++ leaves
    // undefined.
    if (b == -1) return int32_t(0u - uint32_t(a));  // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}

int32_t javaRem(int32_t a, int32_t b) {
    if (b == 0) {
        throwNew(ClassId::java_lang_ArithmeticException);
        return 0;
    }
    // INT_MIN % -1 is undefined in C++ as well, although the remainder is plainly 0.
    if (b == -1) return 0;
    return a % b;
}

int64_t javaDiv64(int64_t a, int64_t b) {
    if (b == 0) {
        throwNew(ClassId::java_lang_ArithmeticException);
        return 0;
    }
    // The same wrap for 64 bits: the smallest int64_t divided by -1 stays itself.
    if (b == -1) return int64_t(0ull - uint64_t(a));
    return a / b;
}

int64_t javaRem64(int64_t a, int64_t b) {
    if (b == 0) {
        throwNew(ClassId::java_lang_ArithmeticException);
        return 0;
    }
    if (b == -1) return 0;
    return a % b;
}
