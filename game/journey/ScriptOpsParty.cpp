// The party, route and journal opcodes: member states, the selected member,
// names and looks, name labels, entering the next leg, leg entries added
// ahead of the party, entity scripts and the journal of the current location.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "game/journey/RandomEvents.h"
#include "game/journey/SceneActors.h"
#include "game/journey/ScriptOpsStatics.h"
#include "game/journey/cObject.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

ScriptOpsStatics ScriptOps_statics;
TV_STATIC_RUN(ClassId::cGame, ScriptOps_statics);

namespace {

using SM = ScriptMachine;
using Step = ScriptMachine::Step;
using GS = cGame::GameState;

// The two runs of texts adjoin: 17 illness kinds fill 8233 to 8249, and the injuries follow from
// 8250 to 8273.
constexpr int32_t kFirstIllnessText = 8233;  // state 0: kinds 0 to 16
constexpr int32_t kIllnessKinds = 17;
constexpr int32_t kFirstInjuryText = 8250;   // other states: kinds 0 to 23
constexpr int32_t kInjuryKinds = 24;
constexpr int32_t kLookSlots[] = {3, 4, 27};  // sprite slot by companion look

const int32_t* const a = ScriptMachine_statics.s_operands;

bool filled(const Array* x) { return x != nullptr && x->m_data != nullptr; }

Step fault(const char* why) {
    SM::s_fault = why;
    return Step::FAULT;
}

bool isWord(int32_t w) {
    const IntArray* state = cGame::s_gameState;
    return filled(state) && w >= 0 && w < state->m_length;
}
// Word w of the game state; reads 0 and writes nowhere without one.
int32_t& word(int32_t w) {
    static int32_t scratch;
    // The scratch word is zeroed on each access, so an earlier stray write is never read back. A
    // handler for which 0 would be a misleading answer must test isWord first.
    if (!isWord(w)) return scratch = 0;
    return cGame::s_gameState->data()[w];
}

bool isMember(int32_t type) { return type >= ScriptOps::FIRST_MEMBER && type <= ScriptOps::LAST_MEMBER; }
// The member states are neighbouring words in entity type order; the type must have passed
// isMember.
int32_t& memberState(int32_t type) { return word(GS::MEMBER_STATE + type - ScriptOps::FIRST_MEMBER); }

bool isLocation(int32_t l) { return l >= 0 && l < cGame::LOCATION_COUNT; }

// A distance or a day count kept in a short table.
int16_t toShort(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Checks the class id before the cast and the length before returning, so a caller may read the
// first `words` elements freely. With 0 words a row of any length will do.
template <class A>
A* rowOf(const ObjectArray* table, int32_t i, uint16_t classId, int32_t words) {
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    if (o == nullptr || o->m_classId != classId) return nullptr;
    A* r = static_cast<A*>(o);
    return filled(r) && r->m_length >= words ? r : nullptr;
}

// Row l of the leg table with every word the route reads, or null.
const int16_t* legRow(int32_t l) {
    const ShortArray* r = rowOf<ShortArray>(cGame::s_legs, l, ClassId::ShortArray, ScriptOps::LEG_LINK + 1);
    return r != nullptr ? r->data() : nullptr;
}

ShortArray* nameListOfLook(int32_t look) {
    switch (look) {
        case 1: return cGame::s_nameList1;
        case 2: return cGame::s_nameList2;
        // skip
        default: return cGame::s_nameList0;
    }
}

// The display list's entities, first to last, while f answers true.
template <class F>
void forEachListed(F f) {
    // The next pointer is read after f returns, so f must not free or unlink its entity.
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next)
        if (!f(e)) return;
}

// Stores {position, a2 .. a7} in the first free added-entry slot of the
// location and inserts it in the location's entries; dropped when all five
// slots are in use.
void addEntry(int32_t location, int64_t position) {
    ObjectArray* slots = rowOf<ObjectArray>(cGame::s_addedLegEntries, location, ClassId::ObjectArray,
                                            cGame::ADDED_LEG_ENTRIES);
    if (slots == nullptr) {
        DebugPrintf("cGame.ADD_SCENE_ENTRY: no added-entry table for location %d; nothing added", int(location));
        return;
    }
    for (int32_t k = 0; k < cGame::ADDED_LEG_ENTRIES; ++k) {
        ShortArray* e = rowOf<ShortArray>(slots, k, ClassId::ShortArray, cGame::LEG_ENTRY_WORDS);
        // A first word of -1 marks a free slot; a missing or short row is passed over.
        if (e == nullptr || e->data()[0] != -1) continue;
        e->data()[0] = toShort(position);
        // The operands are shifted by one against the words: a2 lands in word 1. The entry is
        // complete before it is handed on.
        for (int32_t v = 1; v < cGame::LEG_ENTRY_WORDS; ++v) e->data()[v] = int16_t(a[v + 1]);
        SceneActors::addSceneEntry(location, e);
        return;
    }
}

}  // namespace

