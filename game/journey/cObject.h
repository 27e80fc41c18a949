// cObject: a scene entity (camera, scenery strips, sky bodies, party
// figures, the walker, objects, zone records), the object table and the
// z-sorted display list, the scene statics, the name labels, and the
// entities' animation and painting.
//
// Sources: the entity, its tables and labels in cObject.cpp, the animation
// in EntityAnimate.cpp, the painting in EntityPaint.cpp.
//
// Game thread only: updates, paints, loads and cinematics all run inside the
// frame. Positions, steps and the scene origin are 8.8 fixed point.
#pragma once

#include <cstdint>

#include "engine/ObjectEngine.h"
#include "game/shell/cGame.h"
#include "runtime/Array.h"
#include "runtime/Object.h"

class String;
class TNLibPlayer;

struct cObjectStatics {
    IntArray* s_entityByType;     // int[53]: object-table index per type, -1 none
    int32_t s_readPos;            // read position in the entity records while loading
    ObjectArray* s_blockZones;    // short[30][6]: blocking triangles, scene pixels
    int32_t s_blockZoneCount;
    ObjectArray* s_triggerZones;  // short[20][7]: trigger triangles, [6] the entity type
    int32_t s_triggerZoneCount;
    int32_t s_triggerEntity;      // type of the trigger zone the walker stands in, -1 none
    int32_t s_viewWidth;          // px
    int32_t s_viewHeight;
    IntArray* s_walkerX;          // int[23] by scene: kept walker position, 0 none
    IntArray* s_walkerY;
    int32_t s_tileWalkerIndex;
    int32_t s_walkerAxis;         // the tile walker's last move: 0 horizontal, 1 vertical
    int32_t s_walkerCellKind;     // property of the cell it last tried to enter
};
extern cObjectStatics cObject_statics;

// cGame.s_sceneTint: the sprite slot of the scene's ground, read by the sky.
struct LocationLoadStatics {
    int32_t s_sceneTint;
};
extern LocationLoadStatics LocationLoad_statics;

class cObject : public Object, public cObjectEngine {
public:
    static constexpr uint16_t kClassId = ClassId::cObject;

    // Zeroed fields (initFields).
    cObject();
    TV_REFERENCE_FIELDS(cObject, player, overlayPlayer, markerPlayer, pos, labelText, prev, next, segments,
                        segmentPlayers)

    // ---- the entity, its tables and labels (cObject.cpp) ----------------------------
    static constexpr int32_t OBJECT_SLOTS = cGame::OBJECT_SLOTS;
    static constexpr int32_t TYPE_COUNT = 53;
    static constexpr int32_t BLOCK_ZONES = 30;
    static constexpr int32_t TRIGGER_ZONES = 20;
    static constexpr int32_t SCENE_COUNT = 23;
    static constexpr int32_t STRIP_SEGMENTS = 20;
    static constexpr int32_t LABEL_HOLD = 20000;  // a label time that never counts down

    struct Kind {
        static constexpr int32_t CAMERA = 0;
        static constexpr int32_t STRIP = 1;
        static constexpr int32_t PARTY = 2;
        static constexpr int32_t LAYER = 3;
        static constexpr int32_t BLOCK_ZONE = 4;
        static constexpr int32_t INTERACTIVE = 5;
        static constexpr int32_t WALKER = 6;
        static constexpr int32_t TRIGGER_ZONE = 7;
        static constexpr int32_t SCENE_BOUNDS = 8;
        static constexpr int32_t PASSIVE = 9;
        static constexpr int32_t IGNORED = 10;
        static constexpr int32_t COUNTER_STRIP = 11;
        static constexpr int32_t TILE_WALKER = 12;
        static constexpr int32_t PLAIN = 13;
    };
    struct Flag {
        static constexpr int32_t MIRRORED = 0x1;
        static constexpr int32_t HIDDEN = 0x8;
        static constexpr int32_t TRAVEL = 0x200;
        static constexpr int32_t HOLDING = 0x400;
        static constexpr int32_t HIDE_ON_ARRIVAL = 0x800;
        static constexpr int32_t WATCH_WALKER = 0x2000;
        static constexpr int32_t EMPTY_STRIP = 0x4000;
        static constexpr int32_t REPORT_ARRIVAL = 0x8000;
        static constexpr int32_t COUNTER_SCROLL = 0x10000;
        static constexpr int32_t FROZEN = 0x20000;
        static constexpr int32_t EMPTY_LEFT = 0x40000;
        static constexpr int32_t EMPTY_RIGHT = 0x80000;
    };
    struct State {
        static constexpr int32_t NEW = 0;
        static constexpr int32_t ACTIVE = 1;
        static constexpr int32_t STEERED = 2;
        static constexpr int32_t INACTIVE = 3;
    };
    // Entity types the entity code names.
    struct Type {
        static constexpr int32_t SUN = 2;
        static constexpr int32_t MOON = 3;
        static constexpr int32_t REFERENCE_LAYER = 7;  // its speed scales parallax
        static constexpr int32_t RAIN = 8;
        static constexpr int32_t SNOW = 9;
        static constexpr int32_t UNDRAWN = 11;
        static constexpr int32_t WALKER = 13;
        static constexpr int32_t LAST_MEMBER = 17;
        static constexpr int32_t WAGON = 19;
    };
    // Rows of pos.
    static constexpr int32_t POS_CURRENT = 0;
    static constexpr int32_t POS_TARGET = 1;
    static constexpr int32_t POS_START = 2;
    static constexpr int32_t POS_PREVIOUS = 3;

