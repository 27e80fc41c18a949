// Loading steps: what each target screen loads, one step per frame of the
// loading screen, from the game-data pack, the sprite table, the sound pack
// and the journey's location scenes.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>

#include "engine/ASprite.h"
#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Image.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using E = cGameEngine;
using engine_support::nameOf;
using engine_support::usable;

// A mask has one bit per palette, as characterMask builds it, so 15 (binary 1111) asks for
// palettes 0 to 3.
constexpr int32_t kAllPalettes = 15;
constexpr int32_t kCharacterFlags = 32;  // a request with the character's palette
constexpr int32_t kImmediateFlags = 128;

constexpr int32_t kSlotCharacter = 25;
constexpr int32_t kSlotTiles = 120;
constexpr int32_t kSlotMenus = 123;  // loaded by the front end and the menus
constexpr int32_t kLocationWithSlotMenus = 17;  // its game screen loads that slot too
constexpr int32_t kPanningLocation = 19;
constexpr int32_t kTileMapLocation = 22;

// The step being run, for the log and s_loadProblem.
const char* g_operation = "";
// A copy of s_loadStep taken by enter, so that messages name the step that was entered.
int32_t g_step = 0;

// A new message overwrites the last one in s_loadProblem, and vsnprintf cuts it to the buffer's
// size. The buffer therefore holds the latest problem, while the log gets them all. The va_list
// stays the caller's to end.
void setProblem(const char* format, va_list args) {
    std::vsnprintf(E::s_loadProblem, sizeof E::s_loadProblem, format, args);
    DebugPrintf("%s: step %d: %s", g_operation, int(g_step), E::s_loadProblem);
}

// Something the step could not read; the step still finishes.
void missing(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The count in s_loadMissing runs on over the steps of one load until enter clears it at step 0.
// Callers carry on after this, so whatever they could not read has to be left null or skipped.
void missing(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setProblem(format, args);
    va_end(args);
    ++E::s_loadMissing;
}

// The step cannot finish.
int32_t failed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands back the failure status so that a step can write "return failed(...)". The helpers that
// return bool ignore the value and leave it to their step to return LOAD_STEP_FAILED. A failure is
// not counted in s_loadMissing.
int32_t failed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setProblem(format, args);
    va_end(args);
    return E::LOAD_STEP_FAILED;
}

// A throwable pending (from the frame or the reads) fails the step instead of
// leaving it to run again: an Exception is carried by the status and
// dropped, an Error stays pending for the loading screen.
bool pendingThrowable() {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return false;
    const Class* c = getClassRecord(e);
    // The class name goes into the message while the throwable is still pending, before
    // dropException deals with it. Without a class record the general wording stands in for the
    // name.
    failed("%s pending; game data not read", c != nullptr ? c->m_name : "an exception");
    engine_support::dropException();
    return true;
}

// Sets the flag and gives the status together so that the two agree. LOAD_STEP_PENDING, the
// default of the step functions, goes out without touching the flag.
int32_t done() {
    E::s_loadDone = true;
    return E::LOAD_STEP_DONE;
}

// Names the step for the log; step 0 begins a new load.
void enter(const char* operation) {
    // These two come before anything that can report, since setProblem puts them into its log
    // line.
    g_operation = operation;
    g_step = E::s_loadStep;
    // Clearing at step 0 alone lets the count and the last message survive the later steps of the
    // same load.
    if (g_step == 0) {
        E::s_loadMissing = 0;
        E::s_loadProblem[0] = '\0';
    }
}

// Makes a pack current; false (recorded as the failure) when it cannot be
// opened.
bool openPackOf(int32_t pool) {
    String* name = getStringConstant(pool);
    if (isLive(name)) E::openPack(name);
    // A non-null s_packName is the sign that a pack is current. The name is tested again because
    // openPack is skipped for a name that is not live, and s_packName could then still be that of
    // an earlier pack.
    if (isLive(name) && E::s_packName != nullptr) return true;
    failed("pack %s (string-pool entry %d) cannot be opened", nameOf(name).c_str(), int(pool));
    return false;
}

