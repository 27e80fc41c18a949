// java_lang_System: the clock, array copying, explicit collection, the
// standard streams and the system properties.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class Array;
class String;
class java_io_PrintStream;
class java_util_Hashtable;

class java_lang_System : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_System;

    java_lang_System() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(java_lang_System)

    // The device's tick count widened without sign: counts from the start of
    // the device and wraps to 0 after 2^32 ms; never negative.
    static int64_t currentTimeMillis();
    // Calendar time: whole UTC seconds since 1 January 1970, times 1000.
    static int64_t wallClockMillis();
    // count elements of the source's width from src[srcPos] to dst[dstPos]
    // in one block move (overlap allowed within one array). A count of 0
    // looks at nothing. A null array or a range outside either array is
    // reported and nothing is copied.
    static void arraycopy(Array* src, int32_t srcPos, Array* dst, int32_t dstPos, int32_t count);
    // An ordinary collection: skipped within 2000 ms of the previous one.
    static void gc();
    // "1.0" for "microedition.media.version" and any beginning of it, the
    // table's value for its key, else "PROPERTY VALUE EMPTY"; never null.
    static String* getProperty(String* key);
};

struct java_lang_SystemStatics {
    java_io_PrintStream* s_out;
    java_io_PrintStream* s_err;  // the same object as s_out
    java_util_Hashtable* s_properties;
};
extern java_lang_SystemStatics java_lang_System_statics;

// The class initialiser: System.out (= System.err) over a console stream
// that discards everything, and the one-entry property table (pool entry
// 320 under the key pool entry 319).
void java_lang_System_clinit();
