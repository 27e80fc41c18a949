// The scene actors of the travel view: the table built from the current
// location's leg entries and the leg table, moved by the scroll, drawn by the
// travel scene painter; and the sorted insertion of leg entries.
#include "game/journey/SceneActors.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/journey/Sky.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

SceneActorsStatics SceneActors_statics;
TV_STATIC_RUN(ClassId::cGame, SceneActors_statics, &SceneActorsStatics::s_sceneActors,
              &SceneActorsStatics::s_sceneActorPlayers);

namespace {

using GS = cGame::GameState;

// Row lengths that rowOf demands at least, so code holding a row can index it by the constants
// below without further checks.
constexpr int32_t kActorWords = 5;
// With 20 rows this is 17: roadside actors take at most rows 0..16, leaving 17..19 for the start
// post and the two posts at the end of the leg.
constexpr int32_t kMaxRoadside = SceneActors::MAX_ACTORS - 3;  // room for the three posts
constexpr int32_t kEntryWords = 7;
constexpr int32_t kLegWords = 7;
constexpr int32_t kKindWords = 2;
// Leg entry values.
constexpr int32_t kEntryPosition = 0;
constexpr int32_t kEntryType = 1;
constexpr int32_t kEntryActorKey = 3;
constexpr int32_t kEntryLevel = 4;  // with 5 and 6 the actor's height; -1 none
constexpr int32_t kEntryLow = 5;
constexpr int32_t kEntryHigh = 6;
constexpr int32_t kActorEntry = 3;  // the entry type that shows an actor
// Leg table values.
constexpr int32_t kLegLength = 0;
constexpr int32_t kLegKey = 4;
constexpr int32_t kLegParentKey = 5;
constexpr int32_t kLegEndStyle = 6;
// Actor types.
constexpr int32_t kPostStyle0 = 6;  // also for end style 2
constexpr int32_t kPostStyle1 = 7;
constexpr int32_t kEndPost = 8;
constexpr int32_t kHeightStep = 10;  // px per level outside the entry's range
constexpr int32_t kPartyPlayer = 0;
constexpr int32_t kPartyAnim = 1;

// These flags are not cleared again, so each of the four messages appears once per run even though
// the scene is rebuilt many times.
bool g_tooManyLogged = false;
bool g_noLegLogged = false;
bool g_noRoomLogged = false;
bool g_noPartyLogged = false;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t word(int32_t i) { return cGame::gameStateWord(i); }

// Gives one null answer for a missing table, an index outside it, an object of another class and a
// row that is too short. The class is compared before the cast, which makes the static_cast valid.
template <class A>
A* rowOf(const ObjectArray* table, int32_t i, uint16_t classId, int32_t words) {
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    if (o == nullptr || o->m_classId != classId) return nullptr;
    A* a = static_cast<A*>(o);
    return filled(a) && a->m_length >= words ? a : nullptr;
}

// Zero words are demanded, so an empty group is returned as a group and not as null.
ObjectArray* entryGroup(int32_t location) {
    return rowOf<ObjectArray>(cGame::s_legEntries, location, ClassId::ObjectArray, 0);
}

const int16_t* legEntry(const ObjectArray* group, int32_t j) {
    const ShortArray* e = rowOf<ShortArray>(group, j, ClassId::ShortArray, kEntryWords);
    return e != nullptr ? e->data() : nullptr;
}

const int16_t* legRow(int32_t location) {
    const ShortArray* r = rowOf<ShortArray>(cGame::s_legs, location, ClassId::ShortArray, kLegWords);
    return r != nullptr ? r->data() : nullptr;
}

// The pointer leads into the table itself: what callers write through it is what the update and
// the painter read later.
int32_t* actor(int32_t i) {
    IntArray* r = rowOf<IntArray>(SceneActors::s_sceneActors, i, ClassId::IntArray, kActorWords);
    return r != nullptr ? r->data() : nullptr;
}

// Null as long as initSceneActor has not made a player for the row, as for rows no actor uses.
TNLibPlayer* actorPlayer(int32_t i) {
    ObjectArray* players = SceneActors::s_sceneActorPlayers;
    if (!filled(players) || i < 0 || i >= players->m_length) return nullptr;
    Object* o = players->data()[i];
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

// The post type an end style gives: 0 or 2 type 6, 1 type 7, else 0.
int32_t postType(int32_t style) {
    if (style == 0 || style == 2) return kPostStyle0;
    return style == 1 ? kPostStyle1 : 0;
}

// Row i becomes a post at position (8.8) of the type, and is placed.
void post(int32_t i, int32_t position, int32_t type) {
    int32_t* r = actor(i);
    if (r == nullptr) return;
    // Without an entry the painter has no height to look up and draws the post at the base line.
    r[SceneActors::ENTRY] = -1;
    r[SceneActors::STATE] = SceneActors::ACTOR_FIXED;
    r[SceneActors::POSITION] = position;
    r[SceneActors::TYPE] = type;
    // Has to come last, because the screen x is derived from the POSITION written above.
    SceneActors::initSceneActor(i);
}

// An entry of the wrong class or without values sorts as position 0, so one bad entry cannot stop
// the insertion.
int32_t positionOf(const Object* entry) {
    if (entry == nullptr || entry->m_classId != ClassId::ShortArray) return 0;
    const auto* e = static_cast<const ShortArray*>(entry);
    return filled(e) && e->m_length > 0 ? e->data()[kEntryPosition] : 0;
}

}  // namespace

void SceneActors::initScene() {
    Sky::layoutBackgroundElements();
    buildSceneActors();
    ObjectArray* hud = cGame::s_hudPlayers;
    // The background and the actors are set up before this check, so a missing party player costs
    // only the party figure.
    Object* party = filled(hud) && hud->m_length > kPartyPlayer ? hud->data()[kPartyPlayer] : nullptr;
    if (party == nullptr || party->m_classId != ClassId::TNLibPlayer) {
        if (!g_noPartyLogged) {
            g_noPartyLogged = true;
            DebugPrintf("cGame.initScene: no HUD player 0; the party figure is not shown");
        }
        return;
    }
    cGame::setPlayer(static_cast<TNLibPlayer*>(party), Sky::COMMON_SLOT, kPartyAnim, 0, 0);
}

void SceneActors::buildSceneActors() {
    const int32_t lengths[] = {MAX_ACTORS, kActorWords};
    // Both tables are made before either is published. If one allocation fails, the old rows and
    // the old players stay together as a matching pair.
    auto* rows = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    ObjectArray* players = newObjectArray(MAX_ACTORS);
    if (!filled(rows) || !filled(players)) {
        if (!g_noRoomLogged) {
            g_noRoomLogged = true;
            DebugPrintf("cGame.buildSceneActors: no room for the actor table; the old one stays");
        }
        return;
    }
    // Published while still empty, because actor() and initSceneActor() below reach the new tables
    // through these statics.
    s_sceneActors = rows;
    s_sceneActorPlayers = players;

    const int32_t location = word(GS::CURRENT_LOCATION);
    int32_t n = 0;
    const ObjectArray* group = entryGroup(location);
    const ObjectArray* kinds = cGame::s_actorKinds;
    const int32_t entries = group != nullptr ? group->m_length : 0;
    const int32_t kindCount = filled(kinds) ? kinds->m_length : 0;
    bool full = false;
    for (int32_t j = 0; j < entries && !full; ++j) {
        const int16_t* e = legEntry(group, j);
        if (e == nullptr || e[kEntryType] != kActorEntry) continue;
        // The search goes on after a match, so a key listed twice among the kinds gives two actors
        // for the one entry.
        for (int32_t k = 0; k < kindCount; ++k) {
            const IntArray* kind = rowOf<IntArray>(kinds, k, ClassId::IntArray, kKindWords);
            if (kind == nullptr || kind->data()[0] != e[kEntryActorKey]) continue;
            if (n == kMaxRoadside) {
                // The break leaves only the loop over the kinds; this flag ends the loop over the
                // entries as well.
                full = true;
                if (!g_tooManyLogged) {
                    g_tooManyLogged = true;
                    DebugPrintf("cGame.buildSceneActors: location %d has more than %d roadside actors; the rest "
                                "are left out",
                                int(location), int(kMaxRoadside));
                }
                break;
            }
            int32_t* r = actor(n);
            const int32_t type = kind->data()[1];
            r[ENTRY] = j;
            // A kind that looks like a leg post is kept once passed, as the real posts are; any
            // other kind is retired by updateSceneActorPositions.
            r[STATE] = type == kPostStyle0 || type == kPostStyle1 ? ACTOR_FIXED : ACTOR_ROADSIDE;
            // Scaled to the unit of LEG_DISTANCE, from which it is subtracted later. With a scale
            // of 256, position 10 becomes 2560.
            r[POSITION] = e[kEntryPosition] * cGame::s_scale;
            r[TYPE] = type;
            initSceneActor(n);
            ++n;
        }
    }

    const int16_t* leg = legRow(location);
    // The roadside actors placed above remain; only the posts need the leg row.
    if (leg == nullptr) {
        if (!g_noLegLogged) {
            g_noLegLogged = true;
            DebugPrintf("cGame.buildSceneActors: no leg row for location %d; no posts", int(location));
        }
        return;
    }
    // The start post takes its look from the first location whose parent this one is.
    const ObjectArray* legs = cGame::s_legs;
    // legs needs no null check here: the row found for this location came from the same table.
    for (int32_t m = 0; m < legs->m_length; ++m) {
        const int16_t* r = legRow(m);
        if (r == nullptr || r[kLegParentKey] != leg[kLegKey]) continue;
        post(n, 0, postType(r[kLegEndStyle]));
        // Counted only when a start post was placed, so the end posts follow without an unused
        // row. With 17 roadside actors and a start post, the end posts take rows 18 and 19.
        ++n;
        break;
    }
    const int32_t end = leg[kLegLength] * cGame::s_scale;
    post(n, end, postType(leg[kLegEndStyle]));
    // Stands at the same position as the post before it and, having the higher row, is rendered
    // after it.
    post(n + 1, end, kEndPost);
}

void SceneActors::initSceneActor(int32_t i) {
    int32_t* r = actor(i);
    ASprite* common = cGame::spriteAt(Sky::COMMON_SLOT);
    ObjectArray* players = s_sceneActorPlayers;
    // A negative i is already ruled out, since actor() gives null for it.
    if (r == nullptr || common == nullptr || !filled(players) || i >= players->m_length) return;
    // The party stands at the centre; what lies ahead stands to its left.
    const int32_t ahead = cGame::saturate(int64_t(r[POSITION]) - word(GS::LEG_DISTANCE));
    // With a width of 240 and a scale of 256 the centre is 30720. An actor whose distance comes to
    // 2560 stands at 28160, which is pixel 110.
    r[X] = cGame::saturate(int64_t(cGame::s_screenWidth / 2 * cGame::s_scale) - Sky::distanceToPixels(ahead));
    players->data()[i] = newObject<TNLibPlayer>(common, 0, 0);
}

// s is the scroll step in 8.8 px. It is added to the stored x, which is not derived from POSITION
// again, so it has to match the distance the party travels. A positive step moves the actors to
// the right, from ahead of the party to behind it.
void SceneActors::updateSceneActorPositions(int32_t s) {
    const int32_t distance = word(GS::LEG_DISTANCE);
    for (int32_t i = 0; i < MAX_ACTORS; ++i) {
        int32_t* r = actor(i);
        // Rows no actor uses hold state 0, which is ACTOR_NONE, and are passed over together with
        // the retired ones.
        if (r == nullptr || (r[STATE] != ACTOR_ROADSIDE && r[STATE] != ACTOR_FIXED)) continue;
        r[X] = cGame::saturate(int64_t(r[X]) + s);
        if (TNLibPlayer* p = actorPlayer(i)) p->setAnim(r[TYPE], -1);
        // Decided by the route position, not by the screen, and only when the party is strictly
        // past it. Fixed actors keep their state and simply scroll out of view.
        if (r[STATE] == ACTOR_ROADSIDE && r[POSITION] < distance) r[STATE] = ACTOR_NONE;
    }
}

void SceneActors::paintSceneActors(int32_t y, int32_t message) {
    const bool onTop = cGame::isInputFor(message);
    const int32_t width = cGame::s_screenWidth;
    const ObjectArray* group = entryGroup(word(GS::CURRENT_LOCATION));
    for (int32_t i = 0; i < MAX_ACTORS; ++i) {
        const int32_t* r = actor(i);
        if (r == nullptr || (r[STATE] != ACTOR_ROADSIDE && r[STATE] != ACTOR_FIXED)) continue;
        const int32_t x = r[X] >> 8;
        // Tests the anchor point alone, so an actor at pixel 0 or at the full width is left out
        // even if its picture would reach into the view. An x of 255 is pixel 0 after the shift.
        if (x <= 0 || x >= width) continue;
        TNLibPlayer* p = actorPlayer(i);
        if (p == nullptr) continue;
        int32_t dy = 0;
        const int16_t* e = r[ENTRY] != -1 ? legEntry(group, r[ENTRY]) : nullptr;
        // A level below the range moves the actor down, one above it moves it up: level 2 with a
        // low bound of 4 gives +20 px, level 7 with a high bound of 5 gives -20 px. Inside the
        // range, bounds included, it stays on the base line.
        if (e != nullptr && e[kEntryLevel] != -1) {
            if (e[kEntryLevel] < e[kEntryLow]) dy = (e[kEntryLow] - e[kEntryLevel]) * kHeightStep;
            else if (e[kEntryLevel] > e[kEntryHigh]) dy = (e[kEntryHigh] - e[kEntryLevel]) * kHeightStep;
        }
        // Under another screen the actors hold still but stay drawn.
        if (onTop) {
            p->x = x;
            p->y = y + dy;
            p->update(cGame::s_frameTime);
        }
        p->render();
    }
}

void SceneActors::addSceneEntry(int32_t location, ShortArray* entry) {
    ObjectArray* groups = cGame::s_legEntries;
    if (!filled(groups) || location < 0 || location >= groups->m_length || entry == nullptr) {
        DebugPrintf("cGame.addSceneEntry: no entry group for location %d%s; nothing added", int(location),
                    entry == nullptr ? " or no entry" : "");
        return;
    }
    const ObjectArray* old = entryGroup(location);
    const int32_t count = old != nullptr ? old->m_length : 0;
    // The entries are collected in a new array, so the old group stays whole if there is no room.
    ObjectArray* group = newObjectArray(count + 1);
    if (!filled(group)) {
        DebugPrintf("cGame.addSceneEntry: no room for location %d's entries; nothing added", int(location));
        return;
    }
    for (int32_t j = 0; j < count; ++j) group->data()[j] = old->data()[j];
    group->data()[count] = entry;

    // An exchange sort by position; origin follows each entry's old index.
    std::vector<int32_t> origin(size_t(count) + 1);
    std::iota(origin.begin(), origin.end(), 0);
    Object** e = group->data();
    for (int32_t i = 0; i <= count; ++i) {
        for (int32_t j = i + 1; j <= count; ++j) {
            // Adding 15 to 10, 20, 30 first exchanges it with 20 and then 20 with 30, giving 10,
            // 15, 20, 30. The origins are then 0, 3, 1, 2.
            if (positionOf(e[j]) >= positionOf(e[i])) continue;
            std::swap(e[i], e[j]);
            std::swap(origin[size_t(i)], origin[size_t(j)]);
        }
    }
    groups->data()[location] = group;

    if (location == word(GS::CURRENT_LOCATION)) {
        // The entries below the next one had fired: the next one follows the
        // last of them in the new order, so none fires again.
        const int32_t fired = std::clamp(cGame::s_nextLegEntry, 0, count);
        // Continuing that example with two entries fired, the last origin below 2 is at index 2,
        // so next becomes 3 and the new entry at 15 is passed over. With one fired, next is 1 and
        // the new entry is still to come.
        int32_t next = 0;
        for (int32_t k = 0; k <= count; ++k)
            if (origin[size_t(k)] < fired) next = k + 1;
        cGame::s_nextLegEntry = next;
    }
    // Actor rows refer to entries by index, and the insertion has shifted those indexes. An actor
    // passed earlier returns as roadside and is retired again by the next position update.
    buildSceneActors();
}