// Entry n of the current pack as a table of the kind T; null (recorded)
// when it cannot be read or is another kind. Array takes any kind.
template <class T>
T* tableOf(Array* a, int32_t entry, const char* table) {
    // For Array there is no class id to compare, so a non-null table passes whatever its kind.
    if constexpr (std::is_same_v<T, Array>) {
        if (a != nullptr) return a;
    } else {
        // The class id is compared before the cast because static_cast checks nothing: a byte
        // table taken for a short table would be read with the wrong element size.
        if (a != nullptr && a->m_classId == T::kClassId) return static_cast<T*>(a);
    }
    missing("%s: entry %d of pack %s %s", table, int(entry), nameOf(E::s_packName).c_str(),
            a == nullptr ? "cannot be read" : "is not the kind of table expected");
    return nullptr;
}

// Assigns on failure too, so a table that cannot be read leaves target null instead of pointing at
// one from an earlier load.
template <class T>
void readTable(int32_t entry, T*& target, const char* table) {
    target = tableOf<T>(E::readPackArray(entry), entry, table);
}

// Row `row` of a list entry (the start choice's row) as a table of the kind T.
template <class T>
void readRow(int32_t entry, int32_t row, T*& target, const char* table) {
    // tableOf has already recorded a list that cannot be read, so the early return below adds no
    // second message for the same entry.
    ObjectArray* rows = tableOf<ObjectArray>(E::readPackArray(entry), entry, table);
    target = nullptr;
    if (rows == nullptr) return;
    // The row comes from the game state and is checked on both sides. With 3 rows, 0 to 2 are
    // taken, while -1 and 3 give null and end in the message with target null.
    Object* r = row >= 0 && row < rows->m_length ? rows->data()[row] : nullptr;
    if (r != nullptr && static_cast<Array*>(r)->m_classId == T::kClassId) {
        target = static_cast<T*>(r);
        return;
    }
    missing("%s: entry %d of pack %s has no row %d of the kind expected", table, int(entry),
            nameOf(E::s_packName).c_str(), int(row));
}

// Carries out the posted sprite requests. A batch runs to its end in one
// call; one that has not ended is recorded as the failure rather than run
// again frame after frame.
bool processSprites() {
    // s_spriteLoading is -1 when no batch is under way, so -1 after the call means that this one
    // has ended.
    E::processSpriteRequests();
    if (E::s_spriteLoading == -1) return true;
    failed("the sprite batch does not end (slot %d)", int(E::s_spriteLoading));
    return false;
}

// Posts one load per slot, in list order; processSprites then carries them out, in some screens a
// step later. Flags and mask hold for the whole list, so a slot that needs different ones gets a
// call of its own. The default mask 1 asks for palette 0.
void request(std::initializer_list<int32_t> slots, int32_t flags = 0, int32_t mask = 1) {
    for (int32_t slot : slots) E::requestSprite(slot, E::SPRITE_REQ_LOAD, flags, mask);
}

// The & 31 keeps the shift count below 32, since a larger or negative one would be undefined.
// Character 2 gives mask 4.
int32_t characterMask() { return 1 << (E::gameStateWord(E::GameState::CHARACTER) & 31); }

// Loads each sound unless loaded; a sound that stays unloaded is recorded.
void loadSounds(std::initializer_list<int32_t> sounds) {
    // With the sound engine off nothing is counted as missing, so a load without sound can still
    // end as complete.
    if (!__atomic_load_n(&TNLibPlayer::s_soundEnabled, __ATOMIC_ACQUIRE)) {
        DebugPrintf("%s: step %d: the sound engine is off; no sounds loaded", g_operation, int(g_step));
        return;
    }
    for (int32_t sound : sounds) {
        // Success is judged by asking isSoundLoaded afterwards, so a sound that was loaded before
        // passes as well.
        E::ensureSoundLoaded(sound);
        if (!TNLibPlayer::isSoundLoaded(sound)) missing("sound %d cannot be loaded", int(sound));
    }
}

