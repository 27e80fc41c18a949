// Small helpers shared by the engine's sources.
#pragma once

#include <string>

#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"

namespace engine_support {

// Clears a pending java_lang_Exception (the readers catch those); true when
// anything was pending. An error stays pending.
inline bool dropException() {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return false;
    if (instanceOf(e, ClassId::java_lang_Exception)) clearPendingException();
    return true;
}

// A new array with room for its elements (a length of 0 needs none).
inline bool usable(const Array* a) { return a != nullptr && (a->m_length == 0 || a->m_data != nullptr); }

// A String for the log; "(null)" for none.
inline std::string nameOf(String* s) { return isLive(s) ? String::toCString(s) : std::string("(null)"); }

}  // namespace engine_support
