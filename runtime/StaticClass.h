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
#include "runtime/StringPoolFormat.h"

class ObjectArray;
class String;
class java_io_InputStream;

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

// ---- class initialisers ------------------------------------------------------
//
// Start-up runs the class initialisers in one fixed order (below). A class
// enters its initialiser with TV_CLASS_INITIALISER in the file that defines
// the class, so a class that is not linked into the program has none and its
// step is skipped.
using ClassInitialiser = void (*)();

constexpr uint16_t kClassInitialiserOrder[] = {
    ClassId::cGame,  // sets the screen size the layout classes read
    ClassId::UIDIALOG,
    ClassId::UILEADERBOARD,
    ClassId::HTTP,  // the statics of HTTP, BitmapFont, Netlore and TNLibPlayer
    ClassId::UIMSGMENU,
    ClassId::BitmapFont,
    ClassId::UIMINIGAME_GOLD_PANNING,
    ClassId::UIGAME,
    ClassId::Netlore,
    ClassId::java_lang_System,
    ClassId::UIMSG,
    ClassId::java_lang_Boolean,
    ClassId::UIMINIGAME_PUZZLE,
    ClassId::UIMENU,
    ClassId::Pomarq,
    ClassId::ASprite,
    ClassId::UIMINIGAME,
    ClassId::TNLibPlayer,
    ClassId::UIINGAME,
    ClassId::java_lang_Runtime,
};

// Enters (or, with null, removes) the initialiser of a class. A class that
// has no step in the order is refused: logged, false.
bool setClassInitialiser(uint16_t classId, ClassInitialiser initialiser);
// The class's initialiser, or null.
ClassInitialiser classInitialiser(uint16_t classId);
// Runs every entered initialiser in the fixed order.
void runClassInitialisers();

struct ClassInitialiserRegistrar {
    ClassInitialiserRegistrar(uint16_t classId, ClassInitialiser initialiser) {
        setClassInitialiser(classId, initialiser);
    }
};

// TV_CLASS_INITIALISER(ClassId::java_lang_System, java_lang_System_clinit)
#define TV_CLASS_INITIALISER(classId, initialiser) \
    static ClassInitialiserRegistrar initialiser##_registrar(classId, &initialiser)

// ---- resources at start-up ---------------------------------------------------

// Opens a resource of the application by its name ("/constants.bin"), or
// answers null. Filled by the resource layer.
using ResourceOpener = java_io_InputStream* (*)(const char* name);
void setResourceOpener(ResourceOpener opener);
ResourceOpener resourceOpener();

class StaticClass {
public:
    // Root table: the address of every static reference field, ascending.
    std::vector<Object**> m_referenceRoots;
    ObjectArray* m_stringPool = nullptr;
    Class m_classRecords[ClassId::kCount];

    // The start-up sequence: clears the block, builds the class registry,
    // loads the string pool from "/constants.bin" and runs the class
    // initialisers in their fixed order. False when the pool cannot be
    // loaded (logged; no initialiser has run): the program cannot run
    // without its string constants. Defined with the class library.
    bool init();
    // Reads the pool from a stream (runtime/StringPoolFormat.h). False, with
    // a log line and a null pool, for a missing stream, a negative or huge
    // count, data that ends early or a malformed text; no exception stays
    // pending.
    bool loadConstants(java_io_InputStream* source);

    // Clears every run and fills the root table and the class records.
    void initBlock();
    void initClassRegistry();
    void freeClassTables();

    // Counts above this are rejected as malformed.
    static constexpr int32_t kMaxConstants = stringpoolformat::kMaxEntries;
};

// Pool entry index; an index outside the pool is reported and answers null.
String* getStringConstant(int32_t index);
// The same, but null without a report while no pool is loaded (before the
// archive index and the pool are read at start-up).
String* getStringConstantIfLoaded(int32_t index);
// Strings for native code (null when the object heap has no room).
String* newStringFromCString(const char* text);
String* newStringFromWide(const char16_t* text);
