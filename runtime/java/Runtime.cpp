/*
 * Keeps the Runtime object in a statics block and asks the system afresh for each memory figure.
 * getRuntime answers null until the class initialiser has run.
 */
#include "runtime/java/Runtime.h"

#include "runtime/StaticClass.h"
#include "wince/wince.h"

java_lang_RuntimeStatics java_lang_Runtime_statics;
TV_STATIC_RUN(ClassId::java_lang_Runtime, java_lang_Runtime_statics,
              &java_lang_RuntimeStatics::s_runtime);

void java_lang_Runtime_clinit() {
    java_lang_Runtime_statics.s_runtime = newObject<java_lang_Runtime>();
}
TV_CLASS_INITIALISER(ClassId::java_lang_Runtime, java_lang_Runtime_clinit);

java_lang_Runtime* java_lang_Runtime::getRuntime() { return java_lang_Runtime_statics.s_runtime; }

int64_t java_lang_Runtime::freeMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // Widened without sign, so a figure of 2^31 bytes or more stays positive.
    return int64_t(uint64_t(status.dwAvailPhys));
}

int64_t java_lang_Runtime::totalMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return int64_t(uint64_t(status.dwTotalPhys));
}
