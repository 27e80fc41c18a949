// The game program with a first screen in place of the splash that opens one
// minigame at its practice level, through the loading screen, as the
// minigame menu does (TV_MINIGAME=sequence, pipes, hunting, panning,
// puzzle or tilemap), and plays it to its
// results page. The screens are the real ones, wrapped only to count frames
// (each a fixed 66 ms of game time, so that a frame number always shows the
// same picture) and to release the keys a player would: the loading
// screen's and the message boxes' FIRE, the intro's FIRE after a pause for
// a look, the sequence game's answers read from the sequence it shows, and
// on the pipe board the swap that opens the practice board's column, and in
// the hunt the crosshair steered by the arrow keys to the nearest animal in
// sight (FIRE once it is on it) or carcass (FIRE to fetch it), and in the
// tile map a fixed way through the first burrow to every coin. The
// results page is left as it is. Takes the host options (--root,
// --headless, --script ...).
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/journey/Journey.h"
#include "game/minigames/Hunt.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigames.h"
#include "game/minigames/Panning.h"
#include "game/minigames/PipeBoard.h"
#include "game/minigames/Puzzle.h"
#include "game/minigames/SequenceGame.h"
#include "game/minigames/TileMap.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/java/Random.h"
#include "tests/support/FrontEndData.h"

