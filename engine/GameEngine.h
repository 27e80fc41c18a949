// The engine's half of the game canvas: every static member the engine gives
// cGame. The game's cGame derives from cGameEngine, so cGame::openPack and
// cGame::s_lzmaOut name these members.
#pragma once

#include <cstdint>

class cGameEngine {
public:
};
