// The party's status judged in words: the reserve, stock and condition as a
// share of their capacity, the pace of the current leg, the verdict the
// status summary gives (and tallies for the final score), and the status
// block of eight rows that the summary and the journal's status page draw.
// Game thread only.
#pragma once

#include <cstdint>

class String;
class TNLibPlayer;

struct StatusLevelsStatics {
    int32_t s_statusLevels[3];    // reserve, stock, condition in % of capacity (may pass 100)
    int32_t s_statusPace;         // PACE_ON_TIME, PACE_LATE or PACE_VERY_LATE
    TNLibPlayer* s_statusPlayer;  // the verdict animation (sprite slot 42)
};
extern StatusLevelsStatics StatusLevels_statics;

class StatusLevels {
public:
    // Indices of s_statusLevels.
    static constexpr int32_t RESERVE = 0;
    static constexpr int32_t STOCK = 1;
    static constexpr int32_t CONDITION = 2;

    // Bands of a percentage.
    static constexpr int32_t BAND_BAD = 0;     // 33 and under
    static constexpr int32_t BAND_MEDIUM = 1;  // 34 to 66
    static constexpr int32_t BAND_GOOD = 2;    // 67 and over
    static int32_t band(int32_t percent);

    // Pace bands of the current leg.
    static constexpr int32_t PACE_VERY_LATE = 0;
    static constexpr int32_t PACE_LATE = 1;
    static constexpr int32_t PACE_ON_TIME = 2;
    // On time below legLength / divisor days, late below legLength / 40
    // more; a divisor of 0 counts as a quotient of 0.
    static int32_t paceBand(int32_t legDays, int32_t legLength, int32_t divisor);

    // The verdict of the three tallies, ties going to good, then medium: a
    // BAND_ value.
    static int32_t verdict(int32_t good, int32_t medium, int32_t bad);

    // The three percentages from the status snapshot's shown values.
    static void computePercentages();
    // Once per status summary: the percentages, the tallies of the three
    // quantities and the pace, the verdict (one more in its SCORE_TALLY
    // word) and a new verdict player.
    static void updateStatusLevels();

    // Page 3 of the journal: the percentages on create; the right soft key
    // closes the journal at once; the title over the status block.
    static void createJournalStatus();
    static void updateJournalStatus(int32_t msg);
    static void paintJournalStatus(int32_t msg);

    // The eight rows from y down, 30 px apart, centred on the screen; the
    // y below the block (y + 240).
    static int32_t drawStatusPage(int32_t y);
    // The label right-aligned at x, the value on its plate 100 px further.
    static void drawStatusRow(String* label, String* value, int32_t x, int32_t y);
    // The value text of a row (0 to 7) of the block, from the game state and
    // the last percentages; never null.
    static String* rowValue(int32_t row);

    // Texts of the block.
    static constexpr int32_t TEXT_JOURNAL_TITLE = 9089;
    static constexpr int32_t TEXT_DISTANCE = 9090;
    static constexpr int32_t TEXT_DAYS = 9091;
    static constexpr int32_t TEXT_PACE = 9092;
    static constexpr int32_t TEXT_CONDITION = 9093;
    static constexpr int32_t TEXT_PARTY = 9094;
    static constexpr int32_t TEXT_STOCK = 9095;
    static constexpr int32_t TEXT_RATIONS = 9096;
    static constexpr int32_t TEXT_RESERVE = 9097;
    static constexpr int32_t TEXT_CHANCE = 9098;
    static constexpr int32_t TEXT_CHANCE_EVEN = 9099;
    static constexpr int32_t TEXT_CHANCE_ABOVE = 9100;
    static constexpr int32_t TEXT_CHANCE_BELOW = 9101;
    static constexpr int32_t TEXT_GOOD = 9108;
    static constexpr int32_t TEXT_MEDIUM = 9109;
    static constexpr int32_t TEXT_BAD = 9110;
    static constexpr int32_t TEXT_CONDITION_BAD = 9114;
    static constexpr int32_t TEXT_AFFLICTED = 9117;
    // String-pool pieces appended to values.
    static constexpr int32_t STR_PARTY_SUFFIX = 183;
    static constexpr int32_t STR_BELOW_SEPARATOR = 184;
    static constexpr int32_t STR_ABOVE_SEPARATOR = 216;

    static constexpr int32_t ROWS = 8;
    static constexpr int32_t ROW_PITCH = 30;
    static constexpr int32_t PLATE_FRAME = 25;  // sprite 39: the value's plate
    static constexpr int32_t VERDICT_SLOT = 42;
    static constexpr int32_t VERDICT_Y = 422;

    static inline int32_t (&s_statusLevels)[3] = StatusLevels_statics.s_statusLevels;
    static inline int32_t& s_statusPace = StatusLevels_statics.s_statusPace;
    static inline TNLibPlayer*& s_statusPlayer = StatusLevels_statics.s_statusPlayer;
};
