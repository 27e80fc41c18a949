// The HUD layer of the main game screen: the bars and buttons of the scene,
// the HUD menu of the halted party, the status panel, the action hint,
// the soft keys and the black bars, each at the offset of its HUD panel;
// and the touch zones of the scene and sub-state, once after every change.
#include <algorithm>
#include <cstdlib>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Cinematics.h"
#include "game/journey/GameScreen.h"
#include "game/journey/TravelPaint.h"
#include "game/journey/cObject.h"
#include "game/shell/HudDrawing.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using GSc = GameScreen;
using Screen = cGame::Screen;

// Panels the paint reads, and their parked offsets.
constexpr int32_t kStatusPanel = 0;
constexpr int32_t kScenePanel = 1;
constexpr int32_t kSoftKeyPanel = 2;
constexpr int32_t kLowerFramePanel = 3;
constexpr int32_t kParchmentPanel = 5;
constexpr int32_t kMenuPanel = 6;
// A panel at this offset counts as out of view and its pieces are not painted. The parchment panel
// differs: there 0 means not shown, and its offset moves x instead of y.
constexpr int32_t kParked = 170;

// Interface sprite frames.
constexpr int32_t kLowerFrame = 65;
constexpr int32_t kBarLeft = 354;  // +1 pressed
constexpr int32_t kBarRight = 356;
// Frames of the parchment bank (slot 39) and of the HUD menu bank (slot 62).
constexpr int32_t kParchmentLeft = 0;
constexpr int32_t kParchmentRight = 1;
// Selection 3, for example, uses frame 15.
constexpr int32_t kPressedItemFirst = 12;  // + selection
// The two arrows interleave: left is 21 and 23 when pressed, right is 22 and 24. So the pressed
// step is 2 here, not 1 as for the bar buttons.
constexpr int32_t kLeftArrow = 21;         // +2 pressed
constexpr int32_t kRightArrow = 22;

// HUD players of the scene bar (set by scripts).
constexpr int32_t kGroundPlayer = 16;
constexpr int32_t kBarIconPlayer = 17;

constexpr int32_t kZoneSize = 88;
constexpr int32_t kZoneKind = 2;
constexpr int32_t kPressed = 2;  // TouchZone::state while the pointer is down on it
constexpr int32_t kActionHint = 9341;
constexpr int32_t kHintFont = 0, kHintPalette = 1;
constexpr int32_t kItemFont = 2, kItemPalette = 1;
constexpr int32_t kHCentreBottom = 33;
constexpr int32_t kCentred = 3;
// Tested against s_frameClock: the hint is hidden for clock values 0 to 511, shown for 512 to
// 1023, and so on.
constexpr int32_t kBlinkBit = 512;
// The middle of the menu's centre zone: CENTRE_ZONE_Y 344 plus half of its 88.
constexpr int32_t kPressedItemY = 388;
constexpr int32_t kMenuY = 445;
constexpr int32_t kStripY = 57;
constexpr int32_t kFullBarsMs = 500;
constexpr int32_t kFullBarHeight = 120;

