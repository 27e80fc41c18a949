// The calling frame's stack pointer.
#pragma once

// Reads rsp on x86-64, elsewhere the frame address; forced inlining makes it the caller's.
__attribute__((always_inline)) inline void* readStackPointer() {
    void* position;
#if defined(__x86_64__)
    asm volatile("mov %%rsp, %0" : "=r"(position));
#else
    position = __builtin_frame_address(0);
#endif
    return position;
}
