// The status summary (ScreenType::STATUS_SUMMARY), pushed by a script with
// its view in Screen.widget: 0 the status view (the status block, the pace
// and the verdict, which counts once per opening), any other value the
// journey's results (evaluated once, at creation). It slides in on the
// parchment of panel 5; a tap or FIRE closes it and raises SCREEN_CLOSED.
// Game thread only.
#pragma once

#include <cstdint>

class StatusSummary {
public:
    static void handleStatusSummaryScreen(int32_t msg);
    // The pace row's value: on time, late, and very late for any other band.
    static int32_t paceText(int32_t pace);

    static constexpr int32_t STATUS_VIEW = 0;
    static constexpr int32_t PARCHMENT_PANEL = 5;
    static constexpr int32_t OPEN_SOUND = 37;

    static constexpr int32_t TEXT_TITLE = 9088;
    static constexpr int32_t TEXT_ON_TIME = 9111;
    static constexpr int32_t TEXT_VERY_LATE = 9112;
    static constexpr int32_t TEXT_LATE = 9113;
    static constexpr int32_t TEXT_FIRST_START_CHOICE = 2124;
    static constexpr int32_t START_CHOICES = 3;
    static constexpr int32_t TEXT_HINT = 2133;
    static constexpr int32_t STR_LOCATION_SUFFIX = 207;
    static constexpr int32_t STR_RESULTS_TITLE = 208;
    static constexpr int32_t STR_START = 209;
    static constexpr int32_t STR_MONEY = 210;
    static constexpr int32_t STR_GOOD = 211;
    static constexpr int32_t STR_MEDIUM = 212;
    static constexpr int32_t STR_BAD = 213;
    static constexpr int32_t STR_TITLE_LINE = 214;
    static constexpr int32_t STR_SCORE_LINE = 215;
    static constexpr int32_t END_TITLES = 7;  // cGame::s_scoreLabels
};
