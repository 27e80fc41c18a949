// The tile map (ScreenType::TILE_MAP, minigame 9, level word 48): the
// walker of the burrow scene is steered cell by cell over tile layer 0;
// the cells it enters become a walled path, coins fly to the HUD counter
// and count 250 ms later, hazards stun it (the whole scene pauses), and
// blocking cells stop it with a bump. Every coin taken is perfect; a timed
// level that runs out ends on its target. The walker and the scene live in
// the journey: the handler reaches them through cGame's tile-scene hooks.
// Game thread only.
#pragma once

#include <cstdint>

class TNLibPlayer;

struct TileMapStatics {
    TNLibPlayer* s_hazardPlayer;  // sprite slot 87: animation 0 once at a hazard cell
    int32_t s_tileTargetCount;    // coin cells of the map at create
};
extern TileMapStatics TileMap_statics;

class TileMap {
public:
    static constexpr int32_t TILE_SLOT = 120;
    static constexpr int32_t HAZARD_SLOT = 87;
    static constexpr int32_t COIN_TILE = 18;
    static constexpr int32_t CORNER_FRAME = 20;
    static constexpr int32_t COIN_ANIM = 1;          // of the tile bank
    static constexpr int32_t FLYING_COIN_ANIM = 102; // the interface sprite's coin icon
    static constexpr int32_t FLIGHT_MS = 250;
    static constexpr int32_t COIN_TARGET_X = 106;    // the HUD's coin counter
    static constexpr int32_t COIN_TARGET_Y = 24;
    static constexpr int32_t LEVEL_CAP = 9;
    // Tile properties the walker reports.
    static constexpr int32_t COIN_PROPERTY = 6;
    static constexpr int32_t HAZARD_PROPERTY = 15;

    // Sets the handler and the walker's report of the cells it enters.
    static void registerScreen();
    // The screen handler (the ring index of the message).
    static void handleTileMapScreen(int32_t msg);
    // Draws the cells of tile layer 0 inside the view from the camera's
    // place: tiles, wall corners and the coin animation on coin cells.
    static void tileMapPaint();
    // The time limit of a level of `seconds` with the start choice's bonus:
    // only a timed level gets it, and it stays at least 1 s.
    static int32_t timeWithBonus(int32_t seconds, int32_t bonus);

    static inline TNLibPlayer*& s_hazardPlayer = TileMap_statics.s_hazardPlayer;
    static inline int32_t& s_tileTargetCount = TileMap_statics.s_tileTargetCount;
};
