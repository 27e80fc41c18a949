/*
 * Plays short scripted conversations, called ambient paths, and tells whether the current location
 * has left a region. pickAmbientPath draws a path at random that is unused and allowed, and
 * advancePathStep, called as time passes, shows its steps one by one in text boxes attached to the
 * speakers. Both work on a shared path number, step position and timer, where path -1 means that
 * none is running; cancelAmbientPath stops one early. The region test is separate and follows
 * parent links through the leg rows.
 */
#include "game/journey/AmbientPaths.h"

#include <vector>

#include "game/journey/cObject.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"

AmbientPathsStatics AmbientPaths_statics;
TV_STATIC_RUN(ClassId::cGame, AmbientPaths_statics, &AmbientPathsStatics::s_ambientPathsUsed);

namespace {

using GS = cGame::GameState;

// Route locations 22 to 26 share the region tests of location 21; below 21
// the regions of keys 14 and up are never left.
constexpr int32_t kSharedLocation = 21;
constexpr int32_t kLastSharing = 26;
constexpr int32_t kFirstLateKey = 14;
constexpr int32_t kFirstMember = cObject::Type::WALKER;
constexpr int32_t kLastMember = cObject::Type::LAST_MEMBER;
constexpr int32_t kMemberStateOffset = 4;  // member of type t: word t + 4
constexpr int32_t kLost = 2;

int32_t word(int32_t w) { return cGame::gameStateWord(w); }

// A row of another class reads as null, so a wrong table entry is treated as missing and never
// cast to the wrong array type.
template <class A>
A* rowOf(const ObjectArray* table, int32_t i) {
    if (table == nullptr || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    return o != nullptr && o->m_classId == A::kClassId ? static_cast<A*>(o) : nullptr;
}

ShortArray* stepsOf(int32_t path) { return rowOf<ShortArray>(cGame::s_pathSteps, path); }

// |next 32-bit value| mod n; the draw INT_MIN counts as 2^31, so the index
// stays in range.
int32_t draw(java_util_Random* random, int32_t n) {
    const int32_t v = random->nextInt();
    // The negation is done unsigned because negating INT_MIN as a signed value overflows. A draw
    // of -7 with n = 5 gives 7 % 5 = 2. n must be above 0.
    const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    return int32_t(magnitude % uint32_t(n));
}

// When several objects share the type, the one nearest the front of the display list speaks.
cObject* firstListedOfType(int32_t type) {
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next)
        if (e->type == type) return e;
    return nullptr;
}

// Leaves the timer alone; callers that need a certain value set it themselves.
void endPath() {
    AmbientPaths::s_ambientPath = -1;
    AmbientPaths::s_ambientStep = 0;
}

// Depth-first over the parent links; `seen` marks rows on the current chain
// (1) and rows already answered false (2).
bool descends(const ObjectArray* legs, int32_t row, int32_t key, std::vector<uint8_t>& seen) {
    const ShortArray* r = rowOf<ShortArray>(legs, row);
    if (r == nullptr || r->m_length <= AmbientPaths::LEG_PARENT) return false;
    // Meeting a row that is still on the current chain means the links loop, and without this test
    // the recursion would never end. The log flag is static, so only the first loop found is
    // reported.
    if (seen[size_t(row)] == 1) {
        if (!AmbientPaths_statics.s_cycleLogged) {
            AmbientPaths_statics.s_cycleLogged = true;
            DebugPrintf("cGame.isLocationDescendant: the parent links of leg row %d loop; answered false",
                        int(row));
        }
        return false;
    }
    if (seen[size_t(row)] == 2) return false;
    const int32_t parent = r->data()[AmbientPaths::LEG_PARENT];
    if (parent == key) return true;
    seen[size_t(row)] = 1;
    // Looks for rows whose key is this row's parent, from the row itself onwards and never before
    // it. If row 3 has parent 7 and row 5 has key 7 and parent 9, asking row 3 about key 9 goes
    // through row 5 and answers true. Several rows may carry the same key, and each is tried.
    for (int32_t i = row; i < legs->m_length; ++i) {
        const ShortArray* candidate = rowOf<ShortArray>(legs, i);
        if (candidate == nullptr || candidate->m_length <= AmbientPaths::LEG_KEY) continue;
        if (candidate->data()[AmbientPaths::LEG_KEY] == parent && descends(legs, i, key, seen)) return true;
    }
    // Remembers the failure so that a row reached again by another branch is not walked a second
    // time.
    seen[size_t(row)] = 2;
    return false;
}

}  // namespace

void AmbientPaths::resetPathState() {
    endPath();
    s_sceneTextTimer = 0;
    // A new array of zeros marks every path as unused.
    s_ambientPathsUsed = newByteArray(PATH_COUNT);
}

void AmbientPaths::pickAmbientPath() {
    java_util_Random* random = cGame::s_random;
    if (s_ambientPathsUsed == nullptr || s_ambientPathsUsed->m_length < PATH_COUNT) {
        s_ambientPathsUsed = newByteArray(PATH_COUNT);
        if (s_ambientPathsUsed == nullptr) return;
    }
    int8_t* used = s_ambientPathsUsed->data();
    int32_t unused = 0;
    for (int32_t p = 0; p < PATH_COUNT; ++p)
        if (used[p] == 0) ++unused;
    if (unused > 0) {
        if (random == nullptr) {
            DebugPrintf("cGame.pickAmbientPath: no random generator; no path");
            return;
        }
        int32_t p = draw(random, PATH_COUNT);
        // Unused paths may all be disallowed at the moment, so the search stops after PICK_TRIES
        // rejected draws and leaves no path running. The used marks stay as they are.
        for (int32_t failed = 0; used[p] != 0 || !isAmbientPathAllowed(p); ++failed) {
            p = draw(random, PATH_COUNT);
            if (failed + 1 == PICK_TRIES) {
                endPath();
                s_sceneTextTimer = 0;
                return;
            }
        }
        used[p] = 1;
        s_ambientPath = p;
        s_ambientStep = 0;
        s_sceneTextTimer = 0;
    }
    // The count was taken before this pick, so the new path is not in it, though its mark is
    // cleared with the rest and it can come up again soon. When no path was unused, the call picks
    // nothing and only clears, and the next call can draw.
    if (PATH_COUNT - unused > USED_BEFORE_CLEAR)
        for (int32_t p = 0; p < PATH_COUNT; ++p) used[p] = 0;
}