    // A zeroed entity with pos int[4][2] at (x, y) px in rows 0 to 2 and no
    // label; null when the heap has no room.
    static cObject* create(int32_t x, int32_t y);
    // Row r of pos (0 .. 3); a scratch pair that reads 0 when pos is missing.
    int32_t& posX(int32_t row);
    int32_t& posY(int32_t row);

    // Inserts the entity into the display list before the first entity whose
    // z is greater or equal, and at index s_objectCount of the object table.
    // A full table refuses the entity (logged, false).
    static bool addToDisplayList(cObject* entity);
    // Frees every label slot of the table's entities, empties the table and
    // the list, and sets every entry of s_entityByType to -1.
    static void clearObjects();
    // Entity i of the object table, or null.
    static cObject* objectAt(int32_t index);
    static cObject* firstInDisplayList();
    static cObject* camera();
    // The entity s_entityByType names for the type, only when it is in the
    // table now and of that type; null otherwise.
    static cObject* entityOfType(int32_t type);
    // Records the entity's index for its type (the table made on first use);
    // types outside 0 .. 52 are ignored.
    static void setEntityOfType(int32_t type, int32_t index);

    // MessageCode.OBJECT: state := state, stateTime := 0.
    static void setStateMessage(int32_t index, int32_t state);
    static void handleMessage(cObject* entity, int32_t code, int32_t param);

    // Clamps row 1 so that a view of s_viewWidth x s_viewHeight there stays
    // inside the scene bounds (none when either bound size is 0); a view
    // larger than the scene ends at the far edge.
    static void clampToSceneBounds(cObject* entity);
    // The first of count zones (short rows of x0, y0, x1, y1, x2, y2) that
    // strictly contains the 8.8 point; -1 when none. Edges and vertices are
    // outside; counter-clockwise and degenerate triangles contain nothing.
    static int32_t findZone(int32_t x, int32_t y, ObjectArray* zones, int32_t count);

    // Shows a label: the entity's slot, or a free one, laid out with the text
    // in font 1 for `time` (LABEL_HOLD holds it). Without a free slot the
    // label is not shown: false, and the entity keeps no label.
    bool showLabel(String* text, int32_t time);
    // Frees the slot; slot and time -1.
    void removeLabel();

    // ---- animation (EntityAnimate.cpp) ------------------------------------------------
    //
    // Places the entity's players relative to the camera, sets their mirror
    // bit and advances them by the frame time; by kind.
    static void animate(cObject* entity);
    static void animateKind1(cObject* entity);
    static void animateKind2(cObject* entity);
    static void animateKind3(cObject* entity);
    static void animateKind5(cObject* entity);
    static void animateKind6(cObject* entity);
    static void animateKind12(cObject* entity);
    // Starts the party animation chosen from the pace, the member state and
    // the time of day on the main player.
    static void updatePartyAnim(cObject* entity);

    // ---- painting (EntityPaint.cpp) -----------------------------------------------------
    //
    // Layer 1 the body, layer 0 the marker (and an afflicted member's counter).
    static void paint(cObject* entity, int32_t layer);
    static void paintKind1(cObject* entity);
    static void paintKind2(cObject* entity);
    static void paintKind3(cObject* entity);
    static void paintKind5(cObject* entity);
    static void paintKind6(cObject* entity);
    static void paintKind12(cObject* entity);

    static constexpr int32_t MARKER_SLOT = 28;   // sprite slot of the affliction marker
    static constexpr int32_t STR_COUNTER = 14;   // string-pool text before the counter

