/*
 * Runs a shop screen that shows one item of a place's list at a time and sells it for the player's
 * money. handleItemCatalogueScreen() takes the screen's messages and hands them to create(),
 * update(), paint() or destroy(); create() must come first, since it fills the cursor, count and
 * current item that the others read. A purchase moves the substate from BROWSING to BOUGHT, where
 * the effect is applied, then to SHOWING and back to BROWSING. paint() registers the touch zones
 * whose ids update() later reads as if they were keys. A count of 0 marks a screen that is already
 * closing, and update() and paint() then do nothing.
 */
#include "game/screens/ItemCatalogue.h"

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

ItemCatalogueStatics ItemCatalogue_statics;
TV_STATIC_RUN(ClassId::cGame, ItemCatalogue_statics, &ItemCatalogueStatics::s_catalogueBought,
              &ItemCatalogueStatics::s_arrowLeft, &ItemCatalogueStatics::s_arrowRight);

namespace {

using G = cGame;
using GS = cGame::GameState;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using IC = ItemCatalogue;
using namespace screen_parts;

// Panels the catalogue slides, and where they rest out of view.
constexpr int32_t kStatusPanel = 0;
constexpr int32_t kScenePanel = 1;
constexpr int32_t kParchmentPanel = 5;
constexpr int32_t kMenuPanel = 6;
constexpr int32_t kStatusOut = -170;
constexpr int32_t kSceneOut = 170;
constexpr int32_t kMenuOut = 170;

// Layout.
constexpr int32_t kCentreX = 320;
constexpr int32_t kParchmentY = 240;
constexpr int32_t kNameY = 35;
constexpr int32_t kIconY = 140;
constexpr int32_t kIconAloneX = 320, kIconBesideGaugeX = 233, kIconBesideEffectsX = 253;
constexpr int32_t kTextX = 328, kTextY = 280, kTextWidth = 350, kTextHeight = 180;
constexpr int32_t kTextFont = 1;
constexpr int32_t kBigFont = 2, kGold = 1;  // names, amounts and the buy label
constexpr int32_t kPricePlateX = 230, kPricePlateY = 420;
constexpr int32_t kLabelX = 161, kPriceY = 400, kMoneyY = 440, kAmountGap = 2;
constexpr int32_t kButtonX = 423, kButtonY = 420;
constexpr int32_t kStatusButtonX = 590, kStatusButtonY = 300;
constexpr int32_t kLeftArrowX = 150, kRightArrowX = 490, kArrowY = 35;

// Sprite frames and animations.
constexpr int32_t kCellFrame = 9;          // sprite 39
constexpr int32_t kPlateFrame = 10;
constexpr int32_t kButtonFrame = 11;       // 12 pressed
constexpr int32_t kArrowLeftAnim = 2, kArrowRightAnim = 3;
constexpr int32_t kArrowLeftPressedAnim = 23, kArrowRightPressedAnim = 24;
constexpr int32_t kStatusButtonFrame = 380;  // interface sprite; 381 pressed
constexpr int32_t kAvailableFrame = 163;
constexpr int32_t kUnavailableFrame = 14;    // item icons
constexpr int32_t kGainBackground = 98, kLossBackground = 99;
constexpr int32_t kFirstGainBadge = 108, kLastGainBadge = 110;

// The refill gauge.
constexpr int32_t kGaugeX = 305, kGaugeY = 100;
constexpr int32_t kGaugeTroughFrame = 2;   // + cap level
// Cap level 1 in band 2 gives frame 310 + 1 + 6 = 317.
constexpr int32_t kGaugeFillFrame = 310;   // + cap level + 3 x band
constexpr int32_t kStockEmblemFrame = 319; // + band
constexpr int32_t kReserveEmblemFrame = 322;
constexpr int32_t kGaugeClipX = 255, kGaugeClipY = 116, kGaugeClipHeight = 50, kGaugeLead = 100;
constexpr int32_t kGaugeUnit = 28;         // px per cap step
// Stored amounts are in 256ths of a unit, so this is shifted left by 8 before it is added to one.
constexpr int32_t kRefill = 50;            // whole units a refill adds
constexpr int32_t kCapStep = 50;           // whole units of capacity per cap level
constexpr int32_t kMaxCapLevel = 2;
// The bit flips every 512 steps of the frame clock, which sets the pace at which the gauge changes
// between its two fills.
constexpr int64_t kBlinkBit = 0x200;

// List-B zones, in the order the paint adds them, and their ids; each is
// centred on its button.
constexpr int32_t kZoneLeft = 0, kZoneRight = 1, kZoneBuy = 2, kZoneStatus = 3;
// Shares one value range with the key codes, because update() passes a zone id on in place of a
// key; it must differ from the keys browse() tests.
constexpr int32_t kStatusZoneId = 1000;
constexpr int32_t kArrowZoneW = 46, kArrowZoneH = 42;
constexpr int32_t kBuyZoneW = 160, kBuyZoneH = 90;
constexpr int32_t kStatusZoneSize = 88;

// String-pool pieces of the price and money lines.
constexpr int32_t kLabelSuffix = 190;
constexpr int32_t kAmountPrefix = 204;

constexpr int32_t kBackAnim = 120;
constexpr int32_t kHelpSound = 27;
constexpr int32_t kHelpShown = 3;
constexpr int32_t kChangeTimeEntry = 2;  // of s_phaseLengths

// An array object can exist without storage, so both pointers are tested before an element is
// read.
bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

void slide(int32_t panel, int32_t target) { Panels::slidePanel(panel, target, Panels::SLIDE_MS); }

void setSubState(int32_t slot, int32_t s) { G::sendMessage(MessageCode::SET_SUBSTATE, slot, s); }

// Word w of an item's record; `absent` without one.
int32_t field(int32_t item, int32_t w, int32_t absent) {
    // The index w goes unchecked: record() returns rows of at least RECORD_WORDS words, so w must
    // stay below that.
    IntArray* r = IC::record(item);
    return r != nullptr ? r->data()[w] : absent;
}

// Null for a place out of range, an entry without data or an entry that is not an int array. An
// empty list can still come back, so callers compare their index or count with its length.
IntArray* placeList(int32_t place) {
    ObjectArray* lists = G::s_catalogueGroups;
    if (!filled(lists) || place < 0 || place >= lists->m_length) return nullptr;
    auto* list = static_cast<IntArray*>(lists->data()[place]);
    return filled(list) && list->m_classId == ClassId::IntArray ? list : nullptr;
}

// A missing table or a place outside it means no surcharge, so price() falls back to the item's
// base price.
int32_t surcharge(int32_t place) {
    IntArray* s = G::s_catalogueSurcharge;
    return filled(s) && place >= 0 && place < s->m_length ? s->data()[place] : 0;
}

bool isRefill(int32_t item) { return item == IC::STOCK_REFILL || item == IC::RESERVE_REFILL; }

// Clamps the stored level to 0..2, because it is added to frame numbers: a stored 5 would
// otherwise select a frame belonging to another band or picture.
int32_t capLevel(int32_t levelWord) {
    const int32_t level = word(levelWord);
    return level < 0 ? 0 : level > kMaxCapLevel ? kMaxCapLevel : level;
}

// Word k of status word w's change row; 0 without one.
int32_t statusWord(int32_t w, int32_t k) {
    IntArray* row = Panels::statusRow(w);
    return row != nullptr ? row->data()[k] : 0;
}

// Walks the status words from DAYS_ELAPSED to CHANCE_LEVEL, both included, and is true while one
// of them still has display time left. It covers the same range that update() marks after a
// purchase.
bool changesShowing() {
    for (int32_t w = GS::DAYS_ELAPSED; w <= GS::CHANCE_LEVEL; ++w)
        if (statusWord(w, Panels::SHOW_LEFT) > 0) return true;
    return false;
}

// A missing panel gives -1, which the "greater than 0" test in update() reads as not moving.
int32_t panelTimeLeft(int32_t panel) {
    IntArray* row = Panels::panel(panel);
    return row != nullptr ? row->data()[Panels::TIME_LEFT] : -1;
}

int32_t changeDisplayTime() {
    ShortArray* lengths = G::s_phaseLengths;
    return filled(lengths) && lengths->m_length > kChangeTimeEntry ? lengths->data()[kChangeTimeEntry] : 0;
}

// The state word of an objective; null without one.
int16_t* objectiveState(int32_t objective) {
    // Returns a pointer into the table rather than a copy, so update() can record through it that
    // the help has been shown.
    ObjectArray* table = G::s_objectives;
    if (!filled(table) || objective < 0 || objective >= table->m_length) return nullptr;
    auto* row = static_cast<ShortArray*>(table->data()[objective]);
    return filled(row) && row->m_classId == ClassId::ShortArray && row->m_length > 0 ? row->data() : nullptr;
}

bool boughtInVisit(int32_t item) {
    IntArray* bought = IC::s_catalogueBought;
    return filled(bought) && item >= 0 && item < bought->m_length && bought->data()[item] != 0;
}

// Without an installed hook the item has no effect, and the log flag in the statics keeps the
// message to a single line. The substate still advances as usual.
void applyItemEffect(int32_t item) {
    if (G::s_applyItemEffectHook != nullptr) {
        G::s_applyItemEffectHook(item);
    } else if (!ItemCatalogue_statics.s_effectHookLogged) {
        ItemCatalogue_statics.s_effectHookLogged = true;
        DebugPrintf("cGame.handleItemCatalogueScreen: no item effects; item %d changes nothing", int(item));
    }
}

void paintTravelStatus(int32_t msg, int32_t y) {
    if (G::s_paintTravelStatusHook != nullptr) {
        G::s_paintTravelStatusHook(msg, y);
    } else if (!ItemCatalogue_statics.s_statusHookLogged) {
        ItemCatalogue_statics.s_statusHookLogged = true;
        DebugPrintf("cGame.handleItemCatalogueScreen: no travel status painter; the status panel is not drawn");
    }
}

// The item at the cursor with its description and effect icons.
void showItem(int32_t slot) {
    // If the list is gone or the cursor lies past its end, the previous item, text and icons stay
    // as they are.
    IntArray* list = placeList(IC::s_catalogueGroup);
    if (list == nullptr || IC::s_catalogueCursor >= list->m_length) return;
    IC::s_catalogueItem = list->data()[IC::s_catalogueCursor];
    // Refills the text box that create() allocated, whose index is kept in the slot's widget word;
    // the box must therefore exist before the first call.
    G::setTextBox(screen(slot, Screen::widget), field(IC::s_catalogueItem, IC::DESCRIPTION, -1), kTextX, kTextY,
                  kTextWidth, kTextHeight, kTextFont, 0);
    IC::setCollectionPlayers(IC::s_catalogueItem);
}

// A screen that cannot show an item closes at once; its DESTROY raises
// SCREEN_CLOSED, so the waiting script goes on.
void closeAtOnce(int32_t slot) {
    // The zero count makes update() and paint() return early until the posted CLOSE is handled, so
    // neither touches an item or text box that was never set up.
    IC::s_catalogueCount = 0;
    G::postMessage(MessageCode::CLOSE, slot, 0);
}

// Takes the pointer by reference so that a new player is stored in the caller's static field.
// destroy() leaves these players alone, and a later visit finds and reuses them.
TNLibPlayer* arrowPlayer(TNLibPlayer*& p, int32_t anim, int32_t x) {
    if (p == nullptr) p = newObject<TNLibPlayer>();
    if (p != nullptr) G::setPlayer(p, SLOT_PARCHMENT, anim, x, kArrowY);
    return p;
}

void create(int32_t slot) {
    IC::s_catalogueCursor = 0;
    IC::s_catalogueGroup = word(GS::CATALOGUE_PLACE);
    // Set before the early exits below: destroy() passes this word to freeTextBox() even after a
    // failed start, and must not find an index left there earlier.
    screen(slot, Screen::widget) = -1;
    IntArray* list = placeList(IC::s_catalogueGroup);
    IC::s_catalogueCount = list != nullptr ? list->m_length : 0;
    if (IC::s_catalogueCount == 0) {
        DebugPrintf("cGame.handleItemCatalogueScreen: place list %d is empty or missing; the catalogue closes",
                    int(IC::s_catalogueGroup));
        closeAtOnce(slot);
        return;
    }
    IC::s_catalogueItem = list->data()[0];
    // A new array for each visit drops the marks of the last one; lasting ownership is kept in the
    // status words that ownedBit() names.
    IC::s_catalogueBought = newIntArray(IC::ITEM_COUNT);
    screen(slot, Screen::widget) = G::allocTextBox();
    if (screen(slot, Screen::widget) < 0) {
        DebugPrintf("cGame.handleItemCatalogueScreen: no free text box; the catalogue closes");
        closeAtOnce(slot);
        return;
    }
    if (TNLibPlayer* p = hudPlayer(IC::LEFT_ARROW_PLAYER))
        G::setPlayer(p, SLOT_PARCHMENT, kArrowLeftAnim, kLeftArrowX, kArrowY);
    if (TNLibPlayer* p = hudPlayer(IC::RIGHT_ARROW_PLAYER))
        G::setPlayer(p, SLOT_PARCHMENT, kArrowRightAnim, kRightArrowX, kArrowY);
    arrowPlayer(IC::s_arrowLeft, kArrowLeftPressedAnim, kLeftArrowX);
    arrowPlayer(IC::s_arrowRight, kArrowRightPressedAnim, kRightArrowX);
    // Has to follow the text box allocation, because it writes the description into that box.
    showItem(slot);
    slide(kStatusPanel, kStatusOut);
    slide(kScenePanel, kSceneOut);
    slide(kMenuPanel, kMenuOut);
    // The parchment slides in while the other three panels slide out. paint() holds back the item
    // itself until this panel's offset reaches 0.
    slide(kParchmentPanel, 0);
    setSubState(slot, IC::BROWSING);
}

void showStatus(bool show) {
    slide(kStatusPanel, show ? 0 : kStatusOut);
    slide(Panels::CHANCE_PANEL, show ? 0 : Panels::CHANCE_HIDDEN);
    slide(Panels::CONDITION_PANEL, show ? 0 : Panels::CONDITION_HIDDEN);
}

// Checks availability first, then money, and changes nothing when either fails. A price equal to
// the money held is accepted: with 40 in hand, an item at 40 leaves 0 and adds 40 to the money
// spent. The item's effect is not applied here but in update(), once the status panel has arrived.
void purchase(int32_t slot) {
    const int32_t item = IC::s_catalogueItem;
    const int32_t price = IC::price(item);
    screen(slot, Screen::repaint) = G::REPAINT_ALL;
    if (!IC::isItemAvailable(item)) {
        G::openMessageBox(IC::TEXT_NOT_AVAILABLE, 0);
        return;
    }
    if (price > word(GS::MONEY)) {
        G::openMessageBox(IC::TEXT_NOT_ENOUGH_MONEY, 0);
        return;
    }
    wordRef(GS::MONEY) -= price;
    wordRef(GS::MONEY_SPENT) += price;
    // Refills get neither an ownership bit nor a visit mark, so they can be bought again until the
    // store is full.
    if (!isRefill(item)) {
        int32_t w = 0, bit = 0;
        // The shift is done unsigned because ownedBit() allows bit 31, which does not fit a signed
        // 1.
        if (IC::ownedBit(item, w, bit)) wordRef(w) |= int32_t(1u << bit);
        if (filled(IC::s_catalogueBought) && item >= 0 && item < IC::s_catalogueBought->m_length)
            IC::s_catalogueBought->data()[item] = 1;
    }
    DebugPrintf("cGame.handleItemCatalogueScreen: item %d bought for %d", int(item), int(price));
    G::playSound(G::SOUND_CHANNEL_EFFECTS, IC::BUY_SOUND, false);
    // Brings the status panel in before the effect is applied, so that the changed values appear
    // on a panel at rest.
    slide(kStatusPanel, 0);
    setSubState(slot, IC::BOUGHT);
}

void browse(int32_t slot, int32_t key) {
    screen(slot, Screen::repaint) |= 1;
    const int32_t statusOffset = Panels::offset(kStatusPanel, kStatusOut);
    // The arrows are ignored while the status panel is fully in view, which matches
    // paintContent(), where they are not drawn in that position.
    if (statusOffset != 0 && (key == Key::LEFT || key == Key::RIGHT)) {
        const int32_t n = IC::s_catalogueCount;
        // Wraps at both ends. With 5 items, LEFT from 0 gives (0 + 5 - 1) % 5 = 4 and RIGHT from 4
        // gives 0; adding the count first keeps the dividend from going negative. The count cannot
        // be 0 here, as update() has returned before that.
        IC::s_catalogueCursor = key == Key::LEFT ? (IC::s_catalogueCursor + n - 1) % n : (IC::s_catalogueCursor + 1) % n;
        showItem(slot);
    }
    if (key == Key::FIRE) purchase(slot);
    if (G::isSoftKeyTapped(2) || key == Key::SOFT_RIGHT) {
        G::postMessage(MessageCode::CLOSE, slot, 0);
        screen(slot, Screen::repaint) = G::REPAINT_ALL;
    }
    if (key == kStatusZoneId) {
        // Toggles the panel from its two resting positions; a press while it is still sliding does
        // nothing.
        if (statusOffset == kStatusOut) showStatus(true);
        else if (statusOffset == 0) showStatus(false);
    }
    if (key == Key::DOWN) showStatus(true);
    if (key == Key::UP) showStatus(false);
}

void update(int32_t msg, int32_t slot) {
    // Leaves early for a screen that is closing, which also protects browse() from a modulo by
    // zero.
    if (IC::s_catalogueCount == 0) return;
    const bool onTop = G::isInputFor(msg);
    if (onTop) {
        int16_t* help = objectiveState(IC::HELP_OBJECTIVE);
        // The help opens once the parchment is at rest and while the objective's state is still 0.
        // Writing a nonzero state afterwards keeps it from opening again on the next update.
        if (Panels::offset(kParchmentPanel, 0) == 0 && help != nullptr && help[0] == 0) {
            G::openMessageBox(IC::TEXT_HELP, 0);
            G::playSound(G::SOUND_CHANNEL_EFFECTS, kHelpSound, false);
            help[0] = kHelpShown;
        }
        // A touched zone takes precedence over a released key. The arrow and buy zones carry key
        // codes as their ids, so browse() handles touch and keys along the same path.
        const int32_t key = G::s_zoneId != 0 ? G::s_zoneId : G::getReleasedKey();
        switch (screen(slot, Screen::subState)) {
            case IC::BROWSING:
                browse(slot, key);
                break;
            case IC::BOUGHT:
                // Waits until the status panel has come to rest. The item cannot change in the
                // meantime, because browse() runs in the BROWSING substate alone.
                if (Panels::offset(kStatusPanel, 0) == 0) {
                    applyItemEffect(IC::s_catalogueItem);
                    // Runs after the effect so that the marks are made against the new values; the
                    // display time given here is what changesShowing() later waits for.
                    for (int32_t w = GS::DAYS_ELAPSED; w <= GS::CHANCE_LEVEL; ++w)
                        Panels::markStatChange(w, changeDisplayTime());
                    setSubState(slot, IC::SHOWING);
                }
                screen(slot, Screen::repaint) = G::REPAINT_ALL;
                break;
            case IC::SHOWING:
                // Once the display times have run out, the panel is sent back. The substate
                // returns to BROWSING when it is fully out, and until then this branch repeats
                // with further purchases blocked.
                if (!changesShowing()) {
                    slide(kStatusPanel, kStatusOut);
                    if (Panels::offset(kStatusPanel, kStatusOut) == kStatusOut) setSubState(slot, IC::BROWSING);
                }
                screen(slot, Screen::repaint) = G::REPAINT_ALL;
                break;
            default:
                break;
        }
    }
    const int32_t above = screen(slot, Screen::child);
    const bool aboveRepaints = !onTop && above >= 0 && above < G::SCREEN_SLOTS &&
                               screen(above, Screen::repaint) == G::REPAINT_ALL;
    // This screen lies beneath the one above it, so a full repaint up there needs one here as
    // well, or the background would be left undrawn. A moving status panel also needs a full
    // repaint to clear the place it has left.
    if (aboveRepaints || panelTimeLeft(kStatusPanel) > 0) screen(slot, Screen::repaint) = G::REPAINT_ALL;
    G::clearPointerRelease();
}

// The refill gauge: the fill after buying and the fill now, by turns.
void paintGauge(javax_microedition_lcdui_Graphics* g, int32_t item) {
    const IC::Gauge gauge = IC::gauge(item);
    const int32_t percent = (G::s_frameClock & kBlinkBit) != 0 ? gauge.after : gauge.now;
    // Above 66 percent is band 0, from 34 to 66 is band 1, and 33 or less is band 2; the band
    // picks both the fill and the emblem frame.
    const int32_t band = percent > 66 ? 0 : percent > 33 ? 1 : 2;
    paintFrame(SLOT_UI, kGaugeTroughFrame + gauge.level, kGaugeX, kGaugeY);
    // The fill frame is drawn whole and cut to length by the clip. At level 0 the width is 84, so
    // 50 percent gives 100 + 42 = 142 px, from x 255 to 397. At 0 percent the lead of 100 px stays
    // open, and the emblem below is drawn under the same clip.
    G::setClip(g, kGaugeClipX, kGaugeClipY, kGaugeLead + percent * gauge.width / 100, kGaugeClipHeight);
    paintFrame(SLOT_UI, kGaugeFillFrame + gauge.level + 3 * band, kGaugeX, kGaugeY);
    paintFrame(SLOT_UI, (item == IC::STOCK_REFILL ? kStockEmblemFrame : kReserveEmblemFrame) + band, kGaugeX, kGaugeY);
    // Opens the clip to the whole screen again; without this, everything painted after the gauge
    // would be cut to its area.
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
}

// Animation time is added during painting, so a player advances only on frames in which it is
// drawn.
void advanceAndRender(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->update(G::s_frameTime);
    p->render();
}

// Effects are stored as pairs of words, icon then badge, and an icon of -1 marks an unused pair.
// An item without a record counts as having none.
bool hasEffects(int32_t item) {
    for (int32_t k = 0; k < IC::EFFECTS; ++k)
        if (field(item, IC::FIRST_EFFECT + 2 * k, -1) != -1) return true;
    return false;
}

// Label and amount on one line: the amount 2 px after the label's width.
void paintAmount(int32_t label, int32_t amount, int32_t y) {
    ASprite* small = font(0);
    if (small == nullptr) return;
    small->drawString(G::s_graphics, join(text(label), getStringConstant(kLabelSuffix)), nullptr, kLabelX, y,
                      LEFT | VCENTER, true);
    // The text width is a shared static, so it has to be read after the label is drawn and before
    // drawText() draws the amount.
    const int32_t x = kLabelX + ASprite::s_textWidth + kAmountGap;
    drawText(kBigFont, kGold, join(getStringConstant(kAmountPrefix), number(amount)), x, y, LEFT | VCENTER);
}

void paintContent(int32_t msg, int32_t slot, javax_microedition_lcdui_Graphics* g) {
    const int32_t item = IC::s_catalogueItem;
    drawText(kBigFont, kGold, text(field(item, IC::NAME, -1)), kCentreX, kNameY, CENTRED);

    const int32_t iconX =
        !hasEffects(item) ? kIconAloneX : isRefill(item) ? kIconBesideGaugeX : kIconBesideEffectsX;
    paintFrame(SLOT_PARCHMENT, kCellFrame, iconX, kIconY);
    paintFrame(SLOT_ITEMS, field(item, IC::ICON, -1), iconX, kIconY);
    if (isRefill(item)) {
        paintGauge(g, item);
    } else {
        // The three players of an effect are drawn in index order: background, icon, badge, so
        // later ones lie on top. Those with animation -1 belong to unused effects and are skipped.
        for (int32_t i = IC::FIRST_EFFECT_PLAYER; i < IC::FIRST_EFFECT_PLAYER + 3 * IC::EFFECTS; ++i) {
            TNLibPlayer* p = hudPlayer(i);
            if (p != nullptr && p->anim != -1) advanceAndRender(p);
        }
    }
    G::paintTextBox(screen(slot, Screen::widget), 0, 0, 0, LEFT | VCENTER);

    paintFrame(SLOT_PARCHMENT, kPlateFrame, kPricePlateX, kPricePlateY);
    // Both amount lines draw their labels with this font without choosing a palette, so it is
    // selected here first.
    if (ASprite* small = font(0)) small->setCurrentPalette(0);
    paintAmount(IC::TEXT_PRICE, IC::price(item), kPriceY);
    paintAmount(IC::TEXT_MONEY, word(GS::MONEY), kMoneyY);

    paintFrame(SLOT_PARCHMENT, kButtonFrame + (zonePressedB(kZoneBuy) ? 1 : 0), kButtonX, kButtonY);
    paintFrame(SLOT_UI, kStatusButtonFrame + (zonePressedB(kZoneStatus) ? 1 : 0), kStatusButtonX, kStatusButtonY);
    drawText(kBigFont, kGold, text(IC::TEXT_BUY), kButtonX, kButtonY, CENTRED);
    if (IC::isItemAvailable(item))
        paintFrame(SLOT_UI, kAvailableFrame, kButtonX, kButtonY);
    else
        paintFrame(SLOT_ITEMS, kUnavailableFrame, kButtonX, kButtonY);

    if (Panels::offset(kStatusPanel, kStatusOut) != 0) {
        // While an arrow is held down, a second player with the pressed animation stands in for
        // the normal one at the same position.
        advanceAndRender(zonePressedB(kZoneLeft) ? IC::s_arrowLeft : hudPlayer(IC::LEFT_ARROW_PLAYER));
        advanceAndRender(zonePressedB(kZoneRight) ? IC::s_arrowRight : hudPlayer(IC::RIGHT_ARROW_PLAYER));
    }

    // Zones are added when the list is marked dirty and this screen has the input, so a screen
    // underneath does not claim touches meant for the one above.
    if (G::s_zonesDirtyB && G::isInputFor(msg)) {
        int32_t n = G::s_zoneCountB;
        auto add = [&n](int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
            // Turns a centre into a top left corner: the buy zone of 160 x 90 at (423, 420) starts
            // at (343, 375). The running count carries over from one call to the next, so the
            // order of the calls below must match the kZone indices used for the pressed state.
            n = G::addTouchZone(G::s_touchZonesB, n, 2, x - w / 2, y - h / 2, w, h, id);
        };
        add(kLeftArrowX, kArrowY, kArrowZoneW, kArrowZoneH, Key::LEFT);
        add(kRightArrowX, kArrowY, kArrowZoneW, kArrowZoneH, Key::RIGHT);
        add(kButtonX, kButtonY, kBuyZoneW, kBuyZoneH, Key::FIRE);
        add(kStatusButtonX, kStatusButtonY, kStatusZoneSize, kStatusZoneSize, kStatusZoneId);
        G::s_zoneCountB = n;
        G::s_zonesDirtyB = false;
    }
}

void paint(int32_t msg, int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (IC::s_catalogueCount == 0 || (screen(slot, Screen::repaint) & 1) == 0 || g == nullptr) return;
    const int32_t offset = Panels::offset(kParchmentPanel, 0);
    paintFrame(SLOT_PARCHMENT, 0, kCentreX + offset, kParchmentY);
    paintFrame(SLOT_PARCHMENT, 1, kCentreX + offset, kParchmentY);
    // The item, buttons and touch zones wait until the parchment has stopped, as they are placed
    // at fixed positions that do not follow its offset.
    if (offset == 0) paintContent(msg, slot, g);
    paintTravelStatus(msg, Panels::offset(kStatusPanel, kStatusOut));
    G::drawSoftKeys(0);
    // Clears the request, so nothing is painted again until update() or a message sets the word
    // anew; browse() sets bit 0 on each run.
    screen(slot, Screen::repaint) = 0;
}

// Also runs after a start that failed, so it relies on nothing create() did beyond setting the
// widget word.
void destroy(int32_t slot) {
    for (int32_t i = IC::FIRST_EFFECT_PLAYER; i < IC::FIRST_EFFECT_PLAYER + 3 * IC::EFFECTS; ++i)
        resetPlayer(hudPlayer(i));
    G::freeTextBox(screen(slot, Screen::widget));
    slide(kStatusPanel, 0);
    slide(kScenePanel, 0);
    slide(kParchmentPanel, 0);
    // Comes as the last step: ACTIVATE cleared this flag, and setting it releases the script that
    // waits for the screen to close.
    G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, true);
}

}  // namespace