// ---- operations ------------------------------------------------------------------

void ScriptOps::setMemberCondition(int32_t member, int32_t state) {
    if (!isMember(member)) {
        DebugPrintf("cGame.setMemberCondition: entity type %d is no party member; nothing changes", int(member));
        return;
    }
    // State -1 and states without a case of their own start no sound.
    if (state == 0 || state == 1 || state == LOST)
        cGame::playSound(cGame::SOUND_CHANNEL_MUSIC, AFFLICTION_SOUND, false);
    if (state == -1 || state == LOST) {
        word(GS::CONDITION_TIME) = 0;
        // Stops the channel the affliction sound plays on. LOST clears the timer too but lets the
        // sound just started play.
        if (state == -1) cGame::stopSound(cGame::SOUND_CHANNEL_MUSIC);
    }
    if (state == 0) {
        const int32_t k = cGame::getRandom(0, kIllnessKinds);
        word(GS::AFFLICTION_KIND) = k;
        word(GS::MESSAGE_TEXT) = kFirstIllnessText + k;
        // Kinds 0 to 2 get 4, 3 to 6 get 8 and the rest 12. Kind 5 shows text 8238 with a time of
        // 8, which passDays uses up in four days.
        word(GS::CONDITION_TIME) = k < 3 ? 4 : k < 7 ? 8 : 12;
    } else if (state != -1 && state != LOST) {
        const int32_t k = cGame::getRandom(0, kInjuryKinds);
        word(GS::AFFLICTION_KIND) = k;
        word(GS::MESSAGE_TEXT) = kFirstInjuryText + k;
        word(GS::CONDITION_TIME) = k < 15 ? 4 : 12;
    }
    // Each member has a state word, but the kind, text and timer are single words for the party,
    // so a new affliction replaces those of an earlier one.
    memberState(member) = state;
}

void ScriptOps::partyRefreshLook() {
    RandomEvents::pickUnusedName(cGame::s_nameList1, 1);
    for (int32_t i = 0; i < GS::COMPANION_LOOK_COUNT; ++i) {
        // The look is reset before it chooses the list, so each companion's name is picked with
        // list 0.
        word(GS::COMPANION_LOOK + i) = 0;
        RandomEvents::pickUnusedName(nameListOfLook(word(GS::COMPANION_LOOK + i)), i + 2);
    }
    forEachListed([](cObject* e) {
        if (e->type < FIRST_COMPANION || e->type > LAST_MEMBER) return true;
        const int32_t look = word(GS::COMPANION_LOOK + e->type - FIRST_COMPANION);
        // A look outside the table falls back to slot 3, the sprite of look 0.
        e->spriteSlot = kLookSlots[look >= 0 && look < int32_t(std::size(kLookSlots)) ? look : 0];
        e->player = nullptr;
        // The request is processed at once, so the load has been handled before the entity is
        // updated as NEW.
        cGame::requestSprite(e->spriteSlot, cGame::SPRITE_REQ_LOAD, 0, 1);
        cGame::processSpriteRequests();
        e->state = cObject::State::NEW;
        cObject::update(e);
        // A pending exception ends the walk, and animate isn't run on an entity whose update
        // failed.
        if (getPendingException() != nullptr) return false;
        cObject::animate(e);
        return getPendingException() == nullptr;
    });
}