// Null for a missing list, an index out of range, an empty entry or an object of another class, so
// callers must test the result. The class check has to come before the cast.
TNLibPlayer* hud(int32_t i) {
    ObjectArray* a = G::s_hudPlayers;
    if (a == nullptr || i < 0 || i >= a->m_length) return nullptr;
    Object* o = a->data()[i];
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

// Painting is what moves these animations on, so a player passed here twice in one frame would run
// at double speed.
void advanceAndRender(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->update(G::s_frameTime);
    p->render();
}

void paintFrame(ASprite* s, int32_t frame, int32_t x, int32_t y) {
    if (s != nullptr) s->paintFrame(G::s_graphics, frame, x, y, 0, 0, 0);
}

// n is a place in list B, not a zone id, so its meaning depends on which zones were written last.
// Places at or past s_zoneCountB are rejected even if the array still has an entry there.
bool zonePressed(int32_t n) {
    ObjectArray* list = G::s_touchZonesB;
    if (list == nullptr || n < 0 || n >= G::s_zoneCountB || n >= list->m_length) return false;
    const auto* z = static_cast<const IntArray*>(list->data()[n]);
    return z != nullptr && z->m_length > G::TouchZone::state && z->data()[G::TouchZone::state] == kPressed;
}

struct Zone {
    int32_t x, y, id;
};

// The list's zones from its start; the count follows.
void setZones(ObjectArray* list, int32_t& count, std::initializer_list<Zone> zones) {
    // addTouchZone hands back the index for the next zone. Writing the final n to count replaces
    // the old list, so a shorter set drops the zones a longer one had.
    int32_t n = 0;
    for (const Zone& z : zones) n = G::addTouchZone(list, n, kZoneKind, z.x, z.y, kZoneSize, kZoneSize, z.id);
    count = n;
}

// The bar of the locations: a button to each side of the action button.
void paintTwoButtonBar(ASprite* ui) {
    // Both frames are drawn at the same x; the frames themselves hold the shift to the left or
    // right.
    paintFrame(ui, kBarLeft + (zonePressed(0) ? 1 : 0), G::s_screenWidth / 2, UIINGAME::s_barButtonY);
    paintFrame(ui, kBarRight + (zonePressed(1) ? 1 : 0), G::s_screenWidth / 2, UIINGAME::s_barButtonY);
}

void addTwoButtonZones() {
    // s_barButtonY is the middle of the buttons while a zone starts at its top: a middle of 400
    // gives a zone from 356 to 444. The order left, right, centre must stay, as zonePressed reads
    // places 0, 1 and 2.
    const int32_t y = UIINGAME::s_barButtonY - kZoneSize / 2;
    setZones(G::s_touchZonesB, G::s_zoneCountB,
             {{UIINGAME::s_barLeftX, y, GSc::ZONE_LEFT},
              {UIINGAME::s_barRightX, y, GSc::ZONE_RIGHT},
              {G::s_screenWidth / 2 - kZoneSize / 2, y, GSc::ZONE_CENTRE}});
    G::s_zonesDirtyB = false;
}

// Scene 0: the strip, the pace bar and the players scripts put on it, and
// the pace buttons (with the scene's action zone) once after a change.
void paintTravelBar(int32_t msg, int32_t slot, bool onTop) {
    const int32_t offset = Panels::offset(kScenePanel, 0);
    if (offset == kParked) {
        TravelPaint::s_sceneRaised = 1;
    } else {
        TravelPaint::s_sceneRaised = 0;
        // The offset is subtracted here but added for the pieces below, so the strip and the bar
        // slide apart: at offset 50 the strip is at y 7 and the icons are 50 lower.
        TravelPaint::paintTravelScene(kStripY - offset, msg);
        HudDrawing::drawMenuIcons(G::screenWord(slot, Screen::widget), G::s_screenWidth / 2,
                                  UIINGAME::s_barIconY + offset);
        const int32_t x = G::s_screenWidth / 2;
        const struct {
            int32_t player, y;
        } pieces[] = {{kGroundPlayer, UIINGAME::s_groundY}, {kBarIconPlayer, UIINGAME::s_barIconY}};
        for (const auto& piece : pieces) {
            TNLibPlayer* p = hud(piece.player);
            if (p == nullptr || p->anim == -1) continue;
            p->x = x;
            p->y = piece.y + offset;
            advanceAndRender(p);
        }
    }
    // Reached with the panel parked as well, so the zones do not wait for the bar to slide in.
    if (!G::s_zonesDirtyA || !onTop) return;
    if (G::screenWord(slot, Screen::subState) != GSc::HALTED) {
        GSc::addPaceZones();
        // List B stays to be rebuilt.
        if (G::s_zonesDirtyB) GSc::addSceneActionZone();
    }
    // Cleared when halted too, though no pace zones were written then; the flag must be raised
    // again on leaving that sub-state for the pace buttons to get their zones.
    G::s_zonesDirtyA = false;
}

// The HUD menu of the halted party, while panel 6 is not parked.
void paintHudMenu(int32_t slot, bool onTop) {
    const IntArray* panel = Panels::panel(kMenuPanel);
    // A missing panel counts as parked, so past the return below panel is known not to be null.
    const int32_t offset = panel != nullptr ? panel->data()[Panels::OFFSET] : kParked;
    if (offset == kParked) return;
    const int32_t x = UIMENU::s_hudX, y = kMenuY + offset;
    // With a negative time left the players keep the position they were last given.
    if (panel->data()[Panels::TIME_LEFT] >= 0) {
        for (int32_t i = GSc::BAR_FRAME; i < GSc::FIRST_BAR_ICON + GSc::BAR_ITEMS; ++i) {
            if (TNLibPlayer* p = hud(i)) {
                p->x = x;
                p->y = y;
            }
        }
    }
    TNLibPlayer* frame = hud(GSc::BAR_FRAME);
    // Covers players 30 to 37, the frame first so that the icons lie over it. This update also
    // comes before the isDone test below, which therefore sees this frame's state.
    for (int32_t i = GSc::BAR_FRAME; i < GSc::FIRST_BAR_ICON + GSc::BAR_ITEMS; ++i) advanceAndRender(hud(i));

    ASprite* bank = G::spriteAt(GSc::BAR_SLOT);
    // The item's text waits until the frame's animation has ended; a missing frame does not hold
    // it back.
    if (frame == nullptr || frame->isDone()) {
        const int32_t* m = G::menuRecord(G::screenWord(slot, Screen::widget2));
        const ShortArray* items = m != nullptr ? G::menuList(m[G::MenuWidget::list]) : nullptr;
        // Without a menu record the selection is -1, which the range test below turns away.
        const int32_t s = m != nullptr ? m[G::MenuWidget::selected] : -1;
        if (items != nullptr && s >= 0 && s < items->m_length) {
            G::drawFontString(kItemFont, kItemPalette, G::getString(items->data()[s]), x, y, kCentred);
            if (zonePressed(2)) paintFrame(bank, kPressedItemFirst + s, x, kPressedItemY);
        }
    }
    paintFrame(bank, kLeftArrow + (zonePressed(0) ? 2 : 0), UIINGAME::s_leftArrowX, UIINGAME::s_barIconY);
    paintFrame(bank, kRightArrow + (zonePressed(1) ? 2 : 0), UIINGAME::s_rightArrowX, UIINGAME::s_barIconY);

    // Outside HALTED the flag stays raised, so the menu's zones are written on the first paint
    // after the party halts.
    if (G::s_zonesDirtyB && onTop && G::screenWord(slot, Screen::subState) == GSc::HALTED) {
        GSc::addHudMenuZones();
        G::s_zonesDirtyB = false;
    }
}

// The hint that the walker may act here, blinking with its button.
void paintActionHint(int32_t slot) {
    if ((G::s_frameClock & kBlinkBit) == 0 || G::screenWord(slot, Screen::subState) != GSc::TRAVEL ||
        cObject::s_triggerEntity == -1)
        return;
    G::drawFontString(kHintFont, kHintPalette, G::getString(kActionHint), G::s_screenWidth / 2,
                      UIINGAME::s_barTextY, kHCentreBottom);
    // Just the look being drawn advances; the other player stands still meanwhile.
    advanceAndRender(zonePressed(2) ? GSc::s_centreButtonPlayer2 : GSc::s_centreButtonPlayer);
}

// Advances the timer as well as painting, so each timer must pass through here once per frame.
void paintBlackBars(int32_t& time) {
    const int32_t h = GameScreen::advanceBlackBars(time, G::s_frameTime);
    if (h == 0) return;
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    g->setColor(0);
    g->fillRect(0, 0, G::s_screenWidth, h);
    g->fillRect(0, G::s_screenHeight - h, G::s_screenWidth, h);
}

}  // namespace