// Returns a row only if it is an int array of at least RECORD_WORDS words; field() depends on that
// length when it indexes without a check.
IntArray* ItemCatalogue::record(int32_t item) {
    ObjectArray* table = G::s_itemTable;
    if (!filled(table) || item < 0 || item >= table->m_length) return nullptr;
    auto* r = static_cast<IntArray*>(table->data()[item]);
    return filled(r) && r->m_classId == ClassId::IntArray && r->m_length >= RECORD_WORDS ? r : nullptr;
}

// Finds the status word and bit that hold an item's ownership. The item's group picks the word,
// and the group's first item number is subtracted: item 15 in group 1 gives bit 2 of ITEMS_B.
// Refills, unknown groups and bits outside 0..31 give false; w and bit may have been written even
// then, so the result must be tested before they are used.
bool ItemCatalogue::ownedBit(int32_t item, int32_t& w, int32_t& bit) {
    if (isRefill(item)) return false;
    switch (field(item, GROUP, -1)) {
        case 0:
            w = GS::ITEMS_A;
            bit = item;
            break;
        case 1:
            w = GS::ITEMS_B;
            bit = item - 13;
            break;
        case 2:
            w = GS::ITEMS_C;
            bit = item - 17;
            break;
        default:
            return false;
    }
    return bit >= 0 && bit < 32;
}

