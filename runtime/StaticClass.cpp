/*
 * Holds the tables that start-up fills and the lookups that read them. Static runs and class
 * initialisers are collected first; initBlock then zeroes the runs and derives the reference roots
 * from them, and runClassInitialisers calls the initialisers in a fixed order. String constants
 * come from the pool of the current runtime's statics block, so they exist only while that block
 * does.
 */
#include "runtime/StaticClass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

// Built on first call, so code in other files can add runs during static initialisation, whatever
// order the files start in.
std::vector<StaticRun>& staticRuns() {
    static std::vector<StaticRun> runs;
    return runs;
}

// ---- class initialisers ---------------------------------------------------------

namespace {

constexpr size_t kSteps = sizeof(kClassInitialiserOrder) / sizeof(kClassInitialiserOrder[0]);

// Filled by registrars during static initialisation: a function-local table,
// so it exists before the first registrar runs.
ClassInitialiser* initialiserTable() {
    static ClassInitialiser table[kSteps] = {};
    return table;
}

// The position in kClassInitialiserOrder is also the index into initialiserTable; -1 means the
// class has no step.
int stepOf(uint16_t classId) {
    for (size_t i = 0; i < kSteps; ++i)
        if (kClassInitialiserOrder[i] == classId) return int(i);
    return -1;
}

ResourceOpener g_resourceOpener = nullptr;

}  // namespace

// A second registration for the same class replaces the first.
bool setClassInitialiser(uint16_t classId, ClassInitialiser initialiser) {
    int step = stepOf(classId);
    if (step < 0) {
        DebugPrintf("setClassInitialiser: class %d has no step in the start-up order", classId);
        return false;
    }
    initialiserTable()[step] = initialiser;
    return true;
}

// Null means either that the class has no step or that nothing was registered for it.
ClassInitialiser classInitialiser(uint16_t classId) {
    int step = stepOf(classId);
    return step < 0 ? nullptr : initialiserTable()[step];
}

// The order is that of kClassInitialiserOrder, not of registration; steps without an initialiser
// are skipped.
void runClassInitialisers() {
    for (size_t i = 0; i < kSteps; ++i)
        if (ClassInitialiser initialiser = initialiserTable()[i]) initialiser();
}

void setResourceOpener(ResourceOpener opener) { g_resourceOpener = opener; }

ResourceOpener resourceOpener() { return g_resourceOpener; }

// ---- the block --------------------------------------------------------------------

void StaticClass::initBlock() {
    // Emptied first, so a repeated call does not list a root twice.
    m_referenceRoots.clear();
    for (StaticRun& run : staticRuns()) {
        // Offsets and size are in bytes: a run at 0x1000 with reference offset 16 gives the root
        // 0x1010. Zeroing makes each of these references null before it is listed.
        std::memset(run.address, 0, run.size);
        for (size_t offset : run.refOffsets)
            m_referenceRoots.push_back(
                reinterpret_cast<Object**>(static_cast<char*>(run.address) + offset));
    }
    // Runs come in registration order; sorting puts the roots in address order.
    std::sort(m_referenceRoots.begin(), m_referenceRoots.end());
    initClassRegistry();
}

// Fills name, id and parent of every record. Reference-field lists already
// made stay: they describe the compiled classes, which never change.
void StaticClass::initClassRegistry() {
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        Class& record = m_classRecords[id];
        record.m_name = classRegistryName(id);
        record.m_classId = id;
        record.m_parentId = int32_t(classRegistryParent(id));
    }
}

// Name, id and parent stay. Resetting pointer and count together keeps a record consistent and
// makes a second call harmless, as free accepts null.
void StaticClass::freeClassTables() {
    for (Class& record : m_classRecords) {
        std::free(record.m_refFieldOffsets);
        record.m_refFieldOffsets = nullptr;
        record.m_refFieldCount = 0;
    }
}

namespace {
// Null before the runtime or its statics block exists, after closeRuntime, and until a pool is
// set.
ObjectArray* loadedPool() {
    RuntimeCore* app = currentRuntime();
    return app != nullptr && app->m_staticClass != nullptr ? app->m_staticClass->m_stringPool : nullptr;
}
}  // namespace

// Only a missing pool is passed over quietly; a bad index is still reported by getStringConstant.
String* getStringConstantIfLoaded(int32_t index) {
    return loadedPool() != nullptr ? getStringConstant(index) : nullptr;
}

String* getStringConstant(int32_t index) {
    ObjectArray* pool = loadedPool();
    if (pool == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return nullptr;
    }
    // With a length of 10, indexes 0 to 9 pass and 10 is reported.
    if (index < 0 || index >= pool->m_length || pool->data() == nullptr) {
        DebugPrintf("getStringConstant index=%d count=%d", index, pool->m_length);
        reportRuntimeError();
        return nullptr;
    }
    return static_cast<String*>(pool->data()[index]);
}

// Null when newObject gives no object; the text is then not read.
String* newStringFromCString(const char* text) {
    String* s = newObject<String>();
    if (s != nullptr) s->initFromCString(text);
    return s;
}

String* newStringFromWide(const char16_t* text) {
    String* s = newObject<String>();
    if (s != nullptr) s->initFromWide(text);
    return s;
}
