// java_lang_Runtime: the one Runtime object and the device's memory figures.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class java_lang_Runtime : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Runtime;

    java_lang_Runtime() : Object(kClassId) {}
    // Slots 6 and 7: Runtime.exit and Runtime.gc of the platform; nothing
    // calls them and they do nothing.
    virtual void exit(int32_t status) {}
    virtual void gc() {}
    TV_NO_REFERENCE_FIELDS(java_lang_Runtime)

    // The object made by the class initialiser.
    static java_lang_Runtime* getRuntime();
    // The device's available and total physical memory in bytes.
    static int64_t freeMemory();
    static int64_t totalMemory();
};

struct java_lang_RuntimeStatics {
    java_lang_Runtime* s_runtime;
};
extern java_lang_RuntimeStatics java_lang_Runtime_statics;

// The class initialiser: makes the Runtime object.
void java_lang_Runtime_clinit();
