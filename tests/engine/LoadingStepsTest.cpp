// Loading steps: every target screen's steps on the demo archive, the game
// screen's choices (start choice, completed journey, first load only, the
// saved leg entries, location 17), and what a step answers when a pack or an
// entry is missing or an exception is pending.
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ASprite.h"
#include "platform/lcdui/Image.h"
#include "tests/engine/SoundSupport.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/SpriteArt.h"
#include "tools/databuild/StringPoolWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace fs = std::filesystem;
using namespace data_files;
using namespace sound_test;

namespace {

// What the hooks were asked to do, in order.
std::vector<std::string> g_calls;
constexpr int32_t kNoDataLocation = 9;  // the recorded loadLocation finds no data there

// Items are separated by one space with none at either end. An empty list gives an empty string,
// which is what the cases below write when no hook may be called.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
    return out;
}

// The flag has to be cleared along with setting the payload, since a default entry stands for an
// empty one in these tests.
databuild::PackEntry entryOf(std::vector<uint8_t> payload) {
    databuild::PackEntry e;
    e.empty = false;
    e.payload = std::move(payload);
    return e;
}
// A typed array from its source text ("list [ shorts [18] ]").
databuild::PackEntry arrayEntry(const std::string& source) {
    return entryOf(databuild::writeTypedArray(databuild::parseTypedArray(source, "test.arr")));
}
// A pack part whose entry n is e, the entries before it empty.
databuild::PackPart withEntry(int32_t n, databuild::PackEntry e) {
    // The part is just long enough for entry n: withEntry(12, e) makes 13 entries, of which 0 to
    // 11 stay at their defaults.
    databuild::PackPart part(size_t(n) + 1);
    part.back() = std::move(e);
    return part;
}