void GameScreen::addPaceZones() {
    const int32_t y = UIINGAME::s_barButtonY - kZoneSize / 2;
    // All four share the id -1, so their place in the list is what tells the pace buttons apart.
    setZones(G::s_touchZonesA, G::s_zoneCountA,
             {{UIINGAME::s_barButton1X, y, -1},
              {UIINGAME::s_barButton2X, y, -1},
              {UIINGAME::s_barButton3X, y, -1},
              {UIINGAME::s_barButton4X, y, -1}});
}

void GameScreen::addSceneActionZone() {
    setZones(G::s_touchZonesB, G::s_zoneCountB, {{SCENE_ZONE_X, SCENE_ZONE_Y, ZONE_CENTRE}});
}

// The arrow positions are middles, hence the half size taken off x. Places 0, 1 and 2 must match
// the zonePressed calls in paintHudMenu.
void GameScreen::addHudMenuZones() {
    const int32_t y = UIINGAME::s_barButtonY - kZoneSize / 2;
    setZones(G::s_touchZonesB, G::s_zoneCountB,
             {{UIINGAME::s_leftArrowX - kZoneSize / 2, y, ZONE_LEFT},
              {UIINGAME::s_rightArrowX - kZoneSize / 2, y, ZONE_RIGHT},
              {G::s_screenWidth / 2 - kZoneSize / 2, CENTRE_ZONE_Y, ZONE_CENTRE}});
}

