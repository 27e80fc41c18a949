/*
 * Shows the objectives and the diary one entry at a time. For either list the create method
 * gathers the entries and lays out the first, the update method moves the selection on LEFT or
 * RIGHT and lays out the new entry, and the paint method draws what the text box then holds. That
 * box is named in the widget word of the message's target screen; its text is laid out when the
 * selection is set, not in each paint. The selection, counts and records live in
 * JournalLists_statics, which create has to fill before update or paint runs.
 */
#include "game/screens/JournalLists.h"

#include <utility>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/Journal.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

// Storage behind the references of the same names in JournalLists; a write through either reaches
// the same field.
JournalListsStatics JournalLists_statics;
TV_STATIC_RUN(ClassId::cGame, JournalLists_statics, &JournalListsStatics::s_diaryRecords);

namespace {

using G = cGame;
using Key = cGame::GameKey;
using Screen = cGame::Screen;
using JL = JournalLists;
using IC = ItemCatalogue;
using namespace screen_parts;

// The entry's text box, the day line and the counter.
constexpr int32_t kObjectiveTextY = 235, kObjectiveTextWidth = 280;
constexpr int32_t kDiaryTextY = 235, kDiaryTextWidth = 320;
constexpr int32_t kTextHeight = 240;
constexpr int32_t kTextFont = 0;
constexpr int32_t kDayY = 75;
constexpr int32_t kCounterY = 450;
constexpr int32_t kIconDx = 36, kIconDy = 8;
// The header's arrows and their zones (list-B ids LEFT and RIGHT).
constexpr int32_t kLeftZoneX = 127, kRightZoneX = 467, kZoneY = 14, kZoneW = 46, kZoneH = 42;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }
int32_t textBox(int32_t msg) { return screen(G::messageWord(msg, G::Message::target), Screen::widget); }

// Row i of a table of short arrays, or null when the table is missing, i is out of range, or the
// entry is empty or of another class. Callers lean on this: they test the result for null and do
// not look at the table again.
ShortArray* shortRow(ObjectArray* table, int32_t i) {
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    return o != nullptr && o->m_classId == ClassId::ShortArray && filled(static_cast<ShortArray*>(o))
               ? static_cast<ShortArray*>(o)
               : nullptr;
}

// A row that cannot be read counts as state 0, so it is passed over like an inactive objective.
int32_t objectiveState(int32_t row) {
    ShortArray* r = shortRow(G::s_objectives, row);
    return r != nullptr && r->m_length > 0 ? r->data()[0] : 0;
}

// Gives -1 in place of a text id when the definition is missing or too short to hold word 5.
int32_t objectiveText(int32_t row) {
    ShortArray* def = shortRow(G::s_objectiveDefs, row);
    return def != nullptr && def->m_length > JL::OBJECTIVE_TEXT ? def->data()[JL::OBJECTIVE_TEXT] : -1;
}

void showObjective(int32_t msg) {
    G::setTextBox(textBox(msg), objectiveText(JL::s_objectiveSelected), UIINGAME::s_objectivesTextX, kObjectiveTextY,
                  kObjectiveTextWidth, kTextHeight, kTextFont, 0);
}

ShortArray* diaryRecord(int32_t i) { return shortRow(JL::s_diaryRecords, i); }

int32_t recordWord(ShortArray* r, int32_t w) { return r != nullptr && r->m_length > w ? r->data()[w] : -1; }

void showDiaryRecord(int32_t msg) {
    G::setTextBox(textBox(msg), recordWord(diaryRecord(JL::s_diaryIndex), JL::RECORD_TEXT), UIINGAME::s_diaryTextX,
                  kDiaryTextY, kDiaryTextWidth, kTextHeight, kTextFont, 0);
}

// The used records of every location's journal, location by location.
void collectRecords(std::vector<ShortArray*>& out) {
    ObjectArray* journal = G::s_journal;
    for (int32_t l = 0; filled(journal) && l < journal->m_length; ++l) {
        Object* o = journal->data()[l];
        if (o == nullptr || o->m_classId != ClassId::ObjectArray) continue;
        auto* slots = static_cast<ObjectArray*>(o);
        for (int32_t s = 0; filled(slots) && s < slots->m_length; ++s) {
            ShortArray* r = shortRow(slots, s);
            // The length is tested before the script word is read. The pointer itself is
            // collected, so the diary shares its records with the journal.
            if (r != nullptr && r->m_length >= G::JOURNAL_WORDS && r->data()[JL::RECORD_SCRIPT] != -1) out.push_back(r);
        }
    }
}