// Each test starts from a freshly built demo archive, with the game's hooks replaced by recorders.
// The hooks, the load state and the tables are globals, so a test that runs several independent
// cases calls TearDown and SetUp between them.
class LoadingStepsTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        databuild::DeviceRootBuilder(kProjectData, root).build();
        // The demo's pack names.
        const std::vector<uint8_t> json = databuild::readSourceFile(kProjectData / "strings" / "pool.json");
        // The pool is read from the same source as the archive, so the pack names set below match
        // the packs that were built. at() throws if the pool has no such entry, which stops the
        // test before a step can look for a pack under a wrong name.
        const std::vector<std::string> pool = databuild::readPoolSource(nlohmann::json::parse(json.begin(), json.end()));
        for (int32_t entry : {G::PACK_LOCATIONS, G::PACK_SPRITES, G::PACK_MODULE_MAPS, G::PACK_GAMEDATA,
                              G::RES_SOUND_TYPES, G::PACK_SOUNDS, G::PACK_MENU_IMAGE, G::PACK_TABLES})
            setPoolEntry(entry, pool.at(size_t(entry)).c_str());
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        G::initSpriteTable();
        startEngine();
        G::s_gameState = newIntArray(G::GameState::COUNT);
        // The palette check on slot 13 depends on this value: character 2 must give palette bit 1
        // << 2.
        G::s_gameState->data()[G::GameState::CHARACTER] = 2;
        // The list is global and would otherwise still hold the calls of an earlier test or case.
        g_calls.clear();
        G::s_clearObjectsHook = [] { g_calls.push_back("clearObjects"); };
        // The answer matters as well as the record: false for location 9 is what makes the game
        // screen's step 2 fail.
        G::s_loadLocationHook = [](int32_t l) {
            g_calls.push_back("loadLocation(" + std::to_string(l) + ")");
            return l != kNoDataLocation;
        };
        // Only the first value of the entry is recorded, so a test that needs to tell entries
        // apart must give them different first values.
        G::s_addSceneEntryHook = [](int32_t l, ShortArray* e) {
            g_calls.push_back("addSceneEntry(" + std::to_string(l) + "," + std::to_string(e->data()[0]) + ")");
        };
        G::s_createSoftKeyPlayersHook = [] { g_calls.push_back("softKeys"); };
    }
    void TearDown() override {
        // These are globals that outlive the fixture, so they are cleared before the base class
        // shuts down. The tables check is set by one test only, and left in place it would go on
        // refusing the pipes tables in later ones.
        G::s_clearObjectsHook = nullptr;
        G::s_loadLocationHook = nullptr;
        G::s_addSceneEntryHook = nullptr;
        G::s_createSoftKeyPlayersHook = nullptr;
        G::s_minigameTablesCheck = nullptr;
        SoundFixture::TearDown();
    }

    // Runs the target's steps from 0 as the loading screen does, stopping at
    // a step that does not finish; answers each step's status.
    static std::string runSteps(int32_t screenType, int32_t location = 5) {
        // The answer is the statuses written one after another without separators: five finished
        // steps give "11111", while "1-1" means step 0 finished with 1 and step 1 failed with -1.
        // The failing status is included before the loop stops, so the text also shows which step
        // failed.
        const G::LoadTarget target = G::loadTargetOf(screenType);
        G::s_loadSteps = target.steps;
        std::string statuses;
        for (G::s_loadStep = 0; G::s_loadStep < G::s_loadSteps; ++G::s_loadStep) {
            // Cleared before each step, so that a true value afterwards can only come from this
            // step. A step counts as finished only when it both answers LOAD_STEP_DONE and sets
            // the flag; the loop ends if either is lacking.
            G::s_loadDone = false;
            const int32_t status = target.step(location);
            statuses += std::to_string(status);
            if (status != G::LOAD_STEP_DONE || !G::s_loadDone) break;
        }
        return statuses;
    }
    // Runs one step of the target.
    static int32_t runStep(int32_t screenType, int32_t step, int32_t location = 5) {
        // The index is passed on unchecked, so a test can also ask for a step past the last one or
        // for -1. The target must have a step function, because it is called without a null test.
        G::s_loadStep = step;
        G::s_loadDone = false;
        return G::loadTargetOf(screenType).step(location);
    }

    static std::set<int32_t> loadedSlots() {
        // The loaded bit is tested by itself, so a slot that has only been requested is not
        // counted. The set orders the slots, which makes the comparison independent of the order
        // in which they were loaded.
        std::set<int32_t> out;
        for (int32_t s = 0; s < G::SPRITE_SLOT_COUNT; ++s) {
            if (G::s_spriteState->data()[s] & G::SPRITE_LOADED) out.insert(s);
        }
        return out;
    }

    // The game-data pack of a small archive: entries 0 to 39, those given
    // and the rest empty.
    void installGameData(const std::vector<std::pair<int32_t, std::string>>& arrays) {
        // The vector is indexed without a bounds check, so n has to stay within 0 to 39.
        // Installing replaces the demo archive, and pack 5 is then the only pack a step can open.
        databuild::PackPart part(40);
        for (const auto& [n, source] : arrays) part[size_t(n)] = arrayEntry(source);
        Resources resources;
        addPack(resources, "5", databuild::writePack({part}));
        installResources(resources);
    }
};

// ---- every target on the demo archive ------------------------------------------------------

