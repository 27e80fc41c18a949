// The main game screen: its set-up per scene, the saves it makes, its
// sub-states (travel, halted, the cinematic skip) with their keys, panels
// and zones, and what stands still under the pause menu.
#include <vector>

#include "game/journey/Cinematics.h"
#include "tests/game/journey/GameScreenFixture.h"
#include "tools/databuild/CinematicSource.h"

namespace {

// Drives the screen through messages, keys and taps, and looks at the state it leaves behind. The
// helpers below go through the stored record, so a test can tell what was saved from what is
// merely in memory.
class GameScreenTest : public GameScreenFixture {
protected:
    // Options stored with the record before the screen opens.
    static void storeOptions(int32_t options) {
        // The record is read first because saving the sections fills in the same buffer that is
        // then written out. A failed write ends this helper but not the test that called it.
        cGame::readSave();
        cGame::s_options = options;
        cGame::saveAllSections();
        ASSERT_TRUE(cGame::writeSave());
    }
    // The options and one game-state word as stored.
    static int32_t storedOptions() {
        // Loading the section overwrites the options in memory with the stored ones, so a test
        // that still needs the live value must take it before calling this.
        cGame::readSave();
        cGame::saveLoadSection(cGame::SaveSection::OPTIONS, cGame::SaveSection::LOAD);
        return cGame::s_options;
    }
    // Reads the word straight from the freshly read buffer, at 4 bytes per word, without loading
    // the section; the live game state keeps its values and can be compared with the stored ones.
    static int32_t storedWord(int32_t w) {
        cGame::readSave();
        return cGame::getInt(cGame::s_saveBuffer, cGame::SaveSection::GAME_STATE + 4 * w);
    }
    // Cinematic 0: a camera key now and one 13 s later.
    static void startLongCinematic() {
        // Key 200 at 66 ms a frame is 13.2 s away. The skip test runs its loops for at most about
        // 20 frames each, some 1.3 s, so the cinematic can't reach its end by itself and only the
        // skip can have ended it.
        const std::string source = "cinematic 0\ntrack 0\nkey 0\n    camera-to 0 0\nkey 200\n    camera-to 0 0\n";
        Cinematics::loadCinematics(font_test::byteArrayOf(databuild::writeCinematics(source, "test.txt")));
        Cinematics::startCinematic(0);
        ASSERT_NE(cGame::s_cinematic, -1);
    }
};

TEST_F(GameScreenTest, CreatesTheMenusAndStartsTheScriptsOfEachScene) {
    struct Case {
        int32_t scene;
        bool paceMenu;
        int32_t barMask;  // -1 no bar menu
        bool campScript;
    };
    // A bit of the mask stands for an item of the bar. 0xFF9F has bits 5 and 6 cleared, which
    // takes away the last two of the seven items in a location.
    const Case cases[] = {
        {0, true, 0xFFFF, false},   // the travel view
        {5, false, 0xFF9F, false},  // a location: the journal pages only
        {12, false, -1, false},
        {17, false, -1, true},      // the camp: night ends, its script starts
        {21, false, -1, false},
        {15, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Set before opening, so that the camp's change to 0 can be seen.
        word(GS::NIGHT) = 1;
        openGame(c.scene);
        EXPECT_EQ(gameSub(), GSc::TRAVEL);
        EXPECT_EQ(word(GS::MAIN_MODE), GSc::MODE_PLAY);
        // An assertion rather than an expectation, since the lines below read through the pointer;
        // the bar menu is treated the same way.
        ASSERT_EQ(paceMenu() != nullptr, c.paceMenu);
        if (c.paceMenu) {
            EXPECT_EQ(paceMenu()[W::list], GSc::PACE_LIST);
            EXPECT_EQ(paceMenu()[W::style], cGame::MenuStyle::HORIZONTAL | cGame::MenuStyle::NO_WRAP);
        }
        ASSERT_EQ(barMenu() != nullptr, c.barMask != -1);
        if (barMenu() != nullptr) {
            EXPECT_EQ(barMenu()[W::list], GSc::BAR_LIST);
            EXPECT_EQ(barMenu()[W::style], cGame::MenuStyle::HORIZONTAL);
            EXPECT_EQ(barMenu()[W::itemMask], c.barMask);
        }
        EXPECT_EQ(running(GSc::ENTER_CAMP_SCRIPT), c.campScript);
        if (c.campScript) {
            EXPECT_EQ(word(GS::NIGHT), 0);
        }
        // Panels that only scripts and other screens move keep their start.
        EXPECT_EQ(panelOffset(7), -100);
        EXPECT_EQ(panelOffset(8), 100);
        EXPECT_EQ(panelOffset(3), 170);
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, TheScriptThatEntersTheCampGoesOnAfterTheCampScriptStarts) {
    // The mark sits between two waits, so it counts one passage past the first wait, and the
    // second wait then holds the script back from going further.
    put(40, code({op(script_format::WAIT_FLAG, {ScriptFlag::GAME_LOADED}), mark(0),
                  op(script_format::WAIT_FLAG, {ScriptFlag::SCREEN_CLOSED})}));
    SM::startScript(40, 0);
    raise(ScriptFlag::GAME_LOADED);  // the loading screen hands over
    openGame(GSc::SCENE_CAMP);
    EXPECT_TRUE(running(GSc::ENTER_CAMP_SCRIPT));
    // Opening the camp starts its own script, yet the waiting one must still get its turn with the
    // flag raised earlier; otherwise the count would be 0.
    EXPECT_EQ(marks(), 1);
}

TEST_F(GameScreenTest, TravelViewLaysOutTheSkyCurveAndTheStatusIcons) {
    // These amounts carry 8 fraction bits, so 150 units are stored as 150 << 8. The reserve of 100
    // against a cap of 200 makes exactly half.
    word(GS::STOCK) = word(GS::STOCK_SHOWN) = 150 << 8;  // full at cap level 0
    word(GS::RESERVE_CAP_LEVEL) = 1;   // cap 200
    word(GS::TRAVEL_RESERVE) = 100 << 8;
    cGame::snapshotStatus();
    openGame(0);
    // The points are stored as x, y pairs, so point 128 is found at 256 and 257. A difference of 1
    // is allowed there for rounding, while the first point must match exactly.
    const int16_t* curve = cGame::s_curvePoints->data();
    EXPECT_EQ(curve[0], 40);
    EXPECT_EQ(curve[1], 270);
    EXPECT_NEAR(curve[2 * 128], 240, 1);
    EXPECT_NEAR(curve[2 * 128 + 1], 105, 1);
    // The animations come in threes per icon, running from full downwards: the offset is 2 - q, so
    // a full stock gives 33 and a half reserve 16 * 3 + 1 = 49.
    EXPECT_EQ(hud(GSc::STOCK_ICON)->anim, 11 * 3 + 0);    // full: q 2
    EXPECT_EQ(hud(GSc::RESERVE_ICON)->anim, 16 * 3 + 1);  // half: q 1
    EXPECT_NE(GSc::s_centreButtonPlayer, nullptr);
    EXPECT_EQ(GSc::s_centreButtonPlayer->anim, GSc::CENTRE_BUTTON_ANIM);
    EXPECT_EQ(GSc::s_centreButtonPlayer2->anim, GSc::CENTRE_BUTTON_ANIM_2);
}

TEST_F(GameScreenTest, ANewJourneyIsSavedOnReachingTheTravelViewOnlyOnce) {
    // No options set, so the record doesn't count as holding a saved game yet.
    storeOptions(0);
    cGame::s_autosaveScript = 3;
    // A script that merely waits stands in for the real one, so starting it changes nothing the
    // test looks at.
    put(3, op(script_format::WAIT_FLAG, {ScriptFlag::GAME_LOADED}));
    word(GS::DAYS_ELAPSED) = 4;
    openGame(0);
    EXPECT_NE(storedOptions() & cGame::OptionBit::SAVED_GAME, 0);
    EXPECT_EQ(storedWord(GS::DAYS_ELAPSED), 4);
    EXPECT_EQ(cGame::s_autosaveScript, -1);

    // Changed in memory before the screen is created again; if that saved a second time, the
    // record would hold 9 instead of 4.
    word(GS::DAYS_ELAPSED) = 9;
    cGame::sendMessage(MessageCode::CREATE, kSlot, 0);
    EXPECT_EQ(storedWord(GS::DAYS_ELAPSED), 4);
}

// A minigame the scripts open later returns to the journey, not to the
// minigame menu; every entry opens from black.
TEST_F(GameScreenTest, CreateForgetsTheMinigameMenuAndOpensFromBlack) {
    for (int32_t scene : {0, 4, 21}) {
        SCOPED_TRACE(scene);
        openGame(scene);
        // Both values are set after the first opening, so it is the second CREATE that has to put
        // them right.
        cGame::s_minigameFromMenu = true;
        GSc::s_overlayFadeTime = 0;
        cGame::sendMessage(MessageCode::CREATE, kSlot, 0);
        EXPECT_FALSE(cGame::s_minigameFromMenu);
        EXPECT_EQ(GSc::s_overlayFadeTime, -1000);
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, TheEndOfTheJourneyMarksItCompletedAndNotSaved) {
    // The sound bit is there to show that unrelated options survive: the saved bit is exchanged
    // for the completed one and the rest is kept.
    storeOptions(cGame::OptionBit::SAVED_GAME | cGame::OptionBit::SOUND);
    openGame(GSc::SCENE_END);
    EXPECT_EQ(storedOptions(), cGame::OptionBit::COMPLETED | cGame::OptionBit::SOUND);
}

TEST_F(GameScreenTest, TheAutosaveScriptContinuesOnEntering) {
    for (int32_t scene : {0, 4}) {
        SCOPED_TRACE(scene);
        storeOptions(cGame::OptionBit::SAVED_GAME);
        cGame::s_autosaveScript = 74;
        openGame(scene);
        EXPECT_TRUE(running(74));
        // The script number is used up on entering, so creating the screen again doesn't find one
        // to continue.
        EXPECT_EQ(cGame::s_autosaveScript, -1);
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, ALocationEnteredBeyondItsLegClampsTheDistance) {
    cGame::s_legs = newObjectArray(3);
    // Leg 2 has a length of 40, the first number of its row, in whole units; the distance carries
    // 8 fraction bits.
    cGame::s_legs->data()[2] = shorts({40, 0, 0, 0, 0, 0});
    word(GS::CURRENT_LOCATION) = 2;
    openGame(5);
    struct Case {
        int32_t distance, expected;
    };
    // Whole units are compared. 55 exceeds 40 and becomes 40 << 8 = 10240, but 10495, which is 40
    // and 255/256, still counts as 40 and keeps its fraction.
    for (const Case c : {Case{55 << 8, 40 << 8}, Case{(40 << 8) + 255, (40 << 8) + 255}, Case{12 << 8, 12 << 8}}) {
        SCOPED_TRACE(c.distance);
        word(GS::LEG_DISTANCE) = c.distance;
        cGame::snapshotStatus();
        auto* row = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[3]);
        // A marker in the snapshot row: clamping must rewrite the row with the new distance and a
        // 0, while an unclamped distance must leave the 7 alone.
        row->data()[1] = 7;
        cGame::sendMessage(MessageCode::CREATE, kSlot, 0);
        EXPECT_EQ(word(GS::LEG_DISTANCE), c.expected);
        if (c.expected != c.distance) {
            EXPECT_EQ(row->data()[0], c.expected);
            EXPECT_EQ(row->data()[1], 0);
        } else {
            EXPECT_EQ(row->data()[1], 7);
        }
    }
}

TEST_F(GameScreenTest, TheRightSoftKeyHaltsAndResumesTheParty) {
    openGame(0);
    word(GS::PACE) = 2;
    // The first frame is needed before a key is sent: it sets the soft keys and lays out the touch
    // zones.
    runFrame();
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_softKeyRightIcon->anim, GSc::HALT_ICON);
    EXPECT_EQ(cGame::s_zoneCountA, 4);  // the pace buttons
    EXPECT_EQ(zoneIdsB(), std::vector<int32_t>{GSc::ZONE_CENTRE});

    runFrame({Key::SOFT_RIGHT});
    // Halting swaps two panels: the HUD menu on panel 6 heads for 0, in view, while the pace bar
    // on panel 1 heads for 170, out of view. Just the targets are checked here, as the slide takes
    // several frames.
    EXPECT_EQ(gameSub(), GSc::HALTED);
    EXPECT_EQ(word(GS::PACE), 0);
    EXPECT_EQ(word(GS::MAIN_MODE), GSc::MODE_HALTED);
    EXPECT_TRUE(flag(ScriptFlag::HALT));
    EXPECT_EQ(panelTarget(6), 0);
    EXPECT_EQ(panelTarget(1), 170);
    EXPECT_EQ(cGame::s_softKeyRightIcon->anim, GSc::RESUME_ICON);
    // The touch zones are laid out by the paint that follows a change, so they are read one frame
    // after the key.
    runFrame();
    EXPECT_EQ(zoneIdsB(), (std::vector<int32_t>{GSc::ZONE_LEFT, GSc::ZONE_RIGHT, GSc::ZONE_CENTRE}));

    runFrame({Key::SOFT_RIGHT});
    EXPECT_EQ(gameSub(), GSc::TRAVEL);
    EXPECT_EQ(word(GS::MAIN_MODE), GSc::MODE_PLAY);
    EXPECT_EQ(panelTarget(1), 0);
    EXPECT_EQ(panelTarget(6), 170);
    runFrame();
    EXPECT_EQ(cGame::s_zoneCountA, 4);
    EXPECT_EQ(cGame::s_softKeyRightIcon->anim, GSc::HALT_ICON);
}

TEST_F(GameScreenTest, PauseAndHaltWaitWhileScriptsHoldTheGame) {
    struct Case {
        int32_t mainMode;
        bool script;
        bool acts;
    };
    // A running script blocks both keys in mode 1, but not in the bar mode, where the same script
    // leaves them working.
    const Case cases[] = {{1, false, true}, {1, true, false}, {GSc::MODE_BAR, true, true}};
    for (const Case& c : cases) {
        for (int32_t key : {Key::SOFT_LEFT, Key::SOFT_RIGHT}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mainMode << " script " << c.script << " key " << key);
            // Stands in for the pause menu, so that the push has a screen to open.
            registerRecorder(cGame::ScreenType::PAUSE_MENU);
            openGame(0);
            runFrame();  // the soft keys show pause and halt
            if (c.script) SM::startScript(74, 0);
            word(GS::MAIN_MODE) = c.mainMode;
            runFrame({key});
            // Opening the pause menu goes through the message queue, so one more frame is run
            // before the top screen is looked at.
            runFrame();
            const bool paused = cGame::screenWord(cGame::s_topScreen, Screen::type) == cGame::ScreenType::PAUSE_MENU;
            // The two checks together also make sure that a key has no more than its own effect:
            // pausing doesn't halt, and halting doesn't pause.
            EXPECT_EQ(paused, c.acts && key == Key::SOFT_LEFT);
            EXPECT_EQ(gameSub() == GSc::HALTED, c.acts && key == Key::SOFT_RIGHT);
            TearDown();
            SetUp();
        }
    }
}

TEST_F(GameScreenTest, HaltingUnderTheBarModeTurnsTheBarToItsFifthItem) {
    openGame(0);
    runFrame();
    SM::startScript(74, 0);
    word(GS::MAIN_MODE) = GSc::MODE_BAR;
    runFrame({Key::SOFT_RIGHT});
    EXPECT_EQ(gameSub(), GSc::HALTED);
    EXPECT_EQ(word(GS::MAIN_MODE), GSc::MODE_BAR);
    EXPECT_EQ(barMenu()[W::selected], 5);
    // An icon has seven animations, one for each place counted from the selected item, and the
    // icons' sets follow one another from 10. With item 5 selected, icon 5 gives 0 + 35 + 10 = 45,
    // and icon 0, two places on, gives 2 + 0 + 10 = 12.
    for (int32_t k = 0; k < GSc::BAR_ITEMS; ++k)
        EXPECT_EQ(hud(GSc::FIRST_BAR_ICON + k)->anim, (k - 5 + 7) % 7 + 7 * k + 10) << k;
}

TEST_F(GameScreenTest, InputBecomesScriptEventFlags) {
    struct Case {
        int32_t key;
        int32_t flag;
    };
    for (const Case c : {Case{Key::FIRE, ScriptFlag::ACTION}, Case{Key::LEFT, ScriptFlag::LEFT},
                         Case{Key::RIGHT, ScriptFlag::RIGHT}, Case{Key::NUM1, ScriptFlag::KEY_RELEASED}}) {
        SCOPED_TRACE(c.key);
        openGame(0);
        // Opening the screen may raise flags of its own; clearing them leaves those of the one
        // frame under test.
        Cinematics::s_scriptFlags = 0;
        runFrame({c.key});
        EXPECT_TRUE(flag(c.flag));
        // The general release flag comes with the specific ones, and the 1 key raises nothing but
        // this one among the cases.
        EXPECT_TRUE(flag(ScriptFlag::KEY_RELEASED));
        TearDown();
        SetUp();
    }
    // A tap acts only on the scene's action button, except in the talk scene.
    for (int32_t scene : {0, GSc::SCENE_TALK}) {
        SCOPED_TRACE(scene);
        openGame(scene);
        runFrame();
        Cinematics::s_scriptFlags = 0;
        // The scene's action zone covers x 276 to 363 and y 176 to 263, so a tap at (30, 100)
        // misses it and counts as an action in the talk scene alone.
        tapFrame(30, 100);
        EXPECT_EQ(flag(ScriptFlag::ACTION), scene == GSc::SCENE_TALK);
        TearDown();
        SetUp();
    }
}

// The pace menu takes every tap's release: the top corners' taps still
// reach the hidden sequences, and leave the pace as it is.
TEST_F(GameScreenTest, CornerTapsWhileTravellingEnterTheHiddenSequence) {
    openGame(0);
    word(GS::PACE) = 2;
    runFrame();
    cGame::s_fixedTravelSpeed = false;
    const int32_t middle = cGame::s_screenWidth / 2;
    // The order matters, as the sequence is matched tap by tap. At y 20 the taps are far above the
    // pace buttons, which start at 392, so the pace has to stay at 2.
    for (const int32_t x : {20, middle, 20, middle, middle}) tapFrame(x, 20);
    EXPECT_TRUE(cGame::s_fixedTravelSpeed);
    EXPECT_EQ(word(GS::PACE), 2);
}

TEST_F(GameScreenTest, TheTravelStepRunsOnlyWhileTravellingAndTheScriptsAlways) {
    openGame(0);
    // The script marks once, then yields and jumps back, so the count equals the number of frames
    // in which scripts ran.
    put(40, code({op(script_format::LABEL, {0}), mark(0), op(script_format::GOTO_YIELD, {0})}));
    SM::startScript(40, 0);
    word(GS::MAIN_MODE) = GSc::MODE_BAR;  // the halt key stays live
    word(GS::SCRIPT_TIMER) = 10000;       // the travel step counts it down
    runFrame();
    EXPECT_EQ(word(GS::SCRIPT_TIMER), 10000 - 66);
    EXPECT_EQ(marks(), 1);

    runFrame({Key::SOFT_RIGHT});
    ASSERT_EQ(gameSub(), GSc::HALTED);
    // Taken after the halting frame, which may have counted itself; the two frames after it must
    // leave the timer alone and add two marks.
    const int32_t timer = word(GS::SCRIPT_TIMER);
    const int32_t marked = marks();
    runFrame();
    runFrame();
    EXPECT_EQ(word(GS::SCRIPT_TIMER), timer);
    EXPECT_EQ(marks(), marked + 2);
}

TEST_F(GameScreenTest, ASkippedCinematicEndsAndTheSubStateComesBack) {
    for (const int32_t start : {GSc::TRAVEL, GSc::HALTED}) {
        SCOPED_TRACE(start);
        openGame(0);
        if (start == GSc::HALTED) runFrame({Key::SOFT_RIGHT});
        ASSERT_EQ(gameSub(), start);
        SM::startScript(74, 0);
        startLongCinematic();
        runFrame({Key::FIRE});
        // The fire key skips only when the letterbox flag is set, so the same key has to do
        // nothing here.
        EXPECT_EQ(gameSub(), start) << "no letterbox, no skip";

        Cinematics::s_cinematicFlags |= CinematicFlag::LETTERBOX;
        runFrame({Key::FIRE});
        EXPECT_EQ(gameSub(), GSc::SKIP_CLOSING);
        EXPECT_EQ(Cinematics::s_flashValue, 1);
        // The cinematic is still there while the view closes; it ends at the change to the opening
        // phase, when the picture is covered.
        EXPECT_NE(cGame::s_cinematic, -1);
        EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_NONE);

        // The limit of 20 frames keeps a phase that doesn't end from hanging the test; the check
        // after the loop then fails instead.
        int frames = 0;
        while (gameSub() == GSc::SKIP_CLOSING && frames++ < 20) runFrame();
        EXPECT_EQ(gameSub(), GSc::SKIP_OPENING);
        EXPECT_EQ(cGame::s_cinematic, -1);
        EXPECT_EQ(Cinematics::s_flashValue, 0);
        // The ended flag is held back until the view has opened again, so scripts waiting for it
        // don't go on too early.
        EXPECT_FALSE(flag(ScriptFlag::CINEMATIC_ENDED));

        frames = 0;
        while (gameSub() == GSc::SKIP_OPENING && frames++ < 20) runFrame();
        // The skip has to remember where it came from, which is why it is run from travelling as
        // well as from halted.
        EXPECT_EQ(gameSub(), start);
        EXPECT_TRUE(flag(ScriptFlag::CINEMATIC_ENDED));
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, UnderThePauseMenuNothingMoves) {
    struct Case {
        int32_t above;
        bool moves;
    };
    for (const Case c : {Case{cGame::ScreenType::PAUSE_MENU, false}, Case{cGame::ScreenType::MESSAGE_BOX, true}}) {
        SCOPED_TRACE(c.above);
        registerRecorder(c.above);
        openGame(0);
        cObject* e = animatedEntity();
        cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(c.above), 0);
        // Two frames let the pushed screen come up before the slide starts and the frame number is
        // noted, so no movement from before it is counted.
        runFrame();
        runFrame();
        Panels::slidePanel(5, 100, 400);
        const int32_t frame = e->player->frame;
        for (int i = 0; i < 3; ++i) runFrame();
        // Panel 5 rests at 0, so any other offset shows that the slide has run. A message box on
        // top leaves the game moving, which proves the setup would notice movement.
        EXPECT_EQ(panelOffset(5) != 0, c.moves);
        EXPECT_EQ(e->player->frame != frame, c.moves);
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, SoftKeysOnActivateFollowTheUpdateRule) {
    struct Case {
        int32_t scene;
        bool script;
        int32_t left, right;
    };
    const Case cases[] = {
        {0, false, cGame::SOFT_KEY_ICON, cGame::SOFT_KEY_ICON},
        {5, false, cGame::SOFT_KEY_ICON, cGame::SOFT_KEY_ICON},
        {15, false, cGame::SOFT_KEY_ICON, cGame::SOFT_KEY_NONE},
        {0, true, cGame::SOFT_KEY_NONE, cGame::SOFT_KEY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.script);
        word(GS::SCENE) = c.scene;
        // Opened step by step instead of through the helper, so a script can be started between
        // CREATE and ACTIVATE.
        cGame::postMessage(MessageCode::OPEN, cGame::allocScreen(cGame::ScreenType::GAME), 0);
        frame();  // CREATE
        if (c.script) SM::startScript(74, 0);
        // Values the rule doesn't give, so the keys found afterwards were set by the ACTIVATE
        // message.
        cGame::setSoftKeys(-1, -1);
        cGame::sendMessage(MessageCode::ACTIVATE, kSlot, 0);
        EXPECT_EQ(cGame::s_softKeyLeft, c.left);
        EXPECT_EQ(cGame::s_softKeyRight, c.right);
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenTest, DestroyFreesTheMenusTheSceneAndTheHudPieces) {
    for (int32_t scene : {0, GSc::SCENE_CAMP}) {
        SCOPED_TRACE(scene);
        openGame(scene);
        // Gives the scene an object to free; with none, the count of 0 below would prove nothing.
        animatedEntity();
        word(GS::STOCK) = 77 << 8;
        cGame::sendMessage(MessageCode::DESTROY, kSlot, 0);
        for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) EXPECT_EQ(cGame::menuRecord(s)[W::list], -1) << s;
        EXPECT_EQ(cGame::s_objectCount, 0);
        EXPECT_EQ(hud(0), nullptr);
        EXPECT_EQ(hud(17), nullptr);
        // The bar's frame outlives the screen, unlike the scene's own pieces, so not all of the
        // HUD list may be cleared here.
        EXPECT_NE(hud(GSc::BAR_FRAME), nullptr);
        // A word's row in the snapshot is its number less 2. Leaving the camp brings the shown
        // stock up to the current 77 units; leaving the travel view must not, so its snapshot
        // still differs.
        const auto* stock = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[GS::STOCK_SHOWN - 2]);
        EXPECT_EQ(stock->data()[0] == (77 << 8), scene == GSc::SCENE_CAMP);
        TearDown();
        SetUp();
    }
}

}  // namespace
