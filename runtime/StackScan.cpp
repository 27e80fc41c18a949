// Register spill and stack bounds for the conservative stack scan.
#include <pthread.h>

#include <cstdint>

#include "runtime/ObjectManager.h"
#include "runtime/StackPointer.h"

#include "log/DebugPrintf.h"

namespace {

// The current stack position, read in a frame deeper than the spill.
__attribute__((noinline, no_sanitize("address"), no_sanitize("thread")))
void callWithPosition(StackPositionFn fn, void* context) {
    void* position = readStackPointer();
    fn(position, context);
    asm volatile("" ::: "memory");  // keeps this frame (no tail call)
}

thread_local void* t_stackTop = nullptr;

}  // namespace

// __builtin_unwind_init makes this function save every callee-saved register
// in its frame, so their values (the callers') lie between the position
// handed to fn and the stack top.
__attribute__((noinline, no_sanitize("address"), no_sanitize("thread")))
void withRegistersSpilled(StackPositionFn fn, void* context) {
    __builtin_unwind_init();
    callWithPosition(fn, context);
    asm volatile("" ::: "memory");
}

void* currentThreadStackTop() {
    if (t_stackTop != nullptr) return t_stackTop;
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        if (pthread_attr_getstack(&attr, &low, &size) != 0) low = nullptr;
        pthread_attr_destroy(&attr);
    }
    if (low == nullptr) {
        // No bounds from the system: the frame of this call is the best known top.
        DebugPrintf("currentThreadStackTop: no stack bounds for this thread");
        return __builtin_frame_address(0);
    }
    t_stackTop = static_cast<char*>(low) + size;
    return t_stackTop;
}