    static inline IntArray*& s_entityByType = cObject_statics.s_entityByType;
    static inline int32_t& s_readPos = cObject_statics.s_readPos;
    static inline ObjectArray*& s_blockZones = cObject_statics.s_blockZones;
    static inline int32_t& s_blockZoneCount = cObject_statics.s_blockZoneCount;
    static inline ObjectArray*& s_triggerZones = cObject_statics.s_triggerZones;
    static inline int32_t& s_triggerZoneCount = cObject_statics.s_triggerZoneCount;
    static inline int32_t& s_triggerEntity = cObject_statics.s_triggerEntity;
    static inline int32_t& s_viewWidth = cObject_statics.s_viewWidth;
    static inline int32_t& s_viewHeight = cObject_statics.s_viewHeight;
    static inline IntArray*& s_walkerX = cObject_statics.s_walkerX;
    static inline IntArray*& s_walkerY = cObject_statics.s_walkerY;
    static inline int32_t& s_tileWalkerIndex = cObject_statics.s_tileWalkerIndex;
    static inline int32_t& s_walkerAxis = cObject_statics.s_walkerAxis;
    static inline int32_t& s_walkerCellKind = cObject_statics.s_walkerCellKind;

    // The 32 fields, in this order.
    int32_t id = 0;
    int32_t kind = 0;
    int32_t flags = 0;
    int32_t spriteSlot = 0;
    int32_t anim = 0;
    int32_t state = 0;
    int32_t stateTime = 0;
    int32_t type = 0;
    TNLibPlayer* player = nullptr;
    TNLibPlayer* overlayPlayer = nullptr;
    TNLibPlayer* markerPlayer = nullptr;
    ObjectArray* pos = nullptr;  // int[4][2]
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t speed = 0;
    int32_t labelSlot = 0;
    String* labelText = nullptr;
    int32_t labelTime = 0;
    int32_t moveTime = 0;
    int32_t moveDuration = 0;
    cObject* prev = nullptr;
    cObject* next = nullptr;
    int32_t index = 0;
    int32_t z = 0;
    int32_t scriptId = 0;
    int32_t variants = 0;
    int32_t gapMin = 0;
    int32_t gapMax = 0;
    ObjectArray* segments = nullptr;        // int[20][2]: animation (-1 empty), width px
    ObjectArray* segmentPlayers = nullptr;  // TNLibPlayer[20]
    int32_t stripHead = 0;
    int32_t stripTail = 0;

    bool hidden() const { return (flags & Flag::HIDDEN) != 0; }
    bool isPartyMember() const { return type >= Type::WALKER && type <= Type::LAST_MEMBER; }
    // Screen position of a world point: (x - camera row-0 x) >> 8, likewise y.
    static int32_t screenX(int32_t x);
    static int32_t screenY(int32_t y);
    // Segment j of a strip: [0] animation, [1] width px; null outside the ring.
    IntArray* segment(int32_t j) const;
    TNLibPlayer* segmentPlayer(int32_t j) const;

    // ---- update (EntityUpdate.cpp) --------------------------------------------------------
    //
    // Once per frame for every listed entity: the kind's state step (moves,
    // strips, the steered walker, the camera push, trigger zones), then the
    // label placed over the entity and counted down. Type 11 is skipped.
    static void update(cObject* entity);
    // The move step of every kind: travel-driven or counter-scrolling x
    // against the reference layer, frozen, or the timed move toward row 1;
    // then the arrival flags. wrap 1 (scenery) lets x run a screen width on
    // past row 1. Products are taken in 64 bits; a reference speed of 0
    // gives no step (logged).
    static void updateCommon(cObject* entity, int32_t wrap);
    // Creates the main player on the sprite slot's bank at row 0 (when the
    // slot is not 0 and there is none), looping anim unless it is -1.
    static void createPlayer(cObject* entity);
    // Adds segments at either end until the strip covers the view. A full
    // ring recycles the segment at the far end once it has left the view,
    // so the strip's two ends always span exactly its ring.
    static void fillStrip(cObject* entity);
    static void updateKind0(cObject* entity);
    static void updateKind1(cObject* entity);
    static void updateKind2(cObject* entity);
    static void updateKind3(cObject* entity);
    static void updateKind5(cObject* entity);
    static void updateKind6(cObject* entity);

