// The statics of every class, the collector's static roots, the string pool
// and the class records.
//
// Each class keeps its static fields in one struct of its own (a "run") and
// registers the run with TV_STATIC_RUN, naming its reference fields. The
// statics block knows every run: StaticClass::init clears them all and the
// addresses of their reference fields form the root table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/ClassId.h"
#include "runtime/ClassRegistry.h"

class ObjectArray;
class String;

struct StaticRun {
    uint16_t classId;
    void* address;
    size_t size;
    std::vector<size_t> refOffsets;
};

// Every registered run, in registration order.
std::vector<StaticRun>& staticRuns();

class StaticRunRegistrar {
public:
    template <class S, class... Ms>
    StaticRunRegistrar(uint16_t classId, S* run, Ms S::*... refs) {
        StaticRun r{classId, run, sizeof(S), {}};
        (r.refOffsets.push_back(size_t(reinterpret_cast<char*>(&(run->*refs)) -
                                       reinterpret_cast<char*>(run))),
         ...);
        staticRuns().push_back(std::move(r));
    }
};

// TV_STATIC_RUN(ClassId::java_lang_System, s_systemStatics, &SystemStatics::s_out, ...)
#define TV_STATIC_RUN(classId, run, ...) \
    static StaticRunRegistrar run##_registrar(classId, &run, ##__VA_ARGS__)

class StaticClass {
public:
    // Root table: the address of every static reference field, ascending.
    std::vector<Object**> m_referenceRoots;
    ObjectArray* m_stringPool = nullptr;
    Class m_classRecords[ClassId::kCount];

    // Clears every run and fills the root table and the class records.
    void initBlock();
    void initClassRegistry();
    void freeClassTables();
};

// Pool entry index; an index outside the pool is reported and answers null.
String* getStringConstant(int32_t index);
// Strings for native code (null when the object heap has no room).
String* newStringFromCString(const char* text);
String* newStringFromWide(const char16_t* text);