namespace {

using G = cGame;
using M = Minigame;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;

constexpr int32_t kFrameMs = 66;
constexpr int32_t kOpenAt = 3;         // the frame the loading screen opens in
constexpr int32_t kSeed = 11;
constexpr int32_t kIntroFrames = 20;   // the intro is shown this long before FIRE
constexpr int32_t kBoxEvery = 4;       // a message box gets FIRE every 4 frames
constexpr int32_t kAnswerGap = 6;      // frames between two answers
constexpr int32_t kHuntBoxFrames = 12; // a hunting tutorial box is read this long

int32_t g_frames = 0;
int64_t g_gameClock = -1;
int32_t g_type = Type::SEQUENCE;
int32_t g_introSince = -1;   // the frame the intro was first seen in
int32_t g_lastKeyFrame = -100;
int32_t g_pipeStep = 0;      // the next of the pipe board's moves
int32_t g_boxSince = -1;     // the frame a hunting tutorial box opened in
int32_t g_tileStep = 0;      // the next move of the tile map's way

int32_t topType() { return G::s_topScreen >= 0 ? G::screenWord(G::s_topScreen, G::Screen::type) : 0; }

void release(int32_t key) {
    G::s_keys->data()[key] = -1;
    g_lastKeyFrame = g_frames;
}

int32_t minigameSlot() {
    for (int32_t s = 0; s < G::SCREEN_SLOTS; ++s)
        if (G::screenWord(s, G::Screen::type) == g_type) return s;
    return -1;
}

// The sequence game's answer to the step it waits for.
void answerSequence(int32_t sub) {
    if (sub != SequenceGame::WAITING || g_frames - g_lastKeyFrame < kAnswerGap) return;
    if (SequenceGame::s_sequenceTimer > 0) return;
    IntArray* seq = SequenceGame::s_sequence;
    const int32_t pos = SequenceGame::s_sequencePos;
    if (seq == nullptr || pos < 0 || pos >= seq->m_length) return;
    const int32_t keys[] = {Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN};
    for (int32_t d = 0; d < 4; ++d)
        if (seq->data()[pos] == 1 << d) release(keys[d]);
}

// The practice board: the cursor from cell 0 to cell 7, picked, then cell
// 6, picked: the two change places and the column is open. The keys go
// down as presses (the board moves on a key's press).
void playPipes(int32_t sub) {
    static const int32_t moves[] = {Key::RIGHT, Key::DOWN, Key::FIRE, Key::LEFT, Key::FIRE};
    if (sub != M::SubState::PLAY || g_pipeStep >= 5 || g_frames - g_lastKeyFrame < kAnswerGap) return;
    G::s_keys->data()[moves[g_pipeStep++]] = 1;
    g_lastKeyFrame = g_frames;
}

// Gold panning: the pan held near level with the arrow keys, FIRE held
// while a nugget shows.
void playPanning(int32_t sub) {
    if (sub != M::SubState::PLAY && sub != M::SubState::TUTORIAL) return;
    const int32_t angle = Panning::s_panAngle;
    if (angle > 3 * 256) G::s_keys->data()[Key::LEFT] = 2;
    else if (angle < -3 * 256) G::s_keys->data()[Key::RIGHT] = 2;
    const int32_t t = Panning::s_panEventTimer;
    if (t > 0 && t < Panning::WINDOW_MS - 400)
        G::s_keys->data()[Key::FIRE] = 2;
}

// The picture puzzle, a step every few frames: the pen on a piece at rest
// in the tray (in the tutorial the one it shows), lifted to pick it; '0'
// until it stands upright; the pen where the piece, lifted as it is drawn,
// lies on its place, so that it locks and is laid.
void playPuzzle(int32_t sub) {
    using Z = Puzzle;
    if ((sub != M::SubState::PLAY && sub != M::SubState::TUTORIAL) || g_frames - g_lastKeyFrame < kAnswerGap) return;
    if (M::s_minigameEndDelay > 0) return;
    const int32_t held = Z::s_puzzleHeldPiece;
    g_lastKeyFrame = g_frames;
    if (held < 0) {
        for (int32_t s = 0; s < Z::TRAY_SLOTS; ++s) {
            const int32_t piece = Z::s_puzzleTray != nullptr ? Z::s_puzzleTray->data()[s] : -1;
            if (piece < 0 || Z::word(piece, Z::Piece::STATE) != Z::State::IN_PLAY) continue;
            if (sub == M::SubState::TUTORIAL && s != 1) continue;
            const int32_t x = Z::word(piece, Z::Piece::X), y = Z::word(piece, Z::Piece::Y);
            if ((Z::s_puzzleCursorX + 128) >> 8 != x || (Z::s_puzzleCursorY + 128) >> 8 != y) {
                G::s_pointerPressed = true;
                G::s_pointerX = x;
                G::s_pointerY = y;
            } else {
                G::s_pointerPressed = false;
                G::s_pointerReleased = true;
                G::s_releaseX = x;
                G::s_releaseY = y;
            }
            return;
        }
        return;
    }
    G::s_pointerPressed = false;
    if (Z::s_puzzlePieceTransform->data()[held] != 0) {
        release(Key::NUM0);
        return;
    }
    if (Z::s_puzzleSnapped) return;
    const int32_t lift = Z::word(held, Z::Piece::HEIGHT) / 2 + 40;
    const int32_t dx = Z::puzzlePieceHomeX(held) - 8 - Z::word(held, Z::Piece::X);
    const int32_t dy = Z::puzzlePieceHomeY(held) - 8 + lift - Z::word(held, Z::Piece::Y);
    G::s_pointerPressed = true;
    G::s_pointerX = ((Z::s_puzzleCursorX + 128) >> 8) + dx;
    G::s_pointerY = ((Z::s_puzzleCursorY + 128) >> 8) + dy;
}

// The first burrow (maps/burrow0.txt) from the walker's cell on the grass:
// a way round the rocks and pools past its nine coins, a move every
// 10 frames (a move takes 500 ms).
void playTileMap(int32_t sub) {
    static const char kWay[] = "LDDDDDLDDDDRRRURURRRUULRRRUUURRRDDRRDDDRDD";
    if (sub != M::SubState::PLAY || g_tileStep >= int32_t(sizeof kWay) - 1 || g_frames - g_lastKeyFrame < 10) return;
    const char m = kWay[g_tileStep++];
    G::s_keys->data()[m == 'L' ? Key::LEFT : m == 'R' ? Key::RIGHT : m == 'U' ? Key::UP : Key::DOWN] = 1;
    g_lastKeyFrame = g_frames;
}

// The hunt: the arrow keys held toward a spot; true when the crosshair's
// middle is within 6 px of it.
bool steer(int32_t x, int32_t y) {
    const HuntRect& c = Hunt_statics.s_huntCrosshair;
    const int32_t dx = x - (c.x + c.w / 2), dy = y - (c.y + c.h / 2);
    if (dx > 6) G::s_keys->data()[Key::RIGHT] = 1;
    if (dx < -6) G::s_keys->data()[Key::LEFT] = 1;
    if (dy > 6) G::s_keys->data()[Key::DOWN] = 1;
    if (dy < -6) G::s_keys->data()[Key::UP] = 1;
    return dx <= 6 && dx >= -6 && dy <= 6 && dy >= -6;
}

// The hunter's choice: a carcass to fetch first, else the nearest living
// animal wholly on the field; a shot once the crosshair is on it and it is
// in sight, a walk toward it while a thicket hides it.
void playHunt(int32_t sub) {
    HuntStatics& h = Hunt_statics;
    if ((sub != M::SubState::PLAY && sub != M::SubState::TUTORIAL) || M::s_minigameEndDelay > 0) return;
    if (h.s_huntAction != Hunt::Action::READY || g_frames - g_lastKeyFrame < kAnswerGap) return;
    int32_t best = -1;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < Hunt::ANIMALS; ++i) {
        const HuntRect& b = h.s_huntAnimalRect[i];
        const int32_t state = Hunt::stateOf(i);
        const bool carcass = state == Hunt::State::KILLED && M::s_tutorialStep != 2;
        if (!carcass && !(Hunt::isLiving(i) && b.x > 0 && b.x + b.w < Hunt::W && b.y > 0 && b.y + b.h < Hunt::H)) continue;
        const int64_t dx = b.x - h.s_huntHunter.x, dy = b.y - h.s_huntHunter.y;
        const int64_t d = dx * dx + dy * dy - (carcass ? int64_t(1) << 40 : 0);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    if (best < 0) return;
    const HuntRect& b = h.s_huntAnimalRect[best];
    const bool on = steer(b.x + b.w / 2, b.y + b.h / 2);
    if (h.s_huntCrosshairAnim == 6) {
        // Hidden: walk halfway toward it over open ground.
        h.s_huntCrosshair.x = (h.s_huntHunter.x + b.x) / 2;
        h.s_huntCrosshair.y = std::max((h.s_huntHunter.y + b.y + b.h) / 2, b.y + b.h + 20);
        if (Hunt::huntPickAnimal(h.s_huntCrosshair, 0) == -2) release(Key::FIRE);
        return;
    }
    const bool ready = h.s_huntAimState == Hunt::Aim::CARCASS ||
                       (h.s_huntAimState == Hunt::Aim::LIVE && h.s_huntShotCooldown == 0);
    if (on && ready && h.s_huntAimedAnimal == best) {
        for (int32_t k : {Key::UP, Key::DOWN, Key::LEFT, Key::RIGHT}) G::s_keys->data()[k] = 0;
        release(Key::FIRE);
    }
}

void drive() {
    const int32_t top = topType();
    if (top == Type::LOADING) {
        if (G::s_loadStep >= G::s_loadSteps && G::s_loadSteps > 0) release(Key::FIRE);
        return;
    }
    if (top == Type::MESSAGE_BOX) {
        // The hunt's tutorial boxes stay a while for a look.
        if (g_type == Type::HUNTING && g_boxSince < 0) g_boxSince = g_frames;
        const int32_t since = g_type == Type::HUNTING ? g_boxSince : g_lastKeyFrame;
        if (g_frames - since >= (g_type == Type::HUNTING ? kHuntBoxFrames : kBoxEvery)) {
            release(Key::FIRE);
            g_boxSince = -1;
        }
        return;
    }
    if (top != g_type) return;
    const int32_t slot = minigameSlot();
    const int32_t sub = slot >= 0 ? G::screenWord(slot, G::Screen::subState) : -1;
    if (sub == M::SubState::INTRO) {
        if (g_introSince < 0) g_introSince = g_frames;
        if (g_frames - g_introSince == kIntroFrames) release(Key::FIRE);
        return;
    }
    if (g_type == Type::SEQUENCE) answerSequence(sub);
    else if (g_type == Type::PANNING) playPanning(sub);
    else if (g_type == Type::PUZZLE) playPuzzle(sub);
    else if (g_type == Type::HUNTING) playHunt(sub);
    else if (g_type == Type::TILE_MAP) playTileMap(sub);
    else playPipes(sub);
}

// Once per frame, in the first screen update of the frame whichever screen
// it is: the program's game clock replaces the one the canvas set, and the
// player's key of the frame goes in.
void stepGameTime() {
    std::atomic_ref<int64_t> clock(G::s_frameClock);
    if (clock.load() != g_gameClock) {
        ++g_frames;
        g_gameClock = int64_t(g_frames) * kFrameMs;
        clock.store(g_gameClock);
        drive();
    }
    G::s_frameTime = kFrameMs;
}

void openMinigame() {
    const int32_t minigame = G::allocScreen(g_type);
    const int32_t loading = G::allocScreen(Type::LOADING);
    if (minigame < 0 || loading < 0) {
        DebugPrintf("minigames test screen: no slot for screen type %d", int(g_type));
        return;
    }
    G::screenWord(minigame, G::Screen::arg) = G::MINIGAME_FROM_MENU;
    G::s_minigameFromMenu = true;
    G::postMessage(G::MessageCode::OPEN, loading, minigame);
}

void handleStart(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE:
            if (!front_end_data::load("minigames test screen")) return;
            G::createSoftKeyPlayers();
            G::s_random = newObject<java_util_Random>(int64_t(kSeed));
            // A new player's record: sound on, the practice levels, the gentle pace.
            G::s_options = G::OptionBit::SOUND;
            G::s_gameState->data()[G::GameState::START_CHOICE] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::SEQUENCE_ID] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::PIPES_ID] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::PANNING_ID] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::PUZZLE_ID] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::HUNTING_ID] = 0;
            G::s_gameState->data()[G::GameState::MINIGAME_LEVEL + M::TILE_MAP_ID] = 0;
            break;
        case G::MessageCode::UPDATE:
            stepGameTime();
            if (g_frames == kOpenAt) openMinigame();
            break;
        default:
            break;
    }
}