    // ---- the tile walker (TileWalker.cpp) ------------------------------------------------
    //
    // Kind 12 on tile layer 0 of the tile-map scene: cells of 100 px, the
    // walker's position at (column x 100 + 50, row x 100 + 72). The cells it
    // enters become a walled path in cGame::s_tileMapA, their corner pieces
    // bits 4 to 7 of cGame::s_tileMapB.
    static void updateKind12(cObject* entity);
    // The property of the tile at (column, row) of layer 0; a value past the
    // property table, or -1, blocks (TILE_BLOCK).
    static int32_t getTileCell(cObject* entity, int32_t column, int32_t row);
    // Removes the wall bits of a walled cell (the matching wall of the
    // neighbour across each removed side: 4 -> 1, 8 -> 2, 1 -> 4, 2 -> 8),
    // or with make walls a fresh cell on every side but bits (and the top
    // in row 3). Outside the grid or in rows 0 to 2: nothing, 0.
    static int32_t openTileEdge(cObject* entity, int32_t column, int32_t row, int32_t bits, bool make);
    // Recomputes the corner bits (4 top-left, 5 bottom-left, 6 bottom-right,
    // 7 top-right) of the cell's s_tileMapB byte.
    static void updateTileCorners(cObject* entity, int32_t column, int32_t row);

    static constexpr int32_t TILE_WALKER_TYPE = 52;
    static constexpr int32_t TILE_WALKER_STATE = 4;
    static constexpr int32_t TILE_CELL = 100;       // px
    static constexpr int32_t TILE_FIRST_ROW = 2;    // rows above are out of bounds
    static constexpr int32_t TILE_WALL_ROW = 3;     // the first row that gets walls; its top stays open
    static constexpr int32_t TILE_MOVE_MS = 500;
    // Tile properties.
    static constexpr int32_t TILE_BLOCK = 4;
    static constexpr int32_t TILE_COIN = 6;
    static constexpr int32_t TILE_PLAIN = 8;
    static constexpr int32_t TILE_HAZARD = 15;

    static constexpr int32_t WALKER_MIN_SPEED = 150;  // px/s
    static constexpr int32_t WALKER_MAX_SPEED = 224;
    static constexpr int32_t WALKER_SPEED_STEP = 3;
    static constexpr int32_t CAMERA_MARGIN = 250;     // px kept between the walker and the view's edges
    static constexpr int32_t CAMERA_CATCH_UP = 60;    // ms
    static constexpr int32_t ACTION_ZONE = 5;         // s_zoneId of the on-screen action button
    static constexpr int32_t ENTITY_ARRIVED = 8;      // script flag bit raised on a reported arrival

    // Hooks into parts outside the entities, each set by its owner; unset,
    // the call is skipped (the script start logged once).
    // The script machine: starts script `script` with its parameter.
    static inline void (*s_startScriptHook)(int32_t script, int32_t param) = nullptr;
    // The script machine: raises bit `bit` of the script flags.
    static inline void (*s_raiseScriptFlagHook)(int32_t bit) = nullptr;
    // The conversation screen: empties the conversation before a script starts.
    static inline void (*s_clearConversationHook)() = nullptr;
    // The cinematic player: sets (true) or clears its hold flag, held while
    // an entity with Flag::HOLDING is still moving.
    static inline void (*s_cinematicHoldHook)(bool hold) = nullptr;

    // ---- location loading (LocationLoad.cpp) ------------------------------------------------
    //
    // loadLocation (cGame.loadLocation, the engine's s_loadLocationHook): makes
    // scene n current from entry 2n of the locations pack (its entities, zone
    // tables, view, bounds and camera; sprite requests queued), hands entry
    // 2n + 1 to s_loadCinematicsHook and, for scene 22, sets up the tile
    // layer. The caller has called clearObjects and processes the requests.
    // False when the scene has no data: outside 0 to 22, or no entity record.
    static bool loadLocation(int32_t scene);
    // Reads the record at s_readPos of the entry into the zeroed entity and
    // applies it. False, logged, when the entry ends inside the record or
    // its kind is above 13: the reading of the entry stops there, the read
    // position unmoved.
    static bool initFromLevelData(cObject* entity, ByteArray* entry);

    // Set by the cinematics: reads a scene's cinematic stream (null when the
    // entry cannot be read). Unset, the cinematics are skipped.
    static inline void (*s_loadCinematicsHook)(ByteArray* stream) = nullptr;
    // Set by the random events: whether the location's leg allows the event
    // script. Unset, every event is allowed (logged once).
    static inline bool (*s_legAllowsEventHook)(int32_t location, int32_t script) = nullptr;

    static constexpr int32_t SCENERY_SLOT = 111;  // the ground; s_sceneTint's start value
    static inline int32_t& s_sceneTint = LocationLoad_statics.s_sceneTint;
};
