// Location loading: a scene's entities from its entity records, the zone
// tables, the view and bounds, the camera centred on the walker, the sprite
// requests of the records, then its cinematics.
#include <bitset>
#include <vector>

#include "game/journey/EntityRecord.h"
#include "game/journey/cObject.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

LocationLoadStatics LocationLoad_statics;
TV_STATIC_RUN(ClassId::cGame, LocationLoad_statics);

namespace {

namespace er = entityrecord;
using GS = cGame::GameState;

constexpr int32_t kTileMapScene = 22;
constexpr int32_t kTileLayerFirst = 46;  // + 3 x the tile-map level
constexpr int32_t kTileProps = 76;
constexpr int32_t kTileSlot = 120;
constexpr int32_t kTileMapMinigame = 9;
constexpr int32_t kFirstEventScript = 262;
constexpr int32_t kUncountedTrigger = 29;
constexpr int32_t kSceneOfTrigger27 = 9;  // type 27 does not count there
constexpr int32_t kTrigger27 = 27;
constexpr int32_t kType19Slot = 10;
constexpr int32_t kCharacterSlot = 1;
constexpr int32_t kCompanionSlot = 3;
constexpr int32_t kFirstCompanion = 15;
// Entry 0 is the companions' ordinary slot and only keeps the index equal to the look; the lookup
// uses looks 1 and 2.
constexpr int32_t kLookSlots[] = {3, 4, 27};  // by companion look
// Palettes are a bit mask: 15 has bits 0 to 3 set, the four that paletteOf can give.
constexpr int32_t kAllPalettes = 15;

// The requests of the scene being loaded: a filtered record's unload waits
// to the end and is dropped when another record of the scene loads the slot.
struct SceneRequests {
    // True only while loadLocation reads records. Outside that time requestSprite passes unloads
    // on at once, as nothing would send a collected one.
    bool active = false;
    std::bitset<256> loaded;
    std::vector<int32_t> unloads;
} g_requests;

bool g_eventHookMissingLogged = false;

int32_t word(int32_t i) { return cGame::gameStateWord(i); }

void setWord(int32_t i, int32_t v) {
    IntArray* gs = cGame::s_gameState;
    if (gs != nullptr && i >= 0 && i < gs->m_length) gs->data()[i] = v;
}

// Value k of the leg table row of the location; false without one.
bool legValue(int32_t location, int32_t k, int32_t& value) {
    // The row's class is checked before the cast, and value is written only on success, so a
    // caller's default survives a missing row. k is tested only against the upper end and must not
    // be negative.
    ObjectArray* legs = cGame::s_legs;
    if (legs == nullptr || location < 0 || location >= legs->m_length) return false;
    Object* row = legs->data()[location];
    if (row == nullptr || row->m_classId != ClassId::ShortArray) return false;
    ShortArray* r = static_cast<ShortArray*>(row);
    if (k >= r->m_length) return false;
    value = r->data()[k];
    return true;
}

bool legAllowsEvent(int32_t location, int32_t script) {
    if (cObject::s_legAllowsEventHook != nullptr) return cObject::s_legAllowsEventHook(location, script);
    if (!g_eventHookMissingLogged) {
        DebugPrintf("cObject.initFromLevelData: no event filter set by the game; every event allowed");
        g_eventHookMissingLogged = true;
    }
    return true;
}

// Index 2 gives mask 4. An index outside 0 to 3 falls back to the first palette, so a bank is
// never requested without any.
int32_t paletteOf(int32_t index) { return index >= 0 && index < 4 ? 1 << index : 1; }

bool sceneryFollowsLeg(int32_t scene) {
    return (scene >= 0 && scene <= 12) || scene == 18 || scene == 19 || scene == 20 || scene == 22;
}

// The scenery slots that change with GameState.SCENERY.
void substituteScenery(int32_t& slot, int32_t& palettes) {
    // Scenery values other than those tested leave the record's slot alone. Both arguments are
    // changed in place and must be final before the sprite is requested.
    const int32_t s = word(GS::SCENERY);
    switch (slot) {
        case cObject::SCENERY_SLOT:
            if (s == 1) slot = 112;
            else if (s == 2) slot = 21;
            // The tint keeps the slot after substitution, so with scenery 2 it is 21. loadLocation
            // presets it for scenes without such a record.
            cObject::s_sceneTint = slot;
            break;
        case 8:
            if (s == 1) slot = 63;
            else if (s == 2) slot = 56;
            break;
        case 68:
            if (s == 1) slot = 60;
            else if (s == 2) slot = 6, palettes = 1;
            break;
        case 73:
            if (s == 1) slot = 59;
            else if (s == 2) slot = 74;
            break;
        // This bank holds two sceneries as palettes, so values 0 and 1 change the mask and only
        // value 2 changes the slot.
        case 65:
            if (s == 1) palettes = 2;
            else if (s == 0) palettes = 1;
            else if (s == 2) slot = 67;
            break;
        default:
            break;
    }
}

// Loads go out at once and are noted; unloads of filtered records are only collected during a
// scene load. If one record loads slot 56 and a filtered one also names it, an immediate unload
// could take the bank from the entity that needs it.
void requestSprite(int32_t slot, bool filtered, int32_t palettes) {
    if (!filtered) {
        if (g_requests.active && slot >= 0 && slot < 256) g_requests.loaded.set(size_t(slot));
        cGame::requestSprite(slot, cGame::SPRITE_REQ_LOAD, 0, palettes);
    } else if (g_requests.active) {
        g_requests.unloads.push_back(slot);
    } else {
        cGame::requestSprite(slot, cGame::SPRITE_REQ_UNLOAD, 0, kAllPalettes);
    }
}

ObjectArray* shortTable(int32_t rows, int32_t columns) {
    const int32_t lengths[] = {rows, columns};
    return static_cast<ObjectArray*>(newMultiArray("[[S", 2, lengths));
}

// Writes the three corner points as six shorts and leaves further columns alone, so a trigger
// row's seventh word has to be set separately.
void setRow(ObjectArray* table, int32_t row, const int (&v)[6]) {
    if (table == nullptr || row < 0 || row >= table->m_length) return;
    ShortArray* r = static_cast<ShortArray*>(table->data()[row]);
    for (int k = 0; k < 6 && k < r->m_length; ++k) r->data()[k] = int16_t(v[k]);
}

void fillZone(const er::Record& rec) {
    using S = cObject;
    if (rec.kind == S::Kind::BLOCK_ZONE) {
        if (S::s_blockZoneCount >= S::BLOCK_ZONES || S::s_blockZones == nullptr) {
            DebugPrintf("cObject.initFromLevelData: blocking triangle %d refused (table full)", int(rec.id));
            return;
        }
        setRow(S::s_blockZones, S::s_blockZoneCount++, rec.triangle);
        return;
    }
    if (S::s_triggerZoneCount >= S::TRIGGER_ZONES || S::s_triggerZones == nullptr) {
        DebugPrintf("cObject.initFromLevelData: trigger triangle %d refused (table full)", int(rec.id));
        return;
    }
    // The row is written at the current count, and the count moves on only for counted types. With
    // 4 zones, a type 29 triangle goes into row 4 and the count stays 4, so the next trigger
    // overwrites it. Loops over the count do not see it.
    setRow(S::s_triggerZones, S::s_triggerZoneCount, rec.triangle);
    // The trigger table is seven columns wide for this word, which tells the zones' types apart;
    // blocking triangles need only six.
    static_cast<ShortArray*>(S::s_triggerZones->data()[S::s_triggerZoneCount])->data()[6] = int16_t(rec.type);
    const bool counted =
        rec.type != kUncountedTrigger && !(rec.type == kTrigger27 && word(GS::SCENE) == kSceneOfTrigger27);
    if (counted) ++S::s_triggerZoneCount;
}

// The walker at its kept position (used once) and the camera centred on it.
void placeWalker(cObject* walker) {
    const int32_t s = word(GS::SCENE);
    // The first call only creates the arrays, and the walker stays where its record put it.
    if (cObject::s_walkerX == nullptr || cObject::s_walkerY == nullptr) {
        cObject::s_walkerX = newIntArray(cObject::SCENE_COUNT);
        cObject::s_walkerY = newIntArray(cObject::SCENE_COUNT);
    } else if (s >= 0 && s < cObject::s_walkerX->m_length && s < cObject::s_walkerY->m_length) {
        int32_t& kx = cObject::s_walkerX->data()[s];
        int32_t& ky = cObject::s_walkerY->data()[s];
        // Zero means no kept position, so both coordinates must be set. They are cleared once
        // used, and the next visit starts from the record again unless a new position is stored.
        if (kx != 0 && ky != 0) {
            for (int32_t row = cObject::POS_CURRENT; row <= cObject::POS_START; ++row) walker->posX(row) = kx;
            kx = 0;
            for (int32_t row = cObject::POS_CURRENT; row <= cObject::POS_START; ++row) walker->posY(row) = ky;
            ky = 0;
        }
    }
    if (cObject* camera = cObject::camera(); camera != nullptr) {
        // Positions have 256 steps to the pixel, so half the screen is width x 256 / 2 = width x
        // 128. A width of 240 moves the camera 120 pixels to the left of the walker.
        const int32_t x = walker->posX(cObject::POS_CURRENT) - cGame::s_screenWidth * 128;
        camera->posX(cObject::POS_CURRENT) = x;
        camera->posX(cObject::POS_TARGET) = x;
        cObject::clampToSceneBounds(camera);
        // The clamped value is taken back from the target row, so the camera starts at rest on its
        // target instead of scrolling to it.
        camera->posX(cObject::POS_CURRENT) = camera->posX(cObject::POS_TARGET);
    }
    walker->speed = 0;
}

}  // namespace