template <G::ScreenHandler Real>
void counted(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == G::MessageCode::UPDATE) stepGameTime();
    Real(msg);
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    registerJourney();
    registerMinigames();
    const char* which = std::getenv("TV_MINIGAME");
    if (which != nullptr && std::strcmp(which, "pipes") == 0) g_type = Type::PIPES;
    if (which != nullptr && std::strcmp(which, "panning") == 0) g_type = Type::PANNING;
    if (which != nullptr && std::strcmp(which, "puzzle") == 0) g_type = Type::PUZZLE;
    if (which != nullptr && std::strcmp(which, "hunting") == 0) g_type = Type::HUNTING;
    if (which != nullptr && std::strcmp(which, "tilemap") == 0) g_type = Type::TILE_MAP;
    G::setScreenHandler(Type::SPLASH, &handleStart);
    G::setScreenHandler(Type::LOADING, &counted<&G::handleLoadingScreen>);
    G::setScreenHandler(Type::MESSAGE_BOX, &counted<&G::handleMessageBoxScreen>);
    G::setScreenHandler(Type::SEQUENCE, &counted<&SequenceGame::handleSequenceScreen>);
    G::setScreenHandler(Type::PIPES, &counted<&PipeBoard::handlePipesScreen>);
    G::setScreenHandler(Type::PANNING, &counted<&Panning::handlePanningScreen>);
    G::setScreenHandler(Type::PUZZLE, &counted<&Puzzle::handlePuzzleScreen>);
    G::setScreenHandler(Type::HUNTING, &counted<&Hunt::handleHuntingScreen>);
    G::setScreenHandler(Type::TILE_MAP, &counted<&TileMap::handleTileMapScreen>);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    G::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