bool AmbientPaths::isAmbientPathAllowed(int32_t path) {
    const ShortArray* steps = stepsOf(path);
    if (steps == nullptr) return false;
    // A path without a condition row has no conditions. Otherwise the row is a list of opcode and
    // operand pairs that must all hold; a word that is no known opcode is skipped singly, and
    // reading goes on at the next word.
    if (const ShortArray* conditions = rowOf<ShortArray>(cGame::s_pathConditions, path)) {
        const int16_t* c = conditions->data();
        for (int32_t i = 0; i < conditions->m_length;) {
            const int32_t op = c[i++];
            if (op != COND_PACE && op != COND_NIGHT) continue;
            if (i == conditions->m_length) break;  // an opcode without its operand tests nothing
            const int32_t want = c[i++];
            if (word(op == COND_PACE ? GS::PACE : GS::NIGHT) != want) return false;
        }
    }
    for (int32_t i = STEP_TYPE; i < steps->m_length; i += STEP_WORDS) {
        const int32_t type = steps->data()[i];
        // One lost member among the speakers of any step rules out the whole path.
        if (type >= kFirstMember && type <= kLastMember && word(type + kMemberStateOffset) == kLost) return false;
    }
    return true;
}

void AmbientPaths::advancePathStep() {
    if (s_ambientPath == -1) return;
    s_sceneTextTimer -= cGame::s_frameTime;
    // Picking a path sets the timer to 0, so its first step appears on the next call.
    if (s_sceneTextTimer >= 1) return;
    const ShortArray* steps = stepsOf(s_ambientPath);
    const int32_t at = s_ambientStep;
    // This is also the normal end: the position moves past the last step when that is shown, and
    // the path closes once its time has run out.
    if (steps == nullptr || at + STEP_WORDS > steps->m_length) {
        endPath();
        return;
    }
    const int32_t textId = steps->data()[at + STEP_TEXT];
    const int32_t type = steps->data()[at + STEP_TYPE];
    const int32_t time = steps->data()[at + STEP_TIME];
    // Moves on before the speaker is looked up, so a step whose speaker is not listed is passed
    // over. The timer is still below 1 then, and the next call tries the following step.
    s_ambientStep = int16_t(at + STEP_WORDS);
    cObject* speaker = firstListedOfType(type);
    if (speaker == nullptr) return;
    // Freeing the speaker's old box first lets allocTextBox hand out that slot again, even when
    // all the others are taken.
    if (speaker->labelSlot != -1) cGame::freeTextBox(speaker->labelSlot);
    const int32_t slot = cGame::allocTextBox();
    // Set before the slot is tested, so a step that finds no free box still takes its time and the
    // pace of the path is kept.
    s_sceneTextTimer = time;
    speaker->labelSlot = slot;
    if (slot < 0) {
        DebugPrintf("cGame.advancePathStep: no free text box; text %d of path %d not shown", int(textId),
                    int(s_ambientPath));
        speaker->labelTime = -1;
        return;
    }
    speaker->labelText = cGame::getString(textId);
    speaker->labelTime = time;
    // This call claims the slot; until it stores the text, allocTextBox would give the same slot
    // away again.
    cGame::layoutTextBox(slot, speaker->labelText, 0, 0, 10, 10, 1, 0, false);
}

void AmbientPaths::cancelAmbientPath() {
    if (s_ambientPath != -1 && s_ambientStep > 0) {
        const ShortArray* steps = stepsOf(s_ambientPath);
        // The position already points past the step on show, so its speaker's type lies one step
        // back. With steps of 3 words and a position of 6, the shown step starts at 3.
        const int32_t typeAt = s_ambientStep - STEP_WORDS + STEP_TYPE;
        if (steps != nullptr && typeAt >= 0 && typeAt < steps->m_length) {
            // Only the label's time is ended here; the speaker keeps its slot number and the box
            // is not freed.
            if (cObject* speaker = firstListedOfType(steps->data()[typeAt])) speaker->labelTime = -1;
        }
        s_sceneTextTimer = -1;
    }
    endPath();
}

// Only parents are compared with the key, so a row does not count as its own descendant just
// because it carries that key.
bool AmbientPaths::isLocationDescendant(int32_t row, int32_t key) {
    const ObjectArray* legs = cGame::s_legs;
    if (legs == nullptr || row < 0 || row >= legs->m_length) return false;
    std::vector<uint8_t> seen(size_t(legs->m_length), 0);
    return descends(legs, row, key, seen);
}

bool AmbientPaths::hasLeftRegion(int32_t key) {
    int32_t location = word(GS::CURRENT_LOCATION);
    // From location 20, a region with key 14 or above counts as not left, whatever the links say.
    if (location < kSharedLocation && key >= kFirstLateKey) return false;
    if (location > kSharedLocation && location <= kLastSharing) location = kSharedLocation;
    // A location without a leg row also answers false, so missing data never reports a region as
    // left.
    if (rowOf<ShortArray>(cGame::s_legs, location) == nullptr) return false;
    return !isLocationDescendant(location, key);
}
