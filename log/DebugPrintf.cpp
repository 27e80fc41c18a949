#include "log/DebugPrintf.h"

#include <cstdarg>
#include <cstdio>

void DebugPrintf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // One write per line, so lines of several threads do not interleave.
    flockfile(stdout);
    fputs(buffer, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    funlockfile(stdout);
}