void ScriptOps::markLocationVisited() {
    ByteArray* visited = cGame::s_visited;
    // Marks the location the party is still at, so callers must come here before they change
    // CURRENT_LOCATION.
    const int32_t l = word(GS::CURRENT_LOCATION);
    if (filled(visited) && l >= 0 && l < visited->m_length)
        visited->data()[l] = 1;
    else
        DebugPrintf("cGame.markLocationVisited: location %d is outside the visited table", int(l));
    // These counters belong to one leg and restart even when the location couldn't be marked.
    cGame::s_nextLegEntry = 0;
    s_journalCount = 0;
    word(GS::NEXT_EVENT_MARK) = 0;
}

void ScriptOps::addJournalRecord(int32_t slot, int32_t script, int32_t a0, int32_t a1) {
    // Records past the last slot are dropped without a log line; addJournal may count beyond it.
    if (slot < 0 || slot >= cGame::JOURNAL_RECORDS) return;
    const ObjectArray* records = rowOf<ObjectArray>(cGame::s_journal, word(GS::CURRENT_LOCATION),
                                                    ClassId::ObjectArray, cGame::JOURNAL_RECORDS);
    ShortArray* r = rowOf<ShortArray>(records, slot, ClassId::ShortArray, cGame::JOURNAL_WORDS);
    if (r == nullptr) {
        DebugPrintf("cGame.addJournalRecord: no journal for location %d; record not kept",
                    int(word(GS::CURRENT_LOCATION)));
        return;
    }
    // The distance and the day are held to the short's range.
    r->data()[0] = toShort(word(GS::LEG_DISTANCE) >> 8);
    r->data()[1] = int16_t(script);
    // Days are stored counting from one: a record made with DAYS_ELAPSED at 0 says day 1.
    r->data()[2] = toShort(int64_t(word(GS::DAYS_ELAPSED)) + 1);
    r->data()[3] = int16_t(a0);
    r->data()[4] = int16_t(a1);
}

void ScriptOps::updateLegLink(int32_t location) {
    IntArray* link = cGame::s_legLink;
    if (!filled(link) || link->m_length < 1) return;
    const int16_t* row = legRow(location);
    // One shared slot holds the answer for the location asked last, so it must be read before the
    // next call. Without bit 0 in the flags, or without a row, it is -1.
    link->data()[0] = row != nullptr && (row[LEG_FLAGS] & 1) != 0 ? row[LEG_LINK] : -1;
}

void ScriptOps::advanceLegDistance(int32_t distance) {
    static bool noScroll = false;
    // Only scene 0 scrolls; the entry index below moves on in other scenes too.
    if (word(GS::SCENE) == 0) {
        if (SM::s_scrollBackgroundHook != nullptr) {
            SM::s_scrollBackgroundHook(distance);
        } else if (!noScroll) {
            noScroll = true;
            DebugPrintf("cGame.advanceLegDistance: no travel view to scroll");
        }
    }
    const ObjectArray* group =
        rowOf<ObjectArray>(cGame::s_legEntries, word(GS::CURRENT_LOCATION), ClassId::ObjectArray, 0);
    const int32_t count = group != nullptr ? group->m_length : 0;
    // The distance must already be stored in LEG_DISTANCE; the argument serves only the scroll.
    const int32_t reached = word(GS::LEG_DISTANCE) >> 8;
    while (cGame::s_nextLegEntry >= 0 && cGame::s_nextLegEntry < count) {
        const ShortArray* e = rowOf<ShortArray>(group, cGame::s_nextLegEntry, ClassId::ShortArray, 1);
        // An entry exactly at the reached distance stays next: with entries at 10, 20 and 30 and
        // 20 reached, the index stops at 1. It never moves back here, so the entries must be in
        // ascending order.
        if (e == nullptr || e->data()[0] >= reached) break;
        ++cGame::s_nextLegEntry;
    }
}

