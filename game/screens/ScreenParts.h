// Small pieces the screens of this folder share: guarded reads of the game
// state, the HUD players and the touch zones, texts joined from parts, and
// drawing with a sprite slot or a font. Game thread only.
#pragma once

#include <cstdint>

class ASprite;
class String;
class TNLibPlayer;

namespace screen_parts {

// Anchors of the drawing operations.
constexpr int32_t HCENTER = 1;
constexpr int32_t VCENTER = 2;
constexpr int32_t LEFT = 4;
constexpr int32_t RIGHT = 8;
constexpr int32_t TOP = 16;
constexpr int32_t CENTRED = HCENTER | VCENTER;

// Sprite slots the screens draw from.
constexpr int32_t SLOT_UI = 19;
constexpr int32_t SLOT_PARCHMENT = 39;
constexpr int32_t SLOT_ITEMS = 115;

// Word w of the game state; 0 without one (cGame::gameStateWord).
int32_t word(int32_t w);
// Word w as a reference, or a scratch word when the state does not have it.
int32_t& wordRef(int32_t w);

// HUD player i, or null when the table or the player does not exist.
TNLibPlayer* hudPlayer(int32_t i);
// The player back in the state of a new bare player: no sprite, animation
// -1, ended.
void resetPlayer(TNLibPlayer* p);

// Whether list-B touch zone n exists and the pointer is down on it.
bool zonePressedB(int32_t n);

// The parts joined; a null part counts as empty (never a null result).
String* join(String* a, String* b);
String* join(String* a, String* b, String* c);
String* number(int32_t n);
// A text by id, or the empty text (never null).
String* text(int32_t textId);
// The empty text (string-pool entry 14).
String* empty();

// Frame f of the bank in a sprite slot at (x, y); nothing for an empty slot.
void paintFrame(int32_t slot, int32_t frame, int32_t x, int32_t y);
// Font f (0 to 2), or null when it is not loaded.
ASprite* font(int32_t f);
// The text with font f in palette p at (x, y); the font keeps the palette.
void drawText(int32_t f, int32_t palette, String* s, int32_t x, int32_t y, int32_t anchor);

// a / b truncated toward zero; 0 for b = 0.
int32_t divide(int32_t a, int32_t b);
// The whole part of an 8.8 value as a whole percentage of cap (whole
// units), not clamped: it may pass 100; 0 for a cap of 0.
int32_t percentOf(int32_t value88, int32_t cap);

}  // namespace screen_parts