int32_t GameScreen::advanceBlackBars(int32_t& time, int32_t frameTime) {
    if (time == 0) return 0;
    if (time != kFullBarsMs) {
        const int32_t before = time;
        // The sum is made in 64 bits so that it cannot overflow before the clamp.
        time = int32_t(std::clamp<int64_t>(int64_t(time) + frameTime, INT32_MIN, kFullBarsMs));
        // Opening bars must stop at 0: from -30 a frame of 50 would give 20, and a positive time
        // would make the bars close again.
        if (before < 0 && time > 0) time = 0;
    }
    // The height follows the distance from 0: 250 gives 60, and -1000 gives 240, so an opening
    // that starts beyond 500 begins with bars taller than 120.
    return int32_t(std::min<int64_t>(std::abs(int64_t(time)) * kFullBarHeight / kFullBarsMs, INT32_MAX));
}

void GameScreen::paintGameScreen(int32_t msg) {
    if (G::s_graphics == nullptr) return;
    const int32_t slot = G::messageWord(msg, G::Message::target);
    // The screen can be painted while another lies over it; touch zones are then left alone and
    // their flags stay raised.
    const bool onTop = slot == G::s_topScreen;
    const int32_t scene = G::gameStateWord(GS::SCENE);
    const int32_t sub = G::screenWord(slot, Screen::subState);
    ASprite* ui = G::spriteAt(G::SPRITE_UI);
    G::setClip(G::s_graphics, 0, 0, G::s_screenWidth, G::s_screenHeight);

    // Remembers that the conversation frame was painted, as it takes the place of the two-button
    // bar in scenes 1 to 10.
    bool lowerFrame = false;
    if (onTop) {
        const int32_t lower = Panels::offset(kLowerFramePanel, kParked);
        if (lower != kParked) {
            paintFrame(ui, kLowerFrame, 0, UIINGAME::s_sceneY + lower);
            lowerFrame = true;
        }
        const int32_t parchment = Panels::offset(kParchmentPanel, 0);
        if (parchment != 0) {
            ASprite* bank = G::spriteAt(PARCHMENT_SLOT);
            paintFrame(bank, kParchmentLeft, G::s_screenWidth / 2 + parchment, G::s_screenHeight / 2);
            paintFrame(bank, kParchmentRight, G::s_screenWidth / 2 + parchment, G::s_screenHeight / 2);
        }
    }

    // The default for every scene; it must be set before paintTravelBar, which puts it to 0 while
    // the travel strip is in view.
    TravelPaint::s_sceneRaised = 1;
    const bool hudMenu = scene >= SCENE_TRAVEL && scene <= LAST_LOCATION_SCENE;
    if (scene == SCENE_TRAVEL) {
        paintTravelBar(msg, slot, onTop);
    } else if (scene >= 1 && scene <= LAST_BAR_SCENE) {
        if (sub != HALTED && !lowerFrame) paintTwoButtonBar(ui);
        // While halted the flag is left for paintHudMenu, which writes its own zones to the same
        // list.
        if (G::s_zonesDirtyB && onTop && sub != HALTED) addTwoButtonZones();
    } else if (scene == FIRST_BUTTON_SCENE || scene == FIRST_BUTTON_SCENE + 1) {
        paintTwoButtonBar(ui);
        if (G::s_zonesDirtyB && onTop) addTwoButtonZones();
    }
    if (hudMenu) paintHudMenu(slot, onTop);

    if (scene != SCENE_CAMP && scene != SCENE_TALK && scene != SCENE_END)
        TravelPaint::paintTravelStatus(msg, Panels::offset(kStatusPanel, 0));
    paintActionHint(slot);
    G::drawSoftKeys(Panels::offset(kSoftKeyPanel, 0));
    // Painted last so that the bars cover the HUD and soft keys too. The two timers run
    // independently, and if both are active the taller bars show.
    paintBlackBars(Cinematics::s_letterboxTime);
    paintBlackBars(s_overlayFadeTime);
}