// PACK_MENU_IMAGE entry 0 as a PNG into s_newBadgeImage.
bool loadBadgeImage() {
    // False is returned only when the pack cannot be opened. A picture that cannot be read or
    // decoded is recorded, leaves s_newBadgeImage null and still gives true, so the step goes on
    // without it.
    if (!openPackOf(E::PACK_MENU_IMAGE)) return false;
    ByteArray* png = E::readPackEntry(0);
    E::closePack();
    javax_microedition_lcdui_Image* image =
        png == nullptr ? nullptr : javax_microedition_lcdui_Image::createImage(png, 0, png->m_length);
    // An image object of width 0 counts as not decoded.
    if (image != nullptr && image->m_width > 0) {
        E::s_newBadgeImage = image;
    } else {
        E::s_newBadgeImage = nullptr;
        missing("badge image: entry 0 of pack %s %s", nameOf(E::s_packName).c_str(),
                png == nullptr ? "cannot be read" : "is not a PNG image");
    }
    return true;
}

// s_scripts: the scripts of entry 6, then those of entry 7, SCRIPT_COUNT
// in all. Entry 7's scripts go only after entry 6's: their ids follow them.
void readScripts() {
    ObjectArray* scripts = newObjectArray(E::SCRIPT_COUNT);
    // An array that cannot be used ends the method before the entries are read and leaves
    // s_scripts as it was.
    if (!usable(scripts)) return;
    ObjectArray* first = tableOf<ObjectArray>(E::readPackArray(6), 6, "s_scripts");
    // A script's id is its index in the array. Without entry 6 the scripts of entry 7 would start
    // at 0 under wrong ids, so entry 7 is then not read at all and the array keeps its null
    // elements. If entry 6 holds 40 scripts, the first one of entry 7 gets id 40.
    ObjectArray* second = first == nullptr ? nullptr : tableOf<ObjectArray>(E::readPackArray(7), 7, "s_scripts");
    int32_t n = 0;
    for (ObjectArray* part : {first, second}) {
        for (int32_t i = 0; part != nullptr && i < part->m_length; ++i) {
            // Tested before the write, so entries that fill the array exactly pass without a
            // message, and a script too many is reported instead of being written past the end.
            if (n == E::SCRIPT_COUNT) {
                missing("s_scripts: entries 6 and 7 hold more than %d scripts; the rest are dropped",
                        int(E::SCRIPT_COUNT));
                part = nullptr;
                break;
            }
            scripts->data()[n++] = part->data()[i];
        }
    }
    E::s_scripts = scripts;
}

// Every saved added leg entry in use goes back into its location.
void addSavedLegEntries() {
    // The saved entries are indexed by location, then by slot. Null elements and those of another
    // class are skipped without a message, so nothing here fails the step.
    ObjectArray* locations = E::s_addedLegEntries;
    if (locations == nullptr || locations->m_classId != ClassId::ObjectArray) return;
    for (int32_t l = 0; l < locations->m_length; ++l) {
        auto* slots = static_cast<ObjectArray*>(locations->data()[l]);
        if (slots == nullptr || slots->m_classId != ClassId::ObjectArray) continue;
        for (int32_t e = 0; e < slots->m_length; ++e) {
            auto* entry = static_cast<ShortArray*>(slots->data()[e]);
            // The length is checked before data()[0] is read, as an empty entry has no first
            // value.
            if (entry == nullptr || entry->m_classId != ClassId::ShortArray || entry->m_length == 0) continue;
            // A first value of -1 marks a slot that is not in use.
            if (entry->data()[0] != -1) E::addSceneEntry(l, entry);
        }
    }
}

