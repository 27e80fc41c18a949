// Pages 1 and 2 of the journal: the party's objectives (rows 0 to 19 of
// cGame::s_objectives that are not inactive) and the diary (the journal
// records the scripts wrote along the route, in day order), one entry at a
// time in the journal's text box with a counter below; LEFT and RIGHT (or
// the header's arrows, list-B ids 3 and 4) step through them with
// wrap-around. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct JournalListsStatics {
    int32_t s_objectiveSelected;   // the objective row shown, -1 none
    int32_t s_objectiveCount;      // rows 0 to 19 whose state is not 0
    int32_t s_objectivePosition;   // the shown row's rank among them, from 0
    ObjectArray* s_diaryRecords;   // the used records (short[5]) in day order
    int32_t s_diaryCount;
    int32_t s_diaryIndex;
};
extern JournalListsStatics JournalLists_statics;

class JournalLists {
public:
    static void createJournalObjectives(int32_t msg);
    static void updateJournalObjectives(int32_t msg);
    static void paintJournalObjectives(int32_t msg);
    static void createJournalDiary(int32_t msg);
    static void updateJournalDiary(int32_t msg);
    static void paintJournalDiary(int32_t msg);

    static constexpr int32_t SHOWN_OBJECTIVES = 20;
    // Words of a journal record.
    static constexpr int32_t RECORD_SCRIPT = 1;  // -1: an empty slot
    static constexpr int32_t RECORD_DAY = 2;
    static constexpr int32_t RECORD_TEXT = 4;
    static constexpr int32_t OBJECTIVE_TEXT = 5;  // word of an objective's definition

    // State icons of sprite 39 by objective state 1 to 4.
    static constexpr int32_t STATE_ICONS[] = {30, 29, 27, 28};

    static constexpr int32_t TEXT_OBJECTIVES = 9058;
    static constexpr int32_t TEXT_DIARY = 9085;
    static constexpr int32_t TEXT_DAY = 9087;
    static constexpr int32_t STR_COUNTER_SEPARATOR = 182;
    static constexpr int32_t STR_DAY_SEPARATOR = 184;

    static inline int32_t& s_objectiveSelected = JournalLists_statics.s_objectiveSelected;
    static inline int32_t& s_objectiveCount = JournalLists_statics.s_objectiveCount;
    static inline int32_t& s_objectivePosition = JournalLists_statics.s_objectivePosition;
    static inline ObjectArray*& s_diaryRecords = JournalLists_statics.s_diaryRecords;
    static inline int32_t& s_diaryCount = JournalLists_statics.s_diaryCount;
    static inline int32_t& s_diaryIndex = JournalLists_statics.s_diaryIndex;
};