bool ItemCatalogue::isOwned(int32_t item) {
    int32_t w = 0, bit = 0;
    // The word is made unsigned before the shift, so bit 31 is read without sign extension.
    return ownedBit(item, w, bit) && (uint32_t(word(w)) >> bit & 1u) != 0;
}

bool ItemCatalogue::isItemAvailable(int32_t item) {
    if (record(item) == nullptr) return false;
    // The store is full when it equals its capacity in 256ths: at cap level 1 that is (1 + 3) *
    // (50 << 8) = 51200, or 200 units.
    if (item == STOCK_REFILL) return word(GS::STOCK_SHOWN) != (word(GS::STOCK_CAP_LEVEL) + 3) * (kCapStep << 8);
    if (item == RESERVE_REFILL)
        return word(GS::TRAVEL_RESERVE) != (word(GS::RESERVE_CAP_LEVEL) + 3) * (kCapStep << 8);
    return !boughtInVisit(item) && !isOwned(item);
}

// The two refills and the remedy cost more by the place's surcharge: a base of 30 with a surcharge
// of 5 gives 35. The place comes from s_catalogueGroup, so create() must have set it. An item
// without a record has a base price of 0.
int32_t ItemCatalogue::price(int32_t item) {
    const int32_t base = field(item, PRICE, 0);
    const bool charged = item == STOCK_REFILL || item == RESERVE_REFILL || item == REMEDY;
    return charged ? base + surcharge(s_catalogueGroup) : base;
}