// Moves the player on by the frame's time before drawing it, so one call per paint is right; a
// second would run the animation at double speed.
void advanceAndRender(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->update(G::s_frameTime);
    p->render();
}

// The header's arrows, pressed while their zone is down, and their zones
// once after a change while the journal is on top.
void drawArrows(int32_t msg) {
    advanceAndRender(zonePressedB(0) ? IC::s_arrowLeft : hudPlayer(Journal::LEFT_ARROW_PLAYER));
    advanceAndRender(zonePressedB(1) ? IC::s_arrowRight : hudPlayer(Journal::RIGHT_ARROW_PLAYER));
    if (!G::s_zonesDirtyB || !G::isInputFor(msg)) return;
    // Appends after the zones already in list B instead of starting at 0. Clearing the dirty flag
    // at the end keeps later paints from adding the same two zones again.
    int32_t n = G::s_zoneCountB;
    n = G::addTouchZone(G::s_touchZonesB, n, 2, kLeftZoneX, kZoneY, kZoneW, kZoneH, Key::LEFT);
    n = G::addTouchZone(G::s_touchZonesB, n, 2, kRightZoneX, kZoneY, kZoneW, kZoneH, Key::RIGHT);
    G::s_zoneCountB = n;
    G::s_zonesDirtyB = false;
}

void drawCounter(int32_t position, int32_t count) {
    // Positions count from 0 but are shown from 1: position 2 of 5 is drawn as 3, the separator,
    // 5.
    drawText(0, 0, join(number(position + 1), getStringConstant(JL::STR_COUNTER_SEPARATOR), number(count)),
             G::s_screenWidth / 2, kCounterY, CENTRED);
}

void drawTitle(int32_t textId) {
    drawText(Journal::TITLE_FONT, Journal::TITLE_PALETTE, text(textId), UIINGAME::s_journalX, Journal::HEADER_Y,
             CENTRED);
}

}  // namespace

// ---- objectives ------------------------------------------------------------------------

void JournalLists::createJournalObjectives(int32_t msg) {
    // The hook runs before the rows are counted, so state changes it makes show in the count and
    // in the first entry.
    if (G::s_updateObjectivesHook != nullptr) {
        G::s_updateObjectivesHook();
    } else {
        static bool logged = false;
        if (!logged) DebugPrintf("cGame.createJournalObjectives: no objective rules; the states are shown as they are");
        logged = true;
    }
    s_objectiveSelected = -1;
    s_objectiveCount = 0;
    s_objectivePosition = 0;
    // Every open row is counted, but only the first becomes the selection, which fits the rank 0
    // set above. With no open row the selection stays -1 and paint stops after the title.
    for (int32_t r = 0; r < SHOWN_OBJECTIVES; ++r) {
        if (objectiveState(r) == 0) continue;
        ++s_objectiveCount;
        if (s_objectiveSelected == -1) {
            s_objectiveSelected = r;
            showObjective(msg);
        }
    }
}

void JournalLists::updateJournalObjectives(int32_t msg) {
    // A touched zone wins over the keys, and LEFT wins over RIGHT when both are released in one
    // frame.
    const int32_t key = G::s_zoneId != 0                  ? G::s_zoneId
                        : G::isKeyReleased(Key::LEFT)     ? Key::LEFT
                        : G::isKeyReleased(Key::RIGHT)    ? Key::RIGHT
                                                          : Key::NONE;
    if (s_objectiveCount > 0 && (key == Key::LEFT || key == Key::RIGHT)) {
        const int32_t step = key == Key::LEFT ? -1 : 1;
        // The rank moves once per press, not once per row tried, because closed rows have no rank.
        // With rows 2, 5 and 9 open and 9 shown (rank 2), RIGHT makes the rank 3, passes rows 10
        // to 19, wraps to row 0 with rank 0 and stops at row 2.
        s_objectivePosition += step;
        G::playSound(G::SOUND_CHANNEL_EFFECTS, Journal::LIST_SOUND, false);
        // The search wraps round and ends on an open row, this one at the latest.
        for (int32_t tries = 0; tries <= SHOWN_OBJECTIVES; ++tries) {
            s_objectiveSelected += step;
            if (s_objectiveSelected >= SHOWN_OBJECTIVES) {
                s_objectiveSelected = 0;
                s_objectivePosition = 0;
            } else if (s_objectiveSelected < 0) {
                // Going down from row 19, the first open row met is the last one, hence the rank
                // count - 1.
                s_objectiveSelected = SHOWN_OBJECTIVES - 1;
                s_objectivePosition = s_objectiveCount - 1;
            }
            if (objectiveState(s_objectiveSelected) != 0) break;
        }
        showObjective(msg);
        return;
    }
    if (Journal::closeAsked()) Journal::close(msg);
}

