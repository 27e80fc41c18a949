/*
 * Static services over one statics block. The class initialiser fills the block with a print
 * stream, shared by out and err, and a property table that getProperty consults; until then the
 * table pointer is null and getProperty falls back to its fixed text.
 */
#include "runtime/java/System.h"

#include <cstring>
#include <ctime>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/ConsoleOutputStream.h"
#include "runtime/java/Hashtable.h"
#include "runtime/java/PrintStream.h"
#include "wince/wince.h"

#include "log/DebugPrintf.h"

java_lang_SystemStatics java_lang_System_statics;
TV_STATIC_RUN(ClassId::java_lang_System, java_lang_System_statics,
              &java_lang_SystemStatics::s_out, &java_lang_SystemStatics::s_err,
              &java_lang_SystemStatics::s_properties);

// Needs the string pool loaded, because the property's key and value come from it.
void java_lang_System_clinit() {
    java_lang_SystemStatics& s = java_lang_System_statics;
    java_io_ConsoleOutputStream* console = newObject<java_io_ConsoleOutputStream>();
    s.s_out = newObject<java_io_PrintStream>(console);
    s.s_err = s.s_out;
    s.s_properties = newObject<java_util_Hashtable>(11);
    if (s.s_properties != nullptr) s.s_properties->put(getStringConstant(319), getStringConstant(320));
}
TV_CLASS_INITIALISER(ClassId::java_lang_System, java_lang_System_clinit);

// The wrap comes after about 49.7 days, and a difference taken across it is negative.
int64_t java_lang_System::currentTimeMillis() { return int64_t(uint64_t(GetTickCount())); }

int64_t java_lang_System::wallClockMillis() { return int64_t(std::time(nullptr)) * 1000; }

void java_lang_System::arraycopy(Array* src, int32_t srcPos, Array* dst, int32_t dstPos,
                                 int32_t count) {
    if (count == 0) return;
    if (!nullCheck(src) || !nullCheck(dst)) return;
    // Byte offsets, checked against both arrays' data before the one move.
    int64_t width = src->elementSize();
    // width has 64 bits, so the products cannot wrap: position 2^30 with 4-byte elements gives
    // 2^32, where 32 bits would give 0.
    int64_t from = srcPos * width;
    int64_t to = dstPos * width;
    int64_t bytes = count * width;
    int64_t srcBytes = int64_t(src->m_length) * width;
    // Uses the destination's own width, so the limit is right in bytes even when the element sizes
    // differ.
    int64_t dstBytes = int64_t(dst->m_length) * dst->elementSize();
    if (srcPos < 0 || dstPos < 0 || count < 0 || from + bytes > srcBytes || to + bytes > dstBytes ||
        src->m_data == nullptr || dst->m_data == nullptr) {
        DebugPrintf("arraycopy OOB");
        reportRuntimeError();
        return;
    }
    char* source = static_cast<char*>(src->m_data) + from;
    char* target = static_cast<char*>(dst->m_data) + to;
    // Ranges within one array may overlap, which memcpy does not permit.
    if (src == dst)
        std::memmove(target, source, size_t(bytes));
    else
        std::memcpy(target, source, size_t(bytes));
}

void java_lang_System::gc() {
    RuntimeCore* app = currentRuntime();
    if (app != nullptr && app->m_objectManager != nullptr) app->m_objectManager->gc(GcFlags::kOrdinary);
}

String* java_lang_System::getProperty(String* key) {
    // Answered ahead of the table, so an entry stored under this key is not consulted.
    if (key != nullptr && String::equalsCString(key, "microedition.media.version"))
        return newStringFromCString("1.0");
    java_util_Hashtable* properties = java_lang_System_statics.s_properties;
    if (key != nullptr && properties != nullptr) {
        Object* value = properties->get(key);
        // The cast is unchecked, so the table must hold only String values.
        if (value != nullptr) return static_cast<String*>(value);
    }
    return newStringFromCString("PROPERTY VALUE EMPTY");
}
