// The travel view of the main game screen and the status panel over it:
// the strip with its backdrop, background ring, ground, actors and party
// figure, and the panel with the supplies, money, date, gauges, condition
// and chance. Both only draw and advance animation players. Game thread,
// inside a paint.
#pragma once

#include <cstdint>

struct TravelPaintStatics {
    int32_t s_statusOffsetY;  // -50 while the scene is raised, else 0; set by each status paint
    int32_t s_sceneRaised;    // 1 while no travel strip is drawn (set by GameScreen::paintGameScreen)
    int32_t s_chancePanelY;   // y of the chance row (the conversation screen moves it)
};
extern TravelPaintStatics TravelPaint_statics;

class TravelPaint {
public:
    // Interface sprite frames.
    static constexpr int32_t STOCK_GAUGE_FRAME = 2;    // + stock cap level
    static constexpr int32_t RESERVE_GAUGE_FRAME = 5;  // + reserve cap level
    static constexpr int32_t DATE_PLATE_FRAME = 8;
    static constexpr int32_t BACKDROP_FRAME = 9;
    static constexpr int32_t FOREGROUND_FRAME = 10;
    static constexpr int32_t FIRST_MONTH_FRAME = 18;
    static constexpr int32_t LEFT_PANEL_FRAME = 137;
    static constexpr int32_t RIGHT_PANEL_FRAME = 138;
    static constexpr int32_t CHANCE_PANEL_FRAME = 173;
    static constexpr int32_t CHANCE_UP_FRAME = 174;
    static constexpr int32_t CHANCE_DOWN_FRAME = 175;
    static constexpr int32_t GROUND_FRAME = 293;
    static constexpr int32_t STRIP_FRAME = 332;
    // Condition texts and their frames.
    static constexpr int32_t TEXT_CONDITION_POOR = 9114;
    static constexpr int32_t TEXT_CONDITION_FAIR = 9115;
    static constexpr int32_t TEXT_CONDITION_GOOD = 9116;
    static constexpr int32_t TEXT_CONDITION_AFFLICTED = 9117;
    static constexpr int32_t CONDITION_GOOD_FRAME = 215;
    static constexpr int32_t CONDITION_FAIR_FRAME = 216;
    static constexpr int32_t CONDITION_POOR_FRAME = 217;
    // String-pool entries.
    static constexpr int32_t STR_EMPTY = 14;
    static constexpr int32_t STR_DISTANCE_UNIT = 201;
    static constexpr int32_t STR_MONEY_PREFIX = 202;
    // Panels whose offsets the painters read, and their parked offsets.
    static constexpr int32_t STATUS_PANEL = 0;
    static constexpr int32_t SCENE_PANEL = 1;
    static constexpr int32_t CONDITION_PANEL = 7;
    static constexpr int32_t CHANCE_PANEL = 8;
    static constexpr int32_t SCENE_HIDDEN = 170;
    static constexpr int32_t CONDITION_HIDDEN = -100;
    static constexpr int32_t CHANCE_HIDDEN = 100;
    static constexpr int32_t STRIP_Y = 57;      // centre of the strip with the scene panel in view
    static constexpr int32_t RAISED_LIFT = -50;
    static constexpr int32_t MAX_CHANCE_LEVEL = 6;

    // y: centre and baseline of the strip. message: the paint message.
    static void paintTravelScene(int32_t y, int32_t message);
    // y: offset of the status panel (0 in view).
    static void paintTravelStatus(int32_t message, int32_t y);

    // What the panel shows, from the status snapshot and the game state.
    // Whole distance units left on the leg, never below 0.
    static int32_t remainingDistance();
    // The chance level the row shows: 0 to 6.
    static int32_t chanceLevel();
    struct ConditionLook {
        int32_t text;
        int32_t frame;
    };
    static ConditionLook conditionLook();

    static inline int32_t& s_statusOffsetY = TravelPaint_statics.s_statusOffsetY;
    static inline int32_t& s_sceneRaised = TravelPaint_statics.s_sceneRaised;
    static inline int32_t& s_chancePanelY = TravelPaint_statics.s_chancePanelY;
};
