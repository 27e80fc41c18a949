// Pending exceptions, handler tables and runtime error reports.
//
// Exceptions never unwind the native stack: throwing makes the exception
// pending for the calling thread; after each call that can raise, the caller
// asks checkPendingException (site) and dispatches with findExceptionHandler.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class RuntimeCore;
class String;

// java_lang_Throwable and its 25 subclasses share this layout and table; the
// class id tells them apart.
class java_lang_Throwable : public Object {
public:
    // Message string-pool entry 14 when none is given.
    explicit java_lang_Throwable(uint16_t classId);
    java_lang_Throwable(uint16_t classId, String* message);
    // Slot 3: the message itself.
    String* toString() override { return message; }
    TV_REFERENCE_FIELDS(java_lang_Throwable, message, stackTrace)

    String* getMessage() { return message; }
    void printStackTrace();

    String* message = nullptr;
    String* stackTrace = nullptr;
};

// A new exception of the class (no message: pool entry 14); null when the
// object heap has no room.
java_lang_Throwable* newThrowable(uint16_t classId, String* message = nullptr);
// java_lang_ArrayIndexOutOfBoundsException (int): pool entry 292 and the index.
java_lang_Throwable* newArrayIndexOutOfBounds(int32_t index);

struct ExceptionHandlerEntry {
    int32_t classId;    // 0 ends the table
    int32_t firstSite;
    int32_t endSite;    // first site no longer covered
};

// Throws: records a stack-trace String and makes the throwable pending for
// the calling thread (replacing one already pending).
void setPendingException(java_lang_Throwable* throwable);
// Throws a new exception of the class (convenience for natives). When the
// object heap has no room for it, the class's reserved instance is thrown
// with the message: an exception of the class is pending either way.
void throwNew(uint16_t classId, String* message = nullptr);
// Throws java_lang_ArrayIndexOutOfBoundsException (int); without room for
// its message the reserved instance is thrown with pool entry 292 alone.
void throwArrayIndexOutOfBounds(int32_t index);
// Makes the reserved instance of every exception class (at start-up).
void reserveExceptions(RuntimeCore* app);
bool checkPendingException(int32_t site);
java_lang_Throwable* getPendingException();
void clearPendingException();
int32_t getExceptionSite();
// Index of the first entry covering the recorded site whose class the pending
// exception belongs to (clearing it), or -1 leaving it pending.
int32_t findExceptionHandler(const ExceptionHandlerEntry* table);

// Logs the stack-trace text and returns; the caller goes on with a neutral result.
void reportRuntimeError();
// Logs message, then the stack-trace text.
void reportRuntimeError(const char* message);

void PushMethodName(const char* name);
void PopMethodName();

// Installed as the handler of failed native allocations.
void outOfStoreHandler();

// Integer division with translated-code semantics: by zero makes
// java_lang_ArithmeticException pending and answers 0; INT_MIN / -1 is INT_MIN.
int32_t javaDiv(int32_t a, int32_t b);
int32_t javaRem(int32_t a, int32_t b);
int64_t javaDiv64(int64_t a, int64_t b);
int64_t javaRem64(int64_t a, int64_t b);
