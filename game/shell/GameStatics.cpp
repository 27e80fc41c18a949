// The statics run of cGame and its class initialiser.
#include <initializer_list>
#include <string_view>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

cGameStatics cGame_statics;
// Every reference field of the run, so the collector roots it.
TV_STATIC_RUN(ClassId::cGame, cGame_statics,
              // life cycle
              &cGameStatics::s_canvas, &cGameStatics::s_midlet, &cGameStatics::s_hudPlayers,
              &cGameStatics::s_displayList, &cGameStatics::s_objects,
              // frame
              &cGameStatics::s_deviceGraphics, &cGameStatics::s_paintGraphics,
              // screen framework and message ring
              &cGameStatics::s_screens, &cGameStatics::s_msgRing,
              // key input
              &cGameStatics::s_keys, &cGameStatics::s_keysLive, &cGameStatics::s_keyMap,
              &cGameStatics::s_keyMapActions,
              // pointer input and touch zones
              &cGameStatics::s_touchZonesA, &cGameStatics::s_touchZonesB,
              // start values of the other owners
              &cGameStatics::s_menus, &cGameStatics::s_lastMenu, &cGameStatics::s_keyboardChars,
              &cGameStatics::s_daysPerMonth, &cGameStatics::s_legLink, &cGameStatics::s_curvePoints,
              &cGameStatics::s_saveBuffer, &cGameStatics::s_minigameBasePlayed,
              &cGameStatics::s_minigameBaseLevels, &cGameStatics::s_minigameExtraPlayed,
              &cGameStatics::s_minigameExtraLevels, &cGameStatics::s_resultsTable,
              &cGameStatics::s_resultsNames, &cGameStatics::s_scoreLabels, &cGameStatics::s_keySequence1,
              &cGameStatics::s_keySequence2, &cGameStatics::s_keySequence3, &cGameStatics::s_keySequence4,
              &cGameStatics::s_pipeCoinValue, &cGameStatics::s_sequenceStepTimes,
              &cGameStatics::s_puzzleRotations, &cGameStatics::s_pipeCellTimes,
              &cGameStatics::s_panPacePercent, &cGameStatics::s_tileMapTimeBonus,
              &cGameStatics::s_walkerStunTimes, &cGameStatics::s_onlineConnectText,
              &cGameStatics::s_onlineMenuItems, &cGameStatics::s_onlineChoiceItems,
              &cGameStatics::s_onlineListItems, &cGameStatics::s_nameEntryBuffer,
              &cGameStatics::s_multiTapChars
              // game state and the new journey
              , &cGameStatics::s_eventCooldowns, &cGameStatics::s_journal, &cGameStatics::s_visited,
              &cGameStatics::s_objectives, &cGameStatics::s_statusSnapshot
              // save buffer and record store
              , &cGameStatics::s_recordStore, &cGameStatics::s_saveProblemFile
              // menu widget and its drawing
              // screen text boxes and soft keys
              , &cGameStatics::s_softKeyLeftIcon, &cGameStatics::s_softKeyRightIcon
              // menu background and label box
              // figure choice
              // message box
              // message menu
              // touch keyboard
              // main menu
              // new-game screen
              // options screen
              // pause menu
              // loading screen
              , &cGameStatics::s_loadingPlayer
              // start-up questions
              // minigame menu
              // paged text viewer
              // hidden key sequences
);

namespace {

using Key = cGame::GameKey;

constexpr int32_t kScreenWidth = 640;  // the logical landscape screen
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kFramePeriod = 66;   // ms
constexpr int32_t kBlitTiles = 8;      // tiles of the rotated blit per side
constexpr int32_t kResultEntries = 5;
constexpr int32_t kResultWords = 2;
constexpr int32_t kMinigames = 10;

// String-pool entries.
constexpr int32_t kPoolTextEncoding = 18;
constexpr int32_t kPoolEmpty = 14;
constexpr int32_t kPoolFirstScoreLabel = 233;
constexpr int32_t kScoreLabels = 7;

// Tables the initialiser got no room for (left null or without elements).
int32_t g_missing = 0;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

template <class A>
A* checked(A* a) {
    if (!filled(a)) ++g_missing;
    return a;
}

IntArray* ints(std::initializer_list<int32_t> values) {
    IntArray* a = checked(newIntArray(int32_t(values.size())));
    if (!filled(a)) return a;
    int32_t i = 0;
    for (int32_t v : values) a->data()[i++] = v;
    return a;
}

ByteArray* bytes(std::initializer_list<int8_t> values) {
    ByteArray* a = checked(newByteArray(int32_t(values.size())));
    if (!filled(a)) return a;
    int32_t i = 0;
    for (int8_t v : values) a->data()[i++] = v;
    return a;
}

// Text ids first to first + n - 1.
IntArray* textRange(int32_t first, int32_t n) {
    IntArray* a = checked(newIntArray(n));
    if (!filled(a)) return a;
    for (int32_t i = 0; i < n; ++i) a->data()[i] = first + i;
    return a;
}

CharArray* chars(std::u16string_view text) {
    CharArray* a = checked(newCharArray(int32_t(text.size())));
    if (!filled(a)) return a;
    for (size_t i = 0; i < text.size(); ++i) a->data()[i] = text[i];
    return a;
}

// int[rows][words], each row its own array.
ObjectArray* intRows(int32_t rows, int32_t words) {
    ObjectArray* table = checked(newObjectArray(rows));
    if (!filled(table)) return table;
    for (int32_t r = 0; r < rows; ++r) table->data()[r] = checked(newIntArray(words));
    return table;
}

// The characters a digit key cycles through, digits 0 to 9.
constexpr std::u16string_view kMultiTap[] = {u"0",    u"_1",   u"ABC2", u"DEF3",  u"GHI4",
                                             u"JKL5", u"MNO6", u"PQRS7", u"TUV8", u"WXYZ9"};

}  // namespace