// ---- handlers --------------------------------------------------------------------

Step ScriptOps::setMemberConditionOp(int32_t*) {
    const int32_t m = word(GS::SELECTED_MEMBER);
    // Nobody selected is no fault. selectAfflictedMember leaves -1 when it finds no one, so a
    // script can run the two in a row.
    if (m == -1) return Step::NEXT;
    if (!isMember(m)) return fault("the selected member is no party member");
    setMemberCondition(m, a[0]);
    return Step::NEXT;
}

Step ScriptOps::selectAfflictedMember(int32_t*) {
    // Without a game state each member state would read 0, which counts as afflicted, and the
    // first member would be chosen.
    if (!isWord(GS::COUNT - 1)) return fault("no game state");
    word(GS::SELECTED_MEMBER) = -1;
    for (int32_t t = FIRST_MEMBER; t <= LAST_MEMBER; ++t) {
        // The first match in entity type order wins, so a later afflicted member is reached only
        // once the earlier ones have changed state.
        if (memberState(t) == 0 || memberState(t) == 1) {
            word(GS::SELECTED_MEMBER) = t;
            break;
        }
    }
    return Step::NEXT;
}

Step ScriptOps::selectRandomMember(int32_t*) {
    if (!isWord(GS::COUNT - 1)) return fault("no game state");
    int32_t r = cGame::getRandom(0, 3);
    bool allLost = true;
    for (int32_t t = FIRST_COMPANION; t <= LAST_MEMBER; ++t) allLost = allLost && memberState(t) == LOST;
    // This case must leave before the loop below, which would never end with all companions lost.
    if (allLost) {
        word(GS::SELECTED_MEMBER) = memberState(FIRST_MEMBER + 1) == LOST ? FIRST_MEMBER : FIRST_MEMBER + 1;
        return Step::NEXT;
    }
    do {
        // Tries the companion after the drawn one and goes round: a draw of 0 tries 1, then 2,
        // then 0. The 3 must match the range tested above, or the loop could miss the one who is
        // left.
        r = (r + 1) % 3;
        word(GS::SELECTED_MEMBER) = FIRST_COMPANION + r;
    } while (memberState(FIRST_COMPANION + r) == LOST);
    return Step::NEXT;
}

Step ScriptOps::startMemberCinematic(int32_t*) {
    // The cinematics of the members are numbered in a row from a0: with FIRST_MEMBER + 2 selected,
    // a0 + 2 starts.
    startCinematicOrPass(a[0] - FIRST_MEMBER + word(GS::SELECTED_MEMBER));
    return Step::NEXT;
}

Step ScriptOps::refreshParty(int32_t*) {
    // Without this test the looks would go to the scratch word and be lost.
    if (!isWord(GS::COUNT - 1)) return fault("no game state");
    partyRefreshLook();
    return Step::NEXT;
}

Step ScriptOps::partyLabels(int32_t*) {
    // Set before the walk because the lambda reads the flag for each entity.
    s_partyLabels = a[0] != 0;
    forEachListed([](cObject* e) {
        if (!e->isPartyMember()) return true;
        if (!s_partyLabels) {
            e->labelTime = -1;
            return true;
        }
        ObjectArray* names = cGame::s_partyNames;
        // Name 0 belongs to FIRST_MEMBER. An index past the table gives a null name.
        const int32_t n = e->type - FIRST_MEMBER;
        Object* name = filled(names) && n < names->m_length ? names->data()[n] : nullptr;
        e->showLabel(static_cast<String*>(name), cObject::LABEL_HOLD);
        return true;
    });
    return Step::NEXT;
}

