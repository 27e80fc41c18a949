// The start-up half of the statics block: the string pool and the class
// initialisers. Kept with the class library, whose DataInputStream reads
// the pool.
#include "runtime/StaticClass.h"

#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/StringPoolFormat.h"
#include "runtime/java/DataInputStream.h"

#include "log/DebugPrintf.h"

namespace {

constexpr const char* kConstantsResource = stringpoolformat::kResourceName;

// Logs the failure, drops a pending exception and the partial pool.
bool failLoad(StaticClass* block, const char* what, int32_t index, int32_t count) {
    // Read before the clearing below, because the log line names the exception's class.
    java_lang_Throwable* pending = getPendingException();
    const char* cause = pending != nullptr ? classRegistryName(pending->m_classId) : "no exception";
    // An index of -1 marks a failure that belongs to no single string.
    if (index >= 0)
        DebugPrintf("StaticClass::loadConstants: %s at string %d of %d (%s)", what, index, count,
                    cause);
    else
        DebugPrintf("StaticClass::loadConstants: %s (%s)", what, cause);
    clearPendingException();
    // The strings read so far become ordinary garbage.
    if (ObjectArray* pool = block->m_stringPool) {
        // Undoes the m_collectable = 0 that loadConstants gives each stored string. Slots after
        // the failing index are still empty, hence the null test.
        for (int32_t i = 0; i < pool->m_length && pool->data() != nullptr; ++i)
            if (Object* s = pool->data()[i]) s->m_collectable = 1;
    }
    block->m_stringPool = nullptr;
    return false;
}

}  // namespace

// The order matters: the pool is loaded before the class initialisers run, because they fetch
// strings from it, such as System's property entries. On false, no initialiser has run and the
// pool is null.
bool StaticClass::init() {
    initBlock();
    m_stringPool = nullptr;
    ResourceOpener open = resourceOpener();
    java_io_InputStream* source = open != nullptr ? open(kConstantsResource) : nullptr;
    if (source == nullptr) {
        DebugPrintf("StaticClass::init: resource %s not found", kConstantsResource);
        clearPendingException();
        return false;
    }
    if (!loadConstants(source)) {
        DebugPrintf("StaticClass::init: the string pool could not be loaded; start-up stops");
        return false;
    }
    runClassInitialisers();
    return true;
}

// Reads a count with readInt, then that many strings with readUTF. Either the whole pool is in
// place at the end or failLoad removes it.
bool StaticClass::loadConstants(java_io_InputStream* source) {
    m_stringPool = nullptr;
    if (source == nullptr) return failLoad(this, "no stream", -1, 0);
    java_io_DataInputStream* in = newObject<java_io_DataInputStream>(source);
    if (in == nullptr) return failLoad(this, "no room for the reader", -1, 0);
    int32_t count = in->readInt();
    // The exception is tested before the count is used, since a failed read still returns some
    // number.
    if (getPendingException() != nullptr) return failLoad(this, "count unreadable", -1, 0);
    // Checked before allocating, so a damaged count cannot ask for a negative or huge array.
    if (count < 0 || count > kMaxConstants) {
        DebugPrintf("StaticClass::loadConstants: count %d outside 0 to %d", count, kMaxConstants);
        return failLoad(this, "bad count", -1, count);
    }
    ObjectArray* pool = newObjectArray(count);
    if (pool == nullptr || (count > 0 && pool->data() == nullptr))
        return failLoad(this, "no room for the pool", -1, count);
    // Stored first: the pool is a root while its strings are read.
    m_stringPool = pool;
    for (int32_t i = 0; i < count; ++i) {
        String* s = in->readUTF();
        if (s == nullptr || getPendingException() != nullptr)
            return failLoad(this, "string unreadable", i, count);
        // Keeps the collector from freeing a pool string; failLoad reverses this if a later string
        // fails.
        s->m_collectable = 0;
        pool->data()[i] = s;
    }
    return true;
}