// Game-data step 1 of the game screen. False when the pack cannot be opened.
bool readGameTables() {
    // The reads below name an entry and no pack, so this one has to stay current until closePack.
    // A table that cannot be read is recorded and left null without ending the method; the result
    // speaks for the pack, not for the tables.
    if (!openPackOf(E::PACK_GAMEDATA)) return false;
    readScripts();
    readTable(5, E::s_opcodeLengths, "s_opcodeLengths");
    readTable(8, E::s_eventConditions, "s_eventConditions");
    readTable(9, E::s_weatherTables, "s_weatherTables");
    readTable(10, E::s_weatherColors, "s_weatherColors");
    // The start choice picks the same row from entries 24, 1, 2 and 3: choice 1 takes the second
    // row of all four.
    const int32_t choice = E::gameStateWord(E::GameState::START_CHOICE);
    readRow(24, choice, E::s_speedBands, "s_speedBands");
    readRow(1, choice, E::s_stockRates, "s_stockRates");
    readRow(2, choice, E::s_reserveRates, "s_reserveRates");
    readRow(3, choice, E::s_conditionRates, "s_conditionRates");
    readTable(25, E::s_actorKinds, "s_actorKinds");
    readTable(26, E::s_pathSteps, "s_pathSteps");
    readTable(27, E::s_pathConditions, "s_pathConditions");
    readTable(36, E::s_objectiveDefs, "s_objectiveDefs");
    readTable(28, E::s_skyColorTable, "s_skyColorTable");
    readTable(29, E::s_itemTable, "s_itemTable");
    readTable(39, E::s_catalogueSurcharge, "s_catalogueSurcharge");
    readTable(30, E::s_catalogueGroups, "s_catalogueGroups");
    readTable(33, E::s_mapMarkerTable, "s_mapMarkerTable");
    readTable(32, E::s_mapPanelItems, "s_mapPanelItems");
    readTable(35, E::s_chanceTable, "s_chanceTable");
    // These three are read while s_legs is null and kept over later loads. s_legs stands for the
    // whole group: if entry 17 cannot be read, the next load tries all three again, but a failure
    // of entry 34 or 20 alone does not bring that about.
    if (E::s_legs == nullptr) {
        readTable(17, E::s_legs, "s_legs");
        readTable(34, E::s_locationTexts, "s_locationTexts");
        readTable(20, E::s_legEventFilter, "s_legEventFilter");
    }
    // Unlike the group above, s_legEntries is read afresh at each load: from entry 19 once the
    // COMPLETED option is set, from entry 18 before that.
    const bool completed = (E::s_options & E::OptionBit::COMPLETED) != 0;
    readTable(completed ? 19 : 18, E::s_legEntries, "s_legEntries");
    // Comes after the leg tables are read, since a table fresh from the pack does not hold the
    // saved additions.
    addSavedLegEntries();
    E::closePack();
    // New arrays at each load of the game screen, so no values of an earlier one carry over. Both
    // dimensions of s_choices are given, which creates its 10 rows of 8 ints at once.
    E::s_conversation = newIntArray(5);
    const int32_t choices[] = {10, 8};
    E::s_choices = static_cast<ObjectArray*>(newMultiArray("[[I", 2, choices));
    return true;
}

// Step 1 of a minigame: its parameters and extra tables. False when the
// pack cannot be opened (the pack is closed after the reads) or when the
// tables lack what the minigame of the screen type needs.
template <class Extra>
bool readMinigameTables(int32_t screenType, int32_t paramsEntry, Extra extra) {
    if (!openPackOf(E::PACK_GAMEDATA)) return false;
    readTable(paramsEntry, E::s_minigameParams, "s_minigameParams");
    // Runs between opening and closing because its readTable calls depend on the current pack.
    extra();
    E::closePack();
    // A missing table does not fail the step by itself. The check, where one is set, decides
    // whether screenType can run with what was read, and answers null or the reason as text.
    if (E::s_minigameTablesCheck == nullptr) return true;
    if (const char* problem = E::s_minigameTablesCheck(screenType)) {
        // Passed through %s so that a percent sign in the text is not taken for a format.
        failed("%s", problem);
        return false;
    }
    return true;
}

// The sounds of the game screen by scene.
void loadSceneSounds(int32_t scene) {
    // These come on top of the common list in loadGameStep. Scenes outside the branches, such as
    // 13 and 18 to 20, add nothing.
    if (scene == 0 || scene == 12) {
        loadSounds({1, 8, 5, 10, 33});
    } else if (scene >= 1 && scene <= 11) {
        loadSounds({1, 11, 5, 33});
    } else if (scene == 14) {
        loadSounds({12});
    } else if (scene == 15) {
        loadSounds({13, 20});
    } else if (scene == 16) {
        loadSounds({14});
    } else if (scene == 17 || scene == 21) {
        loadSounds({0});
    }
}

}  // namespace

// ---- journey and shell operations --------------------------------------------------------

void cGameEngine::clearObjects() {
    // The work belongs to a hook. Without one the call logs and returns, so the steps that use it
    // still finish.
    if (s_clearObjectsHook == nullptr) {
        DebugPrintf("cGame.clearObjects: not set by the game; nothing cleared");
        return;
    }
    s_clearObjectsHook();
}