void cGame::clinit() {
    g_missing = 0;
    s_screenWidth = kScreenWidth;
    s_screenHeight = kScreenHeight;
    s_framePeriod = kFramePeriod;
    // The scale and the angle constants are compile-time constants of the engine.
    s_textEncoding = getStringConstant(kPoolTextEncoding);
    s_bufferWidth = s_screenWidth;
    s_bufferHeight = s_screenHeight;
    s_blitTileHeight = s_bufferHeight / kBlitTiles;
    s_blitTileWidth = s_bufferWidth / kBlitTiles;

    // No leap years.
    s_daysPerMonth = bytes({31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31});

    s_menus = intRows(cGame::MENU_SLOTS, cGame::MENU_WORDS);
    s_lastMenu = checked(newIntArray(cGame::MENU_WORDS));
    initTextBoxes();
    checked(s_textBoxes);

    s_cinematic = -1;
    s_gameState = checked(newIntArray(GameState::COUNT));
    s_legLink = checked(newIntArray(1));

    s_pipeCoinValue = ints({30, 25, 20});

    s_saveBuffer = checked(newByteArray(cGame::SaveSection::SIZE));

    s_onlineConnectText = ints({2156, 2157});
    s_onlineMenuItems = ints({2136, 2172, 2069});
    s_onlineMenuCount = s_onlineMenuItems != nullptr ? s_onlineMenuItems->m_length : 0;
    s_onlineChoiceItems = ints({2054, 2055});
    s_onlineListItems = textRange(2143, 10);
    s_onlineListCount = s_onlineListItems != nullptr ? s_onlineListItems->m_length : 0;
    s_nameEntryDone = true;
    s_nameEntryBuffer = getStringConstant(kPoolEmpty);
    s_multiTapChars = checked(newObjectArray(10));
    if (filled(s_multiTapChars)) {
        for (int32_t d = 0; d < 10; ++d) s_multiTapChars->data()[d] = chars(kMultiTap[d]);
    }
    s_onlineState = 1;
    s_nameEntryKey = -1;
    s_onlineResult = -1;
    s_onlineConnectPending = true;

    // Entered with the three top-corner taps; shown nowhere.
    s_keySequence1 = ints({Key::NUM1, Key::NUM2, Key::NUM1, Key::NUM2, Key::NUM2});
    s_keySequence2 = ints({Key::NUM3, Key::NUM3, Key::NUM1, Key::NUM3, Key::NUM2});
    s_keySequence3 = ints({Key::NUM2, Key::NUM1, Key::NUM3, Key::NUM1, Key::NUM2});
    s_keySequence4 = ints({Key::NUM3, Key::NUM1});

    s_curvePoints = checked(newShortArray(2 * s_scale));
    s_gameScreenOnTop = true;
    s_portraitPack = -1;

    s_keyboardChars = chars(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");

    // By start choice, except the rotations (by turn step).
    s_sequenceStepTimes = ints({700, 600, 500});
    s_puzzleRotations = ints({0, 5, 3, 6});
    s_pipeCellTimes = ints({4500, 3500, 3000});
    s_panPacePercent = ints({200, 180, 150});
    s_tileMapTimeBonus = ints({30, 0, -15});
    s_walkerStunTimes = ints({500, 1500, 3000});

    s_minigameBasePlayed = checked(newShortArray(kMinigames));
    s_minigameBaseLevels = ints({5, 9, 4, 9, 5, 5, 7, 5, 4, 10});
    s_minigameExtraPlayed = checked(newShortArray(kMinigames));
    s_minigameExtraLevels = ints({2, 4, 0, 0, 0, 1, 0, 0, 0, 0});
    s_resultsTable = intRows(kResultEntries, kResultWords);
    s_resultsNames = checked(newObjectArray(kResultEntries));
    s_onlineRowsPerPage = 10;
    s_scoreLabels = checked(newObjectArray(kScoreLabels));
    if (filled(s_scoreLabels)) {
        for (int32_t i = 0; i < kScoreLabels; ++i)
            s_scoreLabels->data()[i] = getStringConstant(kPoolFirstScoreLabel + i);
    }

    s_softKeyLeft = SOFT_KEY_NONE;
    s_softKeyRight = SOFT_KEY_NONE;
    // The engine's loading steps make the soft-key players through this.
    s_createSoftKeyPlayersHook = &cGame::createSoftKeyPlayers;

    s_zoneHitA = -1;
    s_zoneHitB = -1;

    s_minigameMenuChoiceList = -1;
    s_minigameMenuText = -1;
    s_pagedTextPageCount = PAGED_TEXT_PAGES;
    s_inputBlock.store(-1);
    s_typedChar = -1;

    // Start-up has room for all of this; a missing table is worth a line.
    if (g_missing > 0) DebugPrintf("cGame.clinit: no room for %d of the start tables", g_missing);
}

namespace {
void cGame_clinit() { cGame::clinit(); }
}  // namespace
TV_CLASS_INITIALISER(ClassId::cGame, cGame_clinit);
