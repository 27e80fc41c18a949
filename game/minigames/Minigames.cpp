/*
 * Ties the minigame screens to the shell. registerMinigames gives cGame a handler for each screen
 * type it names, plus two hooks: one for leaving a minigame, one for checking its tables. The
 * check maps a screen type to a minigame id and tests the loaded parameter rows for presence, int
 * type and length. It answers null when nothing is lacking, otherwise a text naming the first
 * problem found.
 */
#include "game/minigames/Minigames.h"

#include <cstdio>

#include "game/minigames/Hunt.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Panning.h"
#include "game/minigames/PipeBoard.h"
#include "game/minigames/Puzzle.h"
#include "game/minigames/SequenceGame.h"
#include "game/minigames/TileMap.h"
#include "game/shell/cGame.h"

namespace {

using G = cGame;
using M = Minigame;
using Type = cGame::ScreenType;

// Whether parameter row r is an int row of at least n entries.
bool rowHolds(int32_t r, int32_t n) {
    ObjectArray* params = G::s_minigameParams;
    if (params == nullptr || r >= params->m_length) return false;
    Object* row = params->data()[r];
    return row != nullptr && row->m_classId == ClassId::IntArray && static_cast<IntArray*>(row)->m_length >= n;
}

// Gives -1 for a missing row or one that is not an int row, which keeps it apart from an empty
// row's 0.
int32_t rowLength(int32_t r) {
    ObjectArray* params = G::s_minigameParams;
    Object* row = params != nullptr && r < params->m_length ? params->data()[r] : nullptr;
    return row != nullptr && row->m_classId == ClassId::IntArray ? static_cast<IntArray*>(row)->m_length : -1;
}

// What the loaded parameters of minigame n lack, or null.
const char* checkParams(int32_t n) {
    // Static because the caller gets a pointer into it. The next failed check overwrites the text,
    // so it must be used or copied before then.
    static char problem[120];
    const int32_t levels = M::levelCount(n);
    for (int32_t r : {M::Params::RESULT_KINDS, M::Params::RESULT_TEXTS}) {
        if (!rowHolds(r, 0)) {
            std::snprintf(problem, sizeof problem, "minigame %d's parameters have no row %d", int(n), int(r));
            return problem;
        }
    }
    // Both rows are known to exist here, so two lengths of -1 cannot pass as equal.
    if (rowLength(M::Params::RESULT_KINDS) != rowLength(M::Params::RESULT_TEXTS)) {
        std::snprintf(problem, sizeof problem, "minigame %d's results rows 0 and 2 differ in length", int(n));
        return problem;
    }
    // Indexed by level, so each row needs at least one entry per level; longer rows pass.
    for (int32_t r : {M::Params::TARGET, M::Params::TIME}) {
        if (!rowHolds(r, levels)) {
            std::snprintf(problem, sizeof problem, "minigame %d's parameter row %d holds fewer than %d levels", int(n),
                          int(r), int(levels));
            return problem;
        }
    }
    return nullptr;
}

// Screen types without a branch here pass with null. The money row is tested just for the two
// games that branch on it, after their common rows have passed.
const char* checkTables(int32_t screenType) {
    if (screenType == Type::HUNTING) return checkParams(M::HUNTING_ID);
    if (screenType == Type::SEQUENCE) return checkParams(M::SEQUENCE_ID);
    if (screenType == Type::PANNING) {
        if (const char* problem = checkParams(M::PANNING_ID)) return problem;
        if (!rowHolds(M::Params::MONEY, M::levelCount(M::PANNING_ID))) return "gold panning's parameter row 5 is short";
        return nullptr;
    }
    if (screenType == Type::PUZZLE) return checkParams(M::PUZZLE_ID);
    if (screenType == Type::TILE_MAP) {
        if (const char* problem = checkParams(M::TILE_MAP_ID)) return problem;
        if (!rowHolds(M::Params::MONEY, M::levelCount(M::TILE_MAP_ID))) return "the tile map's parameter row 5 is short";
        return nullptr;
    }
    if (screenType == Type::PIPES) {
        if (const char* problem = checkParams(M::PIPES_ID)) return problem;
        return PipeBoard::checkLayouts(G::s_pipeLayouts);
    }
    return nullptr;
}

}  // namespace

void registerMinigames() {
    G::setScreenHandler(Type::HUNTING, &Hunt::handleHuntingScreen);
    G::setScreenHandler(Type::SEQUENCE, &SequenceGame::handleSequenceScreen);
    G::setScreenHandler(Type::PIPES, &PipeBoard::handlePipesScreen);
    G::setScreenHandler(Type::PANNING, &Panning::handlePanningScreen);
    G::setScreenHandler(Type::PUZZLE, &Puzzle::handlePuzzleScreen);
    TileMap::registerScreen();
    G::s_leaveMinigameHook = &Minigame::leaveMinigame;
    G::s_minigameTablesCheck = &checkTables;
}
