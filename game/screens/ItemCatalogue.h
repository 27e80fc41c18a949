// The item catalogue (ScreenType::ITEM_CATALOGUE), the shop a script opens
// at a place: the items of the place's list (game-state word
// CATALOGUE_PLACE) one at a time on the parchment, with name, icon, effect
// icons or a refill gauge, description, price and the party's money. LEFT
// and RIGHT step through the items, FIRE buys, DOWN / UP (or the status
// button) show and hide the status panel, the right soft key closes. A
// purchase is played out on the HUD: the status panel slides in, the item's
// effect is applied, the changes are shown, the panel slides out.
//
// Also the item table's rules the journal's collection page shares:
// whether an item can be bought, its owned bit, its price, and its effect
// icons on HUD players 21 to 29. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;

struct ItemCatalogueStatics {
    int32_t s_catalogueGroup;      // the place list shown (CATALOGUE_PLACE at CREATE)
    int32_t s_catalogueCount;      // items in it; 0 while the screen cannot show one
    int32_t s_catalogueCursor;     // position in the list
    int32_t s_catalogueItem;       // item id at the cursor
    IntArray* s_catalogueBought;   // int[ITEM_COUNT]: 1 for each item bought in this visit
    TNLibPlayer* s_arrowLeft;      // the pressed arrows, shared with the journal
    TNLibPlayer* s_arrowRight;
    bool s_effectHookLogged;       // the missing hooks were logged
    bool s_statusHookLogged;
};
extern ItemCatalogueStatics ItemCatalogue_statics;

class ItemCatalogue {
public:
    static void handleItemCatalogueScreen(int32_t msg);

    static constexpr int32_t ITEM_COUNT = 34;
    // Words of an item record (int[] of s_itemTable).
    static constexpr int32_t NAME = 0;
    static constexpr int32_t DESCRIPTION = 1;
    static constexpr int32_t GROUP = 2;
    static constexpr int32_t ICON = 3;
    static constexpr int32_t FIRST_EFFECT = 4;  // pairs at 4, 6 and 8; -1: none
    static constexpr int32_t EFFECTS = 3;
    static constexpr int32_t PRICE = 10;
    static constexpr int32_t RECORD_WORDS = 11;
    // The two refills (no owned bit) and the items whose price takes the
    // place's surcharge.
    static constexpr int32_t STOCK_REFILL = 3;
    static constexpr int32_t RESERVE_REFILL = 11;
    static constexpr int32_t REMEDY = 13;

    // Sub-states.
    static constexpr int32_t BROWSING = 1;
    static constexpr int32_t BOUGHT = 2;        // waiting for the status panel
    static constexpr int32_t SHOWING = 3;       // the status changes are shown

    // The item's record, or null when the table has none (of RECORD_WORDS).
    static IntArray* record(int32_t item);
    // The game-state word and bit of the item's owned flag, by its group; false
    // for the refills and an item whose bit falls outside the word.
    static bool ownedBit(int32_t item, int32_t& word, int32_t& bit);
    static bool isOwned(int32_t item);
    // Refills: while the value is below its cap; others: not bought in this
    // visit and not owned.
    static bool isItemAvailable(int32_t item);
    // The record's price, with the place's surcharge for items 3, 11 and 13.
    static int32_t price(int32_t item);
    // The refill gauge of item 3 or 11: its cap level (0 to 2), the shown
    // value's share of the cap now and after one more refill (each 0 to
    // 100 %), and the gauge's full width in pixels.
    struct Gauge {
        int32_t level, now, after, width;
    };
    static Gauge gauge(int32_t item);
    // The item's effect icons on HUD players 21 to 29 (three per icon),
    // centred about UIINGAME::s_collectionIconsX at y 140.
    static void setCollectionPlayers(int32_t item);

    // Interface-sprite frame whose width spaces the effect icons.
    static constexpr int32_t ICON_STEP_FRAME = 186;
    static constexpr int32_t EFFECT_Y = 140;
    static constexpr int32_t FIRST_EFFECT_PLAYER = 21;
    static constexpr int32_t LEFT_ARROW_PLAYER = 19;
    static constexpr int32_t RIGHT_ARROW_PLAYER = 20;

    static constexpr int32_t TEXT_NOT_ENOUGH_MONEY = 9121;
    static constexpr int32_t TEXT_NOT_AVAILABLE = 9122;
    static constexpr int32_t TEXT_MONEY = 9199;
    static constexpr int32_t TEXT_PRICE = 9200;
    static constexpr int32_t TEXT_BUY = 9201;
    static constexpr int32_t TEXT_HELP = 9314;
    static constexpr int32_t HELP_OBJECTIVE = 40;  // its state word: 0 until the help has shown
    static constexpr int32_t BUY_SOUND = 20;

    static inline int32_t& s_catalogueGroup = ItemCatalogue_statics.s_catalogueGroup;
    static inline int32_t& s_catalogueCount = ItemCatalogue_statics.s_catalogueCount;
    static inline int32_t& s_catalogueCursor = ItemCatalogue_statics.s_catalogueCursor;
    static inline int32_t& s_catalogueItem = ItemCatalogue_statics.s_catalogueItem;
    static inline IntArray*& s_catalogueBought = ItemCatalogue_statics.s_catalogueBought;
    static inline TNLibPlayer*& s_arrowLeft = ItemCatalogue_statics.s_arrowLeft;
    static inline TNLibPlayer*& s_arrowRight = ItemCatalogue_statics.s_arrowRight;
};