void JournalLists::paintJournalObjectives(int32_t msg) {
    drawTitle(TEXT_OBJECTIVES);
    if (s_objectiveCount == 0) return;
    const int32_t box = textBox(msg);
    G::paintTextBox(box, 0, 0, 0, LEFT | TOP);
    const int32_t state = objectiveState(s_objectiveSelected);
    IntArray* record = filled(G::s_textBoxes) && box >= 0 && box < G::s_textBoxes->m_length
                           ? static_cast<IntArray*>(G::s_textBoxes->data()[box])
                           : nullptr;
    // The record's x and y are taken as the box's centre: half the width and height lead to its
    // top left corner, and the icon goes 36 further left and 8 down. State 3 uses STATE_ICONS[2],
    // frame 27; a state outside 1 to 4 has no icon.
    if (state >= 1 && state <= 4 && filled(record)) {
        const int32_t* w = record->data();
        paintFrame(SLOT_PARCHMENT, STATE_ICONS[state - 1], w[G::TextBox::X] - w[G::TextBox::WIDTH] / 2 - kIconDx,
                   w[G::TextBox::Y] - w[G::TextBox::HEIGHT] / 2 + kIconDy);
    }
    // With a single entry a step would come back to the same one, so no arrows are offered.
    if (s_objectiveCount >= 2) drawArrows(msg);
    drawCounter(s_objectivePosition, s_objectiveCount);
}

// ---- diary ---------------------------------------------------------------------------------

void JournalLists::createJournalDiary(int32_t msg) {
    s_diaryIndex = 0;
    std::vector<ShortArray*> used;
    collectRecords(used);
    s_diaryCount = int32_t(used.size());
    s_diaryRecords = newObjectArray(s_diaryCount);
    // Without storage the count drops to 0, since update and paint test the count and not the
    // array.
    if (!filled(s_diaryRecords) && s_diaryCount > 0) {
        s_diaryCount = 0;
        return;
    }
    for (int32_t i = 0; i < s_diaryCount; ++i) s_diaryRecords->data()[i] = used[size_t(i)];
    // An exchange sort by day; records of one day keep the order it leaves them in.
    Object** r = s_diaryRecords->data();
    // Days 3, 3, 1 show the effect on equal days: the first pass swaps places 0 and 2, giving 1,
    // 3, 3 with the two records of day 3 in reversed order.
    for (int32_t i = 0; i < s_diaryCount; ++i) {
        for (int32_t j = i + 1; j < s_diaryCount; ++j) {
            if (recordWord(diaryRecord(j), RECORD_DAY) < recordWord(diaryRecord(i), RECORD_DAY)) std::swap(r[i], r[j]);
        }
    }
    if (s_diaryCount > 0) showDiaryRecord(msg);
}

void JournalLists::updateJournalDiary(int32_t msg) {
    const int32_t key = Journal::frameKey();
    if (s_diaryCount > 0 && (key == Key::LEFT || key == Key::RIGHT)) {
        G::playSound(G::SOUND_CHANNEL_EFFECTS, Journal::LIST_SOUND, false);
        // The count is added before 1 is taken off so that the remainder cannot be negative: with
        // 4 records, LEFT from 0 gives (0 + 4 - 1) % 4 = 3.
        s_diaryIndex = key == Key::RIGHT ? (s_diaryIndex + 1) % s_diaryCount
                                         : (s_diaryIndex + s_diaryCount - 1) % s_diaryCount;
        showDiaryRecord(msg);
        return;
    }
    if (Journal::closeAsked()) Journal::close(msg);
}

void JournalLists::paintJournalDiary(int32_t msg) {
    drawTitle(TEXT_DIARY);
    if (s_diaryCount == 0) return;
    drawText(0, 0,
             join(text(TEXT_DAY), getStringConstant(STR_DAY_SEPARATOR),
                  number(recordWord(diaryRecord(s_diaryIndex), RECORD_DAY))),
             UIINGAME::s_diaryPagerX, kDayY, CENTRED);
    G::paintTextBox(textBox(msg), 0, 0, 0, LEFT | TOP);
    if (s_diaryCount >= 2) drawArrows(msg);
    drawCounter(s_diaryIndex, s_diaryCount);
}