TEST_F(LoadingStepsTest, EveryTargetReachesItsLastStepOnTheDemoArchive) {
    using Tables = std::vector<const void*> (*)();
    struct Case {
        const char* name;
        int32_t screenType;
        int32_t steps;
        std::set<int32_t> slots;
        std::vector<int32_t> sounds;
        const char* calls;
        // A function rather than a list, because the pointers must be read after the steps have
        // run. A list written into the case would hold the values from before loading.
        Tables tables;  // every one must be filled
    };
    // Slots and calls must match exactly, while sounds are only checked for being loaded, so an
    // extra sound would pass. Every case is run with location 5, yet gold panning and the tile map
    // must ask for their own scenes, 19 and 22.
    const Case cases[] = {
        {"front end", G::ScreenType::SOUND_PROMPT, 8, {19, 26, 123}, {0, 32, 17}, "softKeys",
         [] {
             return std::vector<const void*>{G::s_newBadgeImage, G::s_menuItems, G::s_nameList0, G::s_nameList1,
                                             G::s_nameList2, G::s_phaseLengths, G::s_cosTable, G::s_soundTypes};
         }},
        {"menu", G::ScreenType::MINIGAME_MENU, 8, {19, 26, 123}, {0, 32, 17}, "",
         [] { return std::vector<const void*>{G::s_newBadgeImage}; }},
        {"game", G::ScreenType::GAME, 6, {19, 25, 28, 39, 42, 53, 62, 114, 115, 116},
         {32, 37, 19, 17, 27, 34, 20}, "clearObjects loadLocation(5) softKeys",
         [] {
             return std::vector<const void*>{
                 G::s_scripts,         G::s_opcodeLengths,    G::s_eventConditions, G::s_weatherTables,
                 G::s_weatherColors,   G::s_speedBands,       G::s_stockRates,      G::s_reserveRates,
                 G::s_conditionRates,  G::s_actorKinds,       G::s_pathSteps,       G::s_pathConditions,
                 G::s_objectiveDefs,   G::s_skyColorTable,    G::s_itemTable,       G::s_catalogueSurcharge,
                 G::s_catalogueGroups, G::s_mapMarkerTable,   G::s_mapPanelItems,   G::s_chanceTable,
                 G::s_legs,            G::s_locationTexts,    G::s_legEventFilter,  G::s_legEntries,
                 G::s_conversation,    G::s_choices};
         }},
        {"hunting", G::ScreenType::HUNTING, 5, {11, 12, 13, 14, 19, 42}, {30, 4, 3, 18, 2, 15}, "",
         [] { return std::vector<const void*>{G::s_minigameParams, G::s_skyColorTable}; }},
        {"sequence", G::ScreenType::SEQUENCE, 5, {14, 19, 40, 41, 42, 122}, {30, 4, 3, 23, 24, 25, 26}, "",
         [] { return std::vector<const void*>{G::s_minigameParams}; }},
        {"pipes", G::ScreenType::PIPES, 5, {14, 19, 42, 44}, {30, 4, 3, 28, 29, 35, 36}, "",
         [] { return std::vector<const void*>{G::s_minigameParams, G::s_pipeLayouts, G::s_skyColorTable}; }},
        {"gold panning", G::ScreenType::PANNING, 5, {14, 19, 41, 42, 113}, {4, 3, 2, 30},
         "clearObjects loadLocation(19)",
         [] { return std::vector<const void*>{G::s_minigameParams, G::s_panningTable, G::s_skyColorTable}; }},
        {"puzzle", G::ScreenType::PUZZLE, 5, {14, 19, 42, 43, 53}, {30, 22, 4, 3}, "",
         [] { return std::vector<const void*>{G::s_minigameParams}; }},
        {"tile map", G::ScreenType::TILE_MAP, 5, {14, 19, 42, 87, 120}, {4, 3, 2, 30},
         "clearObjects loadLocation(22)",
         [] { return std::vector<const void*>{G::s_minigameParams, G::s_skyColorTable}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once per test, not per case. TearDown comes first
        // because a SetUp has already run, and the framework's own TearDown ends the last case.
        // Without the pair, slots loaded for one target would show up in the next one's set.
        TearDown();
        SetUp();
        // Comparing with a string of c.steps ones checks the number of steps as well as their
        // success: six for the game must give "111111".
        EXPECT_EQ(runSteps(c.screenType), std::string(size_t(c.steps), '1'));
        EXPECT_EQ(G::s_loadMissing, 0) << G::s_loadProblem;
        EXPECT_EQ(loadedSlots(), c.slots);
        for (int32_t sound : c.sounds) EXPECT_TRUE(P::isSoundLoaded(sound)) << "sound " << sound;
        EXPECT_EQ(joined(g_calls), c.calls);
        const std::vector<const void*> tables = c.tables();
        for (size_t i = 0; i < tables.size(); ++i) EXPECT_NE(tables[i], nullptr) << "table " << i;
    }
}

// The three targets are loaded one after another without a reset, so each check follows the load
// that fills its table. The loads are asserted, because a failed one could leave null pointers
// that the next lines would follow.
TEST_F(LoadingStepsTest, DemoTablesHaveTheShapesTheStepsPromise) {
    ASSERT_EQ(runSteps(G::ScreenType::ONLINE_PROMPT), "11111111");
    EXPECT_EQ(G::s_newBadgeImage->getWidth(), 48);
    EXPECT_EQ(G::s_newBadgeImage->getHeight(), 24);
    ASSERT_EQ(runSteps(G::ScreenType::GAME), "111111");
    EXPECT_EQ(G::s_scripts->m_length, G::SCRIPT_COUNT);
    EXPECT_EQ(G::s_conversation->m_length, 5);
    // This must stop the test on failure, since element 9 is read next and exists only if there
    // are ten.
    ASSERT_EQ(G::s_choices->m_length, 10);
    EXPECT_EQ(static_cast<IntArray*>(G::s_choices->data()[9])->m_length, 8);
    // The character's palette is asked for on the minigame's character bank.
    ASSERT_EQ(runSteps(G::ScreenType::HUNTING), "11111");
    // The low four bits are compared as a whole: character 2 gives 1 << 2 = 4, so the bits of
    // palettes 0, 1 and 3 must be clear. Slot 13 is one of those the hunting screen loads.
    EXPECT_EQ(G::s_spritePalettes->data()[13] & 0x0F, 1 << 2);
}

// A minigame's step 1 asks the game whether the tables it read can be
// played, for the screen type it loads; a problem fails the step with it.
TEST_F(LoadingStepsTest, AMinigameStepFailsWithTablesTheGameRefuses) {
    // Static, so that the lambda can write to it without a capture. It keeps its value between the
    // two runs, which is why each run is followed by its own check.
    static int32_t asked = 0;
    // Null means the tables can be played; any other answer is the text that must end up in
    // s_loadProblem.
    G::s_minigameTablesCheck = [](int32_t type) -> const char* {
        asked = type;
        return type == G::ScreenType::PIPES ? "the pipe layouts are short" : nullptr;
    };
    EXPECT_EQ(runSteps(G::ScreenType::SEQUENCE), "11111");
    EXPECT_EQ(asked, G::ScreenType::SEQUENCE);
    // Step 0 finishes and step 1 fails, so steps 2 to 4 of the pipes screen are not run.
    EXPECT_EQ(runSteps(G::ScreenType::PIPES), "1-1");
    EXPECT_EQ(asked, G::ScreenType::PIPES);
    EXPECT_STREQ(G::s_loadProblem, "the pipe layouts are short");
    EXPECT_FALSE(G::s_loadDone);
}

// ---- the game screen ----------------------------------------------------------------------------

TEST_F(LoadingStepsTest, GameTablesFollowTheStartChoiceAndTheCompletedJourney) {
    // Each number tells where it was read from. In entries 1, 2, 3 and 24 the first digit stands
    // for the table and the second for the row, so byte[12] is row 2 of the stock rates and
    // byte[41] is row 1 of the speed bands. Entries 18 and 19 hold their own numbers, which shows
    // which of the two supplied the leg entries.
    installGameData({
        {1, "list [ list [ bytes [10] ] list [ bytes [11] ] list [ bytes [12] ] ]"},
        {2, "list [ bytes [20] bytes [21] bytes [22] ]"},
        {3, "list [ bytes [30] bytes [31] bytes [32] ]"},
        {24, "list [ list [ bytes [40] ] list [ bytes [41] ] list [ bytes [42] ] ]"},
        {18, "list [ list [ shorts [18] ] ]"},
        {19, "list [ list [ shorts [19] ] ]"},
    });
    struct Case {
        const char* name;
        int32_t options;
        int32_t startChoice;
        const char* rows;  // stock, reserve, condition, speed
        const char* legEntries;
    };
    // The sound bit is set in the first case too, which still reads entry 18, so only the
    // completed bit can account for the change to entry 19. Choice 3 lies past rows 0 to 2. There
    // is no reset between cases, so its four nulls also show that the step drops the rows left by
    // the case before instead of keeping them.
    const Case cases[] = {
        {"first choice", G::OptionBit::SOUND, 0, "[byte[10]] byte[20] byte[30] [byte[40]]", "[[short[18]]]"},
        {"start choice 2", 0, 2, "[byte[12]] byte[22] byte[32] [byte[42]]", "[[short[18]]]"},
        {"completed journey", G::OptionBit::COMPLETED | G::OptionBit::SOUND, 1,
         "[byte[11]] byte[21] byte[31] [byte[41]]", "[[short[19]]]"},
        {"start choice beyond the rows", 0, 3, "null null null null", "[[short[18]]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::s_options = c.options;
        G::s_gameState->data()[G::GameState::START_CHOICE] = c.startChoice;
        // The entries left empty are recorded, and the step still finishes.
        EXPECT_EQ(runStep(G::ScreenType::GAME, 1), G::LOAD_STEP_DONE);
        EXPECT_TRUE(G::s_loadDone);
        EXPECT_GT(G::s_loadMissing, 0);
        EXPECT_EQ(describe(G::s_stockRates) + " " + describe(G::s_reserveRates) + " " +
                      describe(G::s_conditionRates) + " " + describe(G::s_speedBands),
                  c.rows);
        EXPECT_EQ(describe(G::s_legEntries), c.legEntries);
    }
}

// A location without data stops the game screen's loading at the step that
// loads it, naming the scene.
TEST_F(LoadingStepsTest, ALocationWithoutDataFailsTheGameScreensLoading) {
    // Steps 0 and 1 finish and step 2 fails. The soft keys, which a complete load of this screen
    // asks for after the location, must therefore be absent from the calls.
    EXPECT_EQ(runSteps(G::ScreenType::GAME, kNoDataLocation), "11-1");
    EXPECT_EQ(std::string(G::s_loadProblem), "location scene 9 has no data");
    EXPECT_EQ(joined(g_calls), "clearObjects loadLocation(9)");
}

// The two archives differ only in their values, 1 in the first and 2 in the second, so a table's
// content tells which read it came from. The three route tables must keep the 1, while the item
// table is read again and shows the 2.
TEST_F(LoadingStepsTest, GameScreenLoadedTwiceReadsTheRouteTablesOnce) {
    installGameData({{17, "list [ shorts [1] ]"}, {34, "list [ shorts [1] ]"}, {20, "list [ shorts [1] ]"},
                     {29, "list [ ints [1] ]"}});
    ASSERT_EQ(runStep(G::ScreenType::GAME, 1), G::LOAD_STEP_DONE);
    installGameData({{17, "list [ shorts [2] ]"}, {34, "list [ shorts [2] ]"}, {20, "list [ shorts [2] ]"},
                     {29, "list [ ints [2] ]"}});
    ASSERT_EQ(runStep(G::ScreenType::GAME, 1), G::LOAD_STEP_DONE);
    EXPECT_EQ(describe(G::s_legs), "[short[1]]");
    EXPECT_EQ(describe(G::s_locationTexts), "[short[1]]");
    EXPECT_EQ(describe(G::s_legEventFilter), "[short[1]]");
    EXPECT_EQ(describe(G::s_itemTable), "[int[2]]");
}

TEST_F(LoadingStepsTest, SavedLegEntriesInUseGoBackIntoTheirLocations) {
    // For every location there are 5 slots, each an array of 7 shorts.
    const int32_t lengths[] = {G::LOCATION_COUNT, 5, 7};
    G::s_addedLegEntries = static_cast<ObjectArray*>(newMultiArray("[[[S", 3, lengths));
    for (int32_t l = 0; l < G::LOCATION_COUNT; ++l) {
        for (int32_t e = 0; e < 5; ++e) {
            auto* slots = static_cast<ObjectArray*>(G::s_addedLegEntries->data()[l]);
            // A first value of -1 marks a slot as unused. New arrays are filled with zeros and 0
            // is a valid first value, so without this loop every slot would count as in use and be
            // handed to the hook.
            static_cast<ShortArray*>(slots->data()[e])->data()[0] = -1;
        }
    }
    auto entry = [](int32_t l, int32_t e) {
        return static_cast<ShortArray*>(static_cast<ObjectArray*>(G::s_addedLegEntries->data()[l])->data()[e]);
    };
    // The values cover the edges: 40 is an ordinary entry, 0 is the lowest value still in use and
    // sits in the last slot of its location, and location 43 has its first slot filled. The calls
    // are expected in order of location.
    entry(3, 1)->data()[0] = 40;
    entry(7, 4)->data()[0] = 0;
    entry(43, 0)->data()[0] = 2;
    ASSERT_EQ(runStep(G::ScreenType::GAME, 1), G::LOAD_STEP_DONE);
    EXPECT_EQ(joined(g_calls), "addSceneEntry(3,40) addSceneEntry(7,0) addSceneEntry(43,2)");
}

// Step 3 only places requests, so the test looks at the request bits and not at loaded slots. Slot
// 115 is requested for all three locations, which shows that the step did its work in the cases
// where slot 123 must stay out.
TEST_F(LoadingStepsTest, Location17AlsoRequestsSlot123) {
    for (const auto& [location, requested] : {std::pair{17, true}, std::pair{5, false}, std::pair{21, false}}) {
        SCOPED_TRACE(location);
        // Requests remain in the sprite state, so without a reset the one made for location 17
        // would still be there when location 5 is checked.
        TearDown();
        SetUp();
        ASSERT_EQ(runStep(G::ScreenType::GAME, 3, location), G::LOAD_STEP_DONE);
        // The request is a value within the masked bits, so it is compared with SPRITE_REQ_LOAD as
        // a whole instead of being tested for nonzero.
        EXPECT_EQ((G::s_spriteState->data()[123] & G::SPRITE_REQ_MASK) == G::SPRITE_REQ_LOAD, requested);
        EXPECT_EQ(G::s_spriteState->data()[115] & G::SPRITE_REQ_MASK, G::SPRITE_REQ_LOAD);
    }
}

// ---- what is missing, and steps that cannot finish ----------------------------------------------

TEST_F(LoadingStepsTest, MissingPacksFailTheStepAndMissingEntriesAreRecorded) {
    // The picture is rendered here so that one case has a badge that does decode; its five missing
    // entries are then all tables.
    const std::vector<uint8_t> badge = databuild::SvgPicture(
        std::string("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'><rect width='4' height='2' "
                    "fill='#c03020'/></svg>"),
        "badge.svg").renderPng();
    struct Case {
        const char* name;
        // Only the packs listed here exist while the case runs; the demo archive is no longer
        // there to fall back on.
        std::vector<std::pair<std::string, databuild::PackPart>> packs;
        int32_t screenType;
        int32_t step;
        int32_t status;
        int32_t missing;
        const char* problem;
    };
    // A pack that cannot be opened fails the step and adds nothing to the count. An entry that is
    // empty, unreadable or of the wrong kind adds one, and the step still finishes. A single
    // problem text is kept however many entries are missing: the puzzle's four sounds count as 4,
    // but only sound 3 is named.
    const Case cases[] = {
        {"no game-data pack", {}, G::ScreenType::GAME, 1, G::LOAD_STEP_FAILED, 0,
         "pack /5 (string-pool entry 183) cannot be opened"},
        {"no game-data pack for a minigame", {}, G::ScreenType::PUZZLE, 1, G::LOAD_STEP_FAILED, 0,
         "pack /5 (string-pool entry 183) cannot be opened"},
        {"no badge pack", {}, G::ScreenType::MAIN_MENU, 7, G::LOAD_STEP_FAILED, 0,
         "pack /30 (string-pool entry 198) cannot be opened"},
        {"the badge is no PNG", {{"30", {entryOf({'n', 'o'})}}}, G::ScreenType::MAIN_MENU, 7, G::LOAD_STEP_DONE, 1,
         "badge image: entry 0 of pack /30 is not a PNG image"},
        {"an empty badge entry", {{"30", {databuild::PackEntry{}}}}, G::ScreenType::MAIN_MENU, 7,
         G::LOAD_STEP_DONE, 1, "badge image: entry 0 of pack /30 is not a PNG image"},
        {"a table of another kind", {{"5", withEntry(12, arrayEntry("ints [1]"))}}, G::ScreenType::SEQUENCE, 1,
         G::LOAD_STEP_DONE, 1, "s_minigameParams: entry 12 of pack /5 is not the kind of table expected"},
        {"front end without the math tables and game data entries",
         {{"30", {entryOf(badge)}}, {"5", {arrayEntry("list [ shorts [1] ]")}}}, G::ScreenType::ONLINE_PROMPT, 7,
         G::LOAD_STEP_DONE, 5, "s_phaseLengths: entry 4 of pack /5 cannot be read"},
        {"sounds missing from the sound pack", {{"6", databuild::PackPart(2)}}, G::ScreenType::PUZZLE, 4,
         G::LOAD_STEP_DONE, 4, "sound 3 cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // This has to follow SetUp, which installs the full demo archive and needs it to start the
        // engine.
        Resources resources;
        for (const auto& [name, part] : c.packs) addPack(resources, name, databuild::writePack({part}));
        installResources(resources);
        // Tables a failed read must leave as they were; a badge that is no
        // PNG leaves none.
        ObjectArray* const before = newObjectArray(1);
        // One array serves both tables because only its identity is compared: a step that replaced
        // or cleared either table would leave a different pointer.
        G::s_minigameParams = before;
        G::s_itemTable = before;
        G::s_newBadgeImage = javax_microedition_lcdui_Image::createImage(2, 2);
        // runStep does not reset the count or the text, so both are cleared here to make the
        // results those of this one step.
        G::s_loadMissing = 0;
        G::s_loadProblem[0] = '\0';
        const std::string log = logOf([&] { EXPECT_EQ(runStep(c.screenType, c.step), c.status); });
        EXPECT_EQ(G::s_loadDone, c.status == G::LOAD_STEP_DONE);
        EXPECT_EQ(G::s_loadMissing, c.missing) << G::s_loadProblem;
        if (*c.problem != '\0') {
            EXPECT_EQ(std::string(G::s_loadProblem), c.problem);
            EXPECT_NE(log.find(c.problem), std::string::npos) << log;
        }
        // A failed step must not have touched the tables. The badge differs: once its pack opens,
        // an entry that is no PNG must clear the image set above, so the old picture does not stay
        // on show.
        if (c.status == G::LOAD_STEP_FAILED) {
            EXPECT_EQ(G::s_minigameParams, before);
            EXPECT_EQ(G::s_itemTable, before);
        } else if (c.screenType == G::ScreenType::MAIN_MENU) {
            EXPECT_EQ(G::s_newBadgeImage, nullptr);
        }
        // Problems are reported through the status, the count and the text; an exception left
        // pending would make a later step fail for no reason of its own.
        EXPECT_EQ(getPendingException(), nullptr);
    }
}

TEST_F(LoadingStepsTest, FrontEndWithAThrowablePendingFailsInsteadOfWaiting) {
    // Shows that step 7 finishes on this archive, so the failures below can only come from the
    // pending throwable.
    ASSERT_EQ(runStep(G::ScreenType::ONLINE_PROMPT, 7), G::LOAD_STEP_DONE);
    // An Exception is carried by the status; an Error stays for the loading screen.
    for (const auto& [classId, staysPending] : {std::pair{ClassId::java_lang_Error, true},
                                                std::pair{ClassId::java_lang_IllegalStateException, false}}) {
        const std::string name = findClassById(classId)->m_name;
        SCOPED_TRACE(name);
        // A new array is put in place of the table, so that a changed pointer afterwards reveals
        // that the step read the game data.
        G::s_menuItems = newObjectArray(1);
        ObjectArray* const before = G::s_menuItems;
        // The throwable is pending before the step starts, so the step has to notice it on its own
        // and not through a read that fails.
        throwNew(classId);
        const std::string log =
            logOf([] { EXPECT_EQ(runStep(G::ScreenType::ONLINE_PROMPT, 7), G::LOAD_STEP_FAILED); });
        EXPECT_FALSE(G::s_loadDone);
        EXPECT_NE(log.find("cGame.loadFrontEndStep: step 7: " + name + " pending; game data not read"),
                  std::string::npos)
            << log;
        EXPECT_EQ(G::s_menuItems, before);
        EXPECT_EQ(getPendingException() != nullptr, staysPending);
        // Once it is handled the step runs again and finishes.
        clearPendingException();
        // The same step is simply run again, with no other state to repair. The changed pointer
        // confirms that this time the menu items were read.
        EXPECT_EQ(runStep(G::ScreenType::ONLINE_PROMPT, 7), G::LOAD_STEP_DONE);
        EXPECT_NE(G::s_menuItems, before);
    }
}

// With a target of 5 steps the indexes tried are 5, 12 and -1. Nothing is loaded beforehand, so
// the null tables, the empty log and the empty slot set show that no part of a step ran.
TEST_F(LoadingStepsTest, AStepBeyondTheLastDoesNothing) {
    for (int32_t type : {3, 4, 6, 11, 24, 25, 30, 31, 32, 33, 34}) {
        const G::LoadTarget target = G::loadTargetOf(type);
        // Must stop the test on failure, because runStep would call through the null pointer.
        ASSERT_NE(target.step, nullptr) << type;
        for (int32_t step : {target.steps, target.steps + 7, -1}) {
            SCOPED_TRACE(std::to_string(type) + " step " + std::to_string(step));
            const std::string log = logOf([&] { EXPECT_EQ(runStep(type, step), G::LOAD_STEP_PENDING); });
            EXPECT_FALSE(G::s_loadDone);
            EXPECT_EQ(log, "");
            EXPECT_EQ(G::s_menuItems, nullptr);
            EXPECT_EQ(G::s_minigameParams, nullptr);
        }
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(loadedSlots(), std::set<int32_t>{});
    // Screen types without loading steps answer a null step function, so a caller has to test for
    // it before running any.
    for (int32_t type : {0, 2, 5, 12, 26, 35}) EXPECT_EQ(G::loadTargetOf(type).step, nullptr) << type;
}

// An unset hook is not the same as one that reports failure: with no loadLocation hook the tile
// map's steps all finish, whereas a hook that answers false makes the game screen's loading fail.
// The log is the only sign that the location was not loaded.
TEST_F(LoadingStepsTest, UnsetGameOperationsAreLoggedAndSkipped) {
    G::s_clearObjectsHook = nullptr;
    G::s_loadLocationHook = nullptr;
    G::s_createSoftKeyPlayersHook = nullptr;
    const std::string log = logOf([] { EXPECT_EQ(runSteps(G::ScreenType::TILE_MAP), "11111"); });
    EXPECT_NE(log.find("cGame.clearObjects: not set by the game"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.loadLocation: not set by the game; location 22 not loaded"), std::string::npos);
    // The soft keys are asked for in step 0 of the front end, so that one step is enough to reach
    // the third hook, which the tile map does not use.
    const std::string front = logOf([] { EXPECT_EQ(runStep(G::ScreenType::ONLINE_PROMPT, 0), G::LOAD_STEP_DONE); });
    EXPECT_NE(front.find("cGame.createSoftKeyPlayers: not set by the game"), std::string::npos) << front;
}

}  // namespace