Step ScriptOps::enterLeg(int32_t*) {
    // Both tests come before the first store, so a fault leaves the old leg as it was.
    if (!isLocation(a[0])) return fault("no such route location");
    if (!isWord(GS::COUNT - 1)) return fault("no game state");
    // The leg's distance is added before it is zeroed below. Its fraction is dropped, so 12.5 adds
    // 12, and the sum saturates instead of wrapping.
    word(GS::DISTANCE_DONE) = cGame::saturate(int64_t(word(GS::DISTANCE_DONE)) + (word(GS::LEG_DISTANCE) >> 8));
    word(GS::LEG_DISTANCE) = 0;
    word(GS::LEG_DAYS) = 0;
    // Must come before the location changes, or the new location would be marked instead of the
    // one left.
    markLocationVisited();
    word(GS::CURRENT_LOCATION) = a[0];
    // Runs last, when the location, distance and day count already describe the new leg.
    if (word(GS::SCENE) == 0) SceneActors::buildSceneActors();
    return Step::NEXT;
}

Step ScriptOps::setObjectScript(int32_t*) {
    if (a[0] < 0 || a[0] >= cObject::TYPE_COUNT) return fault("no such entity type");
    cObject* e = cObject::entityOfType(a[0]);
    // A missing entity is logged and the script goes on; only a type outside the range ends it.
    if (e == nullptr) {
        DebugPrintf("cGame.SET_OBJECT_SCRIPT: the scene has no entity of type %d; script %d not given",
                    int(a[0]), int(a[1]));
        return Step::NEXT;
    }
    e->scriptId = a[1];
    return Step::NEXT;
}

Step ScriptOps::addJournal(int32_t* c) {
    addJournalRecord(s_journalCount, c[SM::SCRIPT], a[0], a[1]);
    // Counts the attempt even when no record was kept, so this is the next slot to use and not the
    // number of records. markLocationVisited restarts it.
    ++s_journalCount;
    return Step::NEXT;
}

Step ScriptOps::addSceneEntry(int32_t*) {
    // A given location takes a1 as a position on its leg; -1 takes a1 as a distance ahead of the
    // party.
    if (a[0] != -1) {
        if (!isLocation(a[0])) return fault("no such route location");
        addEntry(a[0], a[1]);
        return Step::NEXT;
    }
    const int32_t c = word(GS::CURRENT_LOCATION);
    const int16_t* current = legRow(c);
    if (current == nullptr) {
        DebugPrintf("cGame.ADD_SCENE_ENTRY: no leg row for location %d; nothing added", int(c));
        return Step::NEXT;
    }
    const int32_t d = word(GS::LEG_DISTANCE) >> 8;
    // On a leg of 100 with 90 done, an entry 25 ahead lies 15 into the next leg. One 10 ahead
    // gives 0 and still belongs to this leg, at 100.
    const int32_t rest = d - current[LEG_LENGTH] + a[1];  // past the end of the current leg
    if (rest <= 0) {
        addEntry(c, int64_t(a[1]) + d);
        return Step::NEXT;
    }
    int32_t targets[MAX_FOLLOWING];
    int32_t n = 0;
    const int32_t rows = filled(cGame::s_legs) ? cGame::s_legs->m_length : 0;
    for (int32_t l = 0; l < rows && n < MAX_FOLLOWING; ++l) {
        // Refreshes the shared link slot for row l, so it must come before `linked` is read. After
        // the loop the slot holds the answer for the last row looked at.
        updateLegLink(l);
        const int16_t* row = legRow(l);
        const bool linked = filled(cGame::s_legLink) && cGame::s_legLink->data()[0] == 1;
        // A leg follows when its key equals the current leg's parent word and its link isn't 1.
        // Followers beyond MAX_FOLLOWING are left out.
        if (row != nullptr && row[LEG_KEY] == current[LEG_PARENT] && !linked) targets[n++] = l;
    }
    // Each following leg gets its own entry at the same distance from its start. With no follower
    // nothing is added.
    for (int32_t k = 0; k < n; ++k) addEntry(targets[k], rest);
    return Step::NEXT;
}