// Gives true when no hook is set, because loadGameStep takes false for a scene without data and
// would fail the load.
bool cGameEngine::loadLocation(int32_t location) {
    if (s_loadLocationHook == nullptr) {
        DebugPrintf("cGame.loadLocation: not set by the game; location %d not loaded", int(location));
        return true;
    }
    return s_loadLocationHook(location);
}

// addSavedLegEntries calls this for entries that have a first value other than -1. The hook gets
// the saved array itself, not a copy.
void cGameEngine::addSceneEntry(int32_t location, ShortArray* entry) {
    if (s_addSceneEntryHook == nullptr) {
        DebugPrintf("cGame.addSceneEntry: not set by the game; entry of location %d not added", int(location));
        return;
    }
    s_addSceneEntryHook(location, entry);
}

// Runs at step 0 of the front end and again at step 5 of the game screen, so the hook has to bear
// being called more than once.
void cGameEngine::createSoftKeyPlayers() {
    if (s_createSoftKeyPlayersHook == nullptr) {
        DebugPrintf("cGame.createSoftKeyPlayers: not set by the game; no soft-key players");
        return;
    }
    s_createSoftKeyPlayersHook();
}

// ---- step functions ----------------------------------------------------------------------

int32_t cGameEngine::loadFrontEndStep() {
    enter("cGame.loadFrontEndStep");
    switch (s_loadStep) {
        case 0:
            unloadAllSprites();
            createSoftKeyPlayers();
            return done();
        // Steps without work still report done; the default's LOAD_STEP_PENDING would have them
        // run again.
        case 1:
        case 2:
        case 3:
        case 6:
            return done();
        case 4:
            request({SPRITE_UI, 26, kSlotMenus});
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 5:
            loadSounds({0, 32, 17});
            return done();
        case 7:
            // The pending check comes first so that a throwable left over from the frame is not
            // blamed on these reads. The second check, after the math tables, catches what the
            // reads themselves raised.
            if (pendingThrowable() || !loadBadgeImage()) return LOAD_STEP_FAILED;
            loadSoundTypes(getStringConstant(RES_SOUND_TYPES));
            loadMathTables();
            // s_cosTable stands for the whole set of math tables. Its absence is recorded and does
            // not fail the step.
            if (s_cosTable == nullptr) missing("the math tables cannot be read");
            if (pendingThrowable()) return LOAD_STEP_FAILED;
            if (!openPackOf(PACK_GAMEDATA)) return LOAD_STEP_FAILED;
            readTable(21, s_nameList0, "s_nameList0");
            readTable(22, s_nameList1, "s_nameList1");
            readTable(23, s_nameList2, "s_nameList2");
            readTable(0, s_menuItems, "s_menuItems");
            readTable(4, s_phaseLengths, "s_phaseLengths");
            closePack();
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

// Loads the same three sprite slots, sounds and badge image as the front end, in other steps. The
// math tables, name lists, menu items and phase lengths are left to loadFrontEndStep.
int32_t cGameEngine::loadMenuStep() {
    enter("cGame.loadMenuStep");
    switch (s_loadStep) {
        case 0:
        case 1:
        case 6:
            return done();
        case 2:
            unloadAllSprites();
            // Run right after the unload, so that step 3 posts its loads with no batch under way.
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 3:
            request({26, kSlotMenus});
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            request({SPRITE_UI});
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 5:
            loadSounds({0, 32, 17});
            return done();
        case 7:
            return loadBadgeImage() ? done() : LOAD_STEP_FAILED;
        default:
            return LOAD_STEP_PENDING;
    }
}

// Step 1 reads the tables, 2 loads the scene, 3 posts the sprites, 4 loads them, and 5 does what
// depends on them. The order counts: the saved leg entries are back in place before the scene is
// loaded, and a palette can be selected only once the character's slot is filled.
int32_t cGameEngine::loadGameStep(int32_t location) {
    enter("cGame.loadGameStep");
    switch (s_loadStep) {
        case 0:
            return done();
        case 1:
            return readGameTables() ? done() : LOAD_STEP_FAILED;
        case 2:
            // The objects and sprites of the previous screen go before the new scene comes in.
            clearObjects();
            unloadAllSprites();
            if (!processSprites()) return LOAD_STEP_FAILED;
            // A scene without data would leave the game screen with nothing to show.
            if (!loadLocation(location)) return failed("location scene %d has no data", int(location));
            return done();
        case 3:
            request({SPRITE_UI, 39, 115, SPRITE_COMMON, 62});
            if (location == kLocationWithSlotMenus) request({kSlotMenus});
            request({28, kSlotCharacter, 114, 116, 42});
            s_portraitSprite = releaseSprite(s_portraitSprite);
            return done();
        case 4:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 5: {
            // The slot was posted in step 3 and loaded in step 4. Finding it empty is recorded and
            // not fatal, so the sounds below are still loaded.
            if (ASprite* character = spriteAt(kSlotCharacter)) {
                character->setCurrentPalette(gameStateWord(GameState::CHARACTER));
            } else {
                missing("sprite slot %d is empty; no character palette selected", int(kSlotCharacter));
            }
            // 20: the catalogue, which a script may open in any scene, rings it at a purchase.
            loadSounds({32, 37, 19, 17, 27, 34, 20});
            loadSceneSounds(gameStateWord(GameState::SCENE));
            createSoftKeyPlayers();
            return done();
        }
        default:
            return LOAD_STEP_PENDING;
    }
}

// Tables come in step 1, requests in 2, the batch in 3 and sounds in 4. With the tables first, a
// failed check ends the load before the old sprites are unloaded.
int32_t cGameEngine::loadHuntingStep() {
    enter("cGame.loadHuntingStep");
    switch (s_loadStep) {
        case 0:
            return done();
        case 1:
            return readMinigameTables(ScreenType::HUNTING, 11, [] { readTable(28, s_skyColorTable, "s_skyColorTable"); })
                       ? done()
                       : LOAD_STEP_FAILED;
        case 2:
            unloadAllSprites();
            request({SPRITE_UI, SPRITE_DIGITS, 11, 12});
            // A call of its own, because kCharacterFlags and the mask must not apply to the
            // neighbouring slots. With CHARACTER 2 the mask is 4, that one palette.
            request({13}, kCharacterFlags, characterMask());
            request({42});
            return done();
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({30, 4, 3, 18, 2, 15});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

int32_t cGameEngine::loadSequenceStep() {
    enter("cGame.loadSequenceStep");
    switch (s_loadStep) {
        case 0:
            return done();
        case 1:
            return readMinigameTables(ScreenType::SEQUENCE, 12, [] {}) ? done() : LOAD_STEP_FAILED;
        case 2:
            unloadAllSprites();
            request({SPRITE_UI, 40});
            // Slot 122 is asked for in palettes 0 to 3 and slot 41 in the character's palette; the
            // plain calls around them ask for palette 0.
            request({122}, 0, kAllPalettes);
            request({41}, kCharacterFlags, characterMask());
            request({SPRITE_DIGITS, 42});
            return done();
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({30, 4, 3, 23, 24, 25, 26});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

int32_t cGameEngine::loadPipesStep() {
    enter("cGame.loadPipesStep");
    switch (s_loadStep) {
        case 0:
            return done();
        case 1:
            return readMinigameTables(ScreenType::PIPES, 14,
                                      [] {
                                          readTable(31, s_pipeLayouts, "s_pipeLayouts");
                                          readTable(28, s_skyColorTable, "s_skyColorTable");
                                      })
                       ? done()
                       : LOAD_STEP_FAILED;
        case 2:
            unloadAllSprites();
            request({SPRITE_UI, 44, SPRITE_DIGITS, 42});
            // The batch is already run here, so step 3 passes as long as s_spriteLoading is still
            // -1.
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({30, 4, 3, 28, 29, 35, 36});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

int32_t cGameEngine::loadGoldPanningStep() {
    enter("cGame.loadGoldPanningStep");
    switch (s_loadStep) {
        case 0:
            // The objects are cleared here, two steps before loadLocation brings in the panning
            // scene.
            clearObjects();
            return done();
        case 1:
            return readMinigameTables(ScreenType::PANNING, 15,
                                      [] {
                                          readTable(37, s_panningTable, "s_panningTable");
                                          readTable(28, s_skyColorTable, "s_skyColorTable");
                                      })
                       ? done()
                       : LOAD_STEP_FAILED;
        case 2:
            unloadAllSprites();
            loadLocation(kPanningLocation);
            request({SPRITE_UI, 113});
            request({41}, kCharacterFlags, characterMask());
            request({SPRITE_DIGITS, 42});
            return done();
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({4, 3, 2, 30});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

int32_t cGameEngine::loadPuzzleStep() {
    enter("cGame.loadPuzzleStep");
    switch (s_loadStep) {
        case 0:
            // This screen unloads before its tables are read, so step 2 has nothing to do but post
            // requests.
            unloadAllSprites();
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 1:
            return readMinigameTables(ScreenType::PUZZLE, 13, [] {}) ? done() : LOAD_STEP_FAILED;
        case 2:
            request({SPRITE_UI, SPRITE_COMMON, 43, SPRITE_DIGITS, 42});
            return done();
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({30, 22, 4, 3});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

int32_t cGameEngine::loadTileMapStep() {
    enter("cGame.loadTileMapStep");
    switch (s_loadStep) {
        case 0:
            clearObjects();
            return done();
        case 1:
            if (!readMinigameTables(ScreenType::TILE_MAP, 16, [] { readTable(28, s_skyColorTable, "s_skyColorTable"); }))
                return LOAD_STEP_FAILED;
            unloadAllSprites();
            // The tile bank at once: the location's tile layer is built from it.
            requestSprite(kSlotTiles, SPRITE_REQ_LOAD, kImmediateFlags, 1);
            // processSpriteSlot is called directly and not through processSprites, so the step
            // makes the sprite pack current itself and closes it afterwards. readMinigameTables
            // has closed the game data by then.
            if (!openPackOf(PACK_SPRITES)) return LOAD_STEP_FAILED;
            processSpriteSlot(kSlotTiles);
            closePack();
            loadLocation(kTileMapLocation);
            return done();
        case 2:
            request({SPRITE_UI, SPRITE_DIGITS, 42, 87});
            return done();
        case 3:
            return processSprites() ? done() : LOAD_STEP_FAILED;
        case 4:
            loadSounds({4, 3, 2, 30});
            return done();
        default:
            return LOAD_STEP_PENDING;
    }
}

// Pairs a step function with its number of steps, so a case added to or removed from a step
// function needs its count changed too. The six minigames share LOAD_STEPS_MINIGAME and hence the
// same numbering. The lambdas drop the location so that functions without a parameter fit the
// pointer type of loadGameStep.
cGameEngine::LoadTarget cGameEngine::loadTargetOf(int32_t screenType) {
    switch (screenType) {
        case ScreenType::ONLINE_PROMPT:
        case ScreenType::SOUND_PROMPT:
            return {[](int32_t) { return loadFrontEndStep(); }, LOAD_STEPS_FRONT_END};
        case ScreenType::MAIN_MENU:
        case ScreenType::MINIGAME_MENU:
            return {[](int32_t) { return loadMenuStep(); }, LOAD_STEPS_MENU};
        case ScreenType::GAME:
            return {&loadGameStep, LOAD_STEPS_GAME};
        case ScreenType::HUNTING:
            return {[](int32_t) { return loadHuntingStep(); }, LOAD_STEPS_MINIGAME};
        case ScreenType::SEQUENCE:
            return {[](int32_t) { return loadSequenceStep(); }, LOAD_STEPS_MINIGAME};
        case ScreenType::PIPES:
            return {[](int32_t) { return loadPipesStep(); }, LOAD_STEPS_MINIGAME};
        case ScreenType::PANNING:
            return {[](int32_t) { return loadGoldPanningStep(); }, LOAD_STEPS_MINIGAME};
        case ScreenType::PUZZLE:
            return {[](int32_t) { return loadPuzzleStep(); }, LOAD_STEPS_MINIGAME};
        case ScreenType::TILE_MAP:
            return {[](int32_t) { return loadTileMapStep(); }, LOAD_STEPS_MINIGAME};
        default:
            // Other screens get no function and 0 steps, so a caller has to test the pointer
            // before using it.
            return {nullptr, 0};
    }
}