ItemCatalogue::Gauge ItemCatalogue::gauge(int32_t item) {
    const bool stock = item == STOCK_REFILL;
    const int32_t level = capLevel(stock ? GS::STOCK_CAP_LEVEL : GS::RESERVE_CAP_LEVEL);
    // Takes the value currently displayed in the status row rather than the status word itself, so
    // the gauge agrees with the status panel; without a row it counts as 0.
    const int32_t value = statusWord(stock ? GS::STOCK_SHOWN : GS::TRAVEL_RESERVE, Panels::SHOWN);
    const int32_t cap = (level + 3) * kCapStep;
    // The refill is shifted to 256ths to match the value, while the capacity stays in whole units.
    // At level 1 with 100 units shown, the two fills stand for 100 and 150 of 200, and the gauge
    // is 4 * 28 = 112 px wide.
    return {level, Panels::percentOf(value, cap), Panels::percentOf(value + (kRefill << 8), cap),
            (level + 3) * kGaugeUnit};
}

void ItemCatalogue::setCollectionPlayers(int32_t item) {
    int32_t icons = 0;
    for (int32_t k = 0; k < EFFECTS; ++k) icons += field(item, FIRST_EFFECT + 2 * k, -1) != -1;
    ASprite* ui = G::spriteAt(G::SPRITE_UI);
    const int32_t step = ui != nullptr ? ui->getFrameWidth(ICON_STEP_FRAME) : 0;
    // Starts half the row's width left of the centre: two icons at a step of 40 begin 40 px to its
    // left. Without the interface sprite the step is 0 and the icons share one position.
    int32_t x = UIINGAME::s_collectionIconsX - step * icons / 2;
    for (int32_t k = 0; k < EFFECTS; ++k) {
        const int32_t p = FIRST_EFFECT_PLAYER + 3 * k;
        const int32_t icon = field(item, FIRST_EFFECT + 2 * k, -1);
        if (icon == -1) {
            // Clears what the previous item left in these players. x does not advance for an
            // unused effect, so the remaining icons close up without gaps.
            for (int32_t i = p; i < p + 3; ++i) resetPlayer(hudPlayer(i));
            continue;
        }
        const int32_t badge = field(item, FIRST_EFFECT + 2 * k + 1, -1);
        // Badges 108 to 110 get the gain background; any other value, including a missing badge of
        // -1, gets the loss background.
        const int32_t background = badge >= kFirstGainBadge && badge <= kLastGainBadge ? kGainBackground : kLossBackground;
        if (TNLibPlayer* q = hudPlayer(p)) G::setPlayer(q, G::SPRITE_UI, background, x, EFFECT_Y);
        if (TNLibPlayer* q = hudPlayer(p + 1)) G::setPlayer(q, G::SPRITE_UI, icon, x, EFFECT_Y);
        if (TNLibPlayer* q = hudPlayer(p + 2)) G::setPlayer(q, G::SPRITE_UI, badge, x, EFFECT_Y);
        x += step;
    }
}

void ItemCatalogue::handleItemCatalogueScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, false);
            G::setSoftKeys(G::SOFT_KEY_NONE, kBackAnim);
            // Drops keys pressed before the screen became active, so that they do not browse or
            // buy here.
            G::clearKeys();
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        case MessageCode::DEACTIVATE:
            G::setSoftKeys(G::SOFT_KEY_NONE, G::SOFT_KEY_NONE);
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paint(msg, slot);
            break;
        case MessageCode::DESTROY:
            destroy(slot);
            break;
        default:
            break;
    }
}