// Reads one record at s_readPos and builds the entity from it. False tells loadLocation to stop,
// since records have no fixed length and the next one cannot be found after a bad one. The order
// inside matters: slot and palettes are settled first, then the filters, then the sprite request,
// then the display list.
bool cObject::initFromLevelData(cObject* e, ByteArray* entry) {
    if (e == nullptr || entry == nullptr) return false;
    const size_t length = size_t(entry->m_length);
    // A negative read position is treated as the end of the entry, so it cannot become a huge
    // offset when made unsigned.
    size_t at = s_readPos < 0 ? length : size_t(s_readPos);
    er::Record rec;
    switch (er::readRecord(reinterpret_cast<const uint8_t*>(entry->data()), length, at, rec)) {
        case er::Read::OK:
            break;
        case er::Read::BAD_KIND:
            DebugPrintf("cObject.initFromLevelData: kind %d at byte %d is not 0 to 13; the rest of the entry is skipped",
                        int(uint8_t(entry->data()[s_readPos])), int(s_readPos));
            return false;
        case er::Read::ENDS_INSIDE:
            DebugPrintf("cObject.initFromLevelData: the entry (%d bytes) ends inside the record at byte %d",
                        int(entry->m_length), int(s_readPos));
            return false;
    }
    // The position moves only after a complete record; on failure it still points at the record's
    // start, which the messages above print.
    s_readPos = int32_t(at);

    e->kind = rec.kind;
    // Tables are made at the first zone that needs them and kept for later scenes; loadLocation
    // resets the counts, not the rows.
    if (rec.kind == Kind::BLOCK_ZONE && s_blockZones == nullptr) s_blockZones = shortTable(BLOCK_ZONES, 6);
    if (rec.kind == Kind::TRIGGER_ZONE && s_triggerZones == nullptr) s_triggerZones = shortTable(TRIGGER_ZONES, 7);
    e->id = rec.id;
    const int32_t lengths[] = {4, 2};
    e->pos = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    if (e->pos == nullptr) {
        DebugPrintf("cObject.initFromLevelData: no room for entity %d; the rest of the entry is skipped", int(rec.id));
        return false;
    }
    // Record coordinates are whole units and positions hold 256ths: x = 100 becomes 25600. All
    // rows get the same value, so the entity starts without a pending movement.
    for (int32_t row = POS_CURRENT; row <= POS_START; ++row) {
        e->posX(row) = rec.x * 256;
        e->posY(row) = rec.y * 256;
    }
    // The kind decides which optional fields a record has. Each field below is used only when its
    // bit is set, as the others carry nothing from the entry.
    const uint16_t m = er::optionsOf(rec.kind);
    int32_t palettes = 1;
    if (m & er::Option::SIZE) {
        if (rec.kind == Kind::SCENE_BOUNDS) {
            s_sceneX = e->posX(POS_CURRENT);
            s_sceneY = e->posY(POS_CURRENT);
            // The origin is in 256ths, but the width and height stay in the record's whole units;
            // code that combines them must scale one side.
            s_sceneWidth = rec.width;
            s_sceneHeight = rec.height;
        } else {
            s_viewWidth = rec.width;
            s_viewHeight = rec.height;
        }
    }
    if (m & er::Option::SPRITE) {
        e->spriteSlot = rec.sprite;
        // The palette is chosen by the record's own slot, before substituteScenery may replace the
        // slot or the mask.
        if (e->spriteSlot == kType19Slot) palettes = paletteOf(word(GS::TYPE19_CHOICE));
        else if (e->spriteSlot == kCharacterSlot) palettes = paletteOf(word(GS::CHARACTER));
        if (sceneryFollowsLeg(word(GS::SCENE))) substituteScenery(e->spriteSlot, palettes);
    }
    e->anim = (m & er::Option::ANIM) && rec.anim != er::kNone ? rec.anim : -1;
    if (m & er::Option::VARIANTS) e->variants = rec.variants;
    if (m & er::Option::TYPE) {
        e->type = rec.type;
        // Companions wear their look's bank (look 2 included).
        const int32_t companion = rec.type - kFirstCompanion;
        // Types from 15 on are companions 0, 1 and so forth. Type 16 with look 2 reads the second
        // look word and gets slot 27; look 0 keeps slot 3. This must come before the sprite
        // request, or the wrong bank would be loaded.
        if (e->spriteSlot == kCompanionSlot && companion >= 0 && companion < GS::COMPANION_LOOK_COUNT) {
            const int32_t look = word(GS::COMPANION_LOOK + companion);
            if (look >= 1 && look <= 2) e->spriteSlot = kLookSlots[look];
        }
    }
    if (m & er::Option::GAP_MIN) e->gapMin = rec.gapMin;
    if (m & er::Option::GAP_MAX) e->gapMax = rec.gapMax;
    if (m & er::Option::SPEED) e->speed = rec.speed;
    if (m & er::Option::TRIANGLE) fillZone(rec);
    const int32_t v = (m & er::Option::FLAG) ? rec.flagByte : 0;
    // Flag byte 1 to 32 sets bit v - 1 and replaces all other flags: 5 gives 16. The kind's own
    // flags are added later, so they are not lost.
    if (v >= 1 && v <= 32) e->flags = int32_t(uint32_t(1) << (v - 1));

    bool filtered = false;
    const int32_t location = word(GS::CURRENT_LOCATION);
    // In scene 0 an entity tied to a place stays only if the leg row names that place in value 4
    // or 5. Without a leg row neither matches, and the entity is filtered.
    if ((m & er::Option::PLACE) && rec.place != er::kNone && word(GS::SCENE) == 0) {
        int32_t a = -1, b = -1;
        const bool haveA = legValue(location, 4, a), haveB = legValue(location, 5, b);
        filtered = !(haveA && a == rec.place) && !(haveB && b == rec.place);
    }
    // Events are numbered from script 262: event 3 asks about script 265.
    if ((m & er::Option::EVENT) && rec.event != er::kNone && !legAllowsEvent(location, kFirstEventScript + rec.event)) {
        filtered = true;
    }
    // A filtered entity is switched off but still built and listed like the rest.
    if (filtered) e->state = State::INACTIVE;
    if (m & er::Option::SPRITE) requestSprite(e->spriteSlot, filtered, palettes);

    const int32_t k = rec.kind;
    // Zones and bounds have already left their data in the static tables, so they need no place in
    // the display list.
    if (k != Kind::BLOCK_ZONE && k != Kind::TRIGGER_ZONE && k != Kind::SCENE_BOUNDS && k != Kind::IGNORED) {
        // Taken before the entity is added, so depth follows the order of the records. The entity
        // is registered under its type only when adding it succeeded.
        e->z = cGame::s_objectCount;
        if (addToDisplayList(e) && (m & er::Option::TYPE)) setEntityOfType(e->type, e->index);
    }
    e->labelSlot = -1;
    switch (k) {
        case Kind::CAMERA:
            cGame::s_camera = e;
            break;
        case Kind::STRIP:
        case Kind::PARTY:
            e->flags |= Flag::TRAVEL;
            break;
        case Kind::LAYER:
            e->flags |= Flag::TRAVEL | Flag::HIDDEN;
            break;
        case Kind::COUNTER_STRIP:
            e->flags |= Flag::COUNTER_SCROLL;
            break;
        case Kind::WALKER:
            // Walker kinds of another type keep their record's position and do not move the
            // camera.
            if (e->type == Type::WALKER) placeWalker(e);
            break;
        default:
            break;
    }
    // Flag byte 33 to 64 clears bit v - 33: 35 clears bit 2. It comes last so that a record can
    // take away a flag its kind has just been given.
    if (v >= 33 && v <= 64) e->flags &= ~int32_t(uint32_t(1) << (v - 33));
    return true;
}

