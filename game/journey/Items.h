// The rules of the catalogue items of group 0 and of the objectives, over
// the game-state array and cGame::s_objectives. Game thread only.
#pragma once

#include <cstdint>

class Items {
public:
    static constexpr int32_t ITEM_COUNT = 13;             // items 0 to 12 have effects
    static constexpr int32_t CLOSABLE_OBJECTIVES = 20;    // updateObjectives closes only these
    // Objective row words and states.
    static constexpr int32_t OBJ_STATE = 0;
    static constexpr int32_t OBJ_OPENED_DAY = 1;
    static constexpr int32_t OBJ_PROGRESS = 2;
    static constexpr int32_t STATE_COUNTING = 1;
    static constexpr int32_t STATE_OPEN = 2;
    static constexpr int32_t STATE_CLOSED = 4;
    // Words of an objective definition.
    static constexpr int32_t DEF_DEADLINE = 2;            // progress units, -1 none
    static constexpr int32_t DEF_REGION = 4;

    // The effect of a bought item (none above 12), then the caps of stock,
    // travel reserve, chance bonus and chance level.
    static void applyItemEffect(int32_t item);
    // Changes one word of an objective: field 2 adds to the progress;
    // opening (state 1) an objective not already counting records the day
    // and clears the progress; states 2 and 3 play the objective sound.
    static void setObjectiveState(int32_t objective, int32_t field, int32_t value);
    // Closes the open objectives among the first 20 whose progress passed
    // the deadline or whose region the party has left.
    static void updateObjectives();

    // The ambient paths' region test (definition word 4); unset, no
    // objective closes on leaving its region (logged once).
    static inline bool (*s_hasLeftRegionHook)(int32_t condition) = nullptr;
};
