// Small helpers shared by the engine's sources.
#pragma once

#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"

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

}  // namespace engine_support