// Returns whether the entity entry held data. A damaged record ends the reading but not the load:
// the entities before it stay, and the cinematics still follow.
bool cObject::loadLocation(int32_t scene) {
    if (scene < 0 || scene >= SCENE_COUNT) {
        DebugPrintf("cGame.loadLocation: scene %d is not 0 to %d; nothing loaded", int(scene), int(SCENE_COUNT - 1));
        return false;
    }
    // Set before any record is read, because the filters, the scenery, the trigger zones and the
    // walker's kept position all look up the scene in the game state.
    setWord(GS::SCENE, scene);
    s_sceneTint = SCENERY_SLOT;
    // These four scenes keep the scenery of the place the party came from; the others take value 3
    // of the location's leg row.
    if (scene != 13 && scene != 18 && scene != 19 && scene != kTileMapScene) {
        int32_t scenery = 0;
        if (legValue(word(GS::CURRENT_LOCATION), 3, scenery)) setWord(GS::SCENERY, scenery);
        else DebugPrintf("cGame.loadLocation: no leg row for location %d; scenery kept", int(word(GS::CURRENT_LOCATION)));
    }
    cGame::openPack(getStringConstant(cGame::PACK_LOCATIONS));
    // Entries come in pairs: scene 5 has its entities in entry 10 and its cinematics in entry 11.
    ByteArray* entry = cGame::readPackEntry(2 * scene);
    if (entry == nullptr) DebugPrintf("cGame.loadLocation: entry %d (scene %d) cannot be read; no entities", 2 * scene, int(scene));
    const bool hasData = entry != nullptr && entry->m_length > 0;

    // What the last scene left in these statics would otherwise mix with the new records; the zone
    // counts, for example, would keep its triangles in force.
    s_triggerEntity = -1;
    s_readPos = 0;
    s_blockZoneCount = 0;
    s_triggerZoneCount = 0;
    s_sceneX = s_sceneY = s_sceneWidth = s_sceneHeight = 0;

    g_requests = SceneRequests{};
    g_requests.active = true;
    // Each successful record moves s_readPos forward, which ends the loop at the entry's length; a
    // failed one leaves it in place, so the break is needed.
    while (entry != nullptr && s_readPos < entry->m_length) {
        cObject* e = newObject<cObject>();
        if (e == nullptr) {
            DebugPrintf("cGame.loadLocation: no room for an entity of scene %d; the rest is skipped", int(scene));
            break;
        }
        if (!initFromLevelData(e, entry)) break;
    }
    for (int32_t slot : g_requests.unloads) {
        // Slots outside 0 to 255 are not tracked in the bit set, so their unloads are passed on as
        // they are.
        if (slot < 0 || slot >= 256 || !g_requests.loaded.test(size_t(slot))) {
            cGame::requestSprite(slot, cGame::SPRITE_REQ_UNLOAD, 0, kAllPalettes);
        }
    }
    // Also clears active, so sprite requests made after this point are sent directly again.
    g_requests = SceneRequests{};

    // Runs after the entities exist and before the pack is closed. The entry may be null when it
    // cannot be read, and the hook receives it as it is.
    if (s_loadCinematicsHook != nullptr) s_loadCinematicsHook(cGame::readPackEntry(2 * scene + 1));
    if (scene == kTileMapScene) {
        const int32_t level = word(GS::MINIGAME_LEVEL + kTileMapMinigame);
        // Each level takes three consecutive entries: level 2 starts at 46 + 3 x 2 = 52.
        cGame::loadTileLayer(0, kTileLayerFirst + 3 * level, kTileProps, kTileSlot);
    }
    cGame::closePack();
    return hasData;
}
