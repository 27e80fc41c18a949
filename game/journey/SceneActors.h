// The scene actors of the travel view: figures and posts standing along the
// current leg, placed from the leg data, moved as the party travels and
// retired once passed. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct SceneActorsStatics {
    ObjectArray* s_sceneActors;        // int[20][5]: entry, state, position 8.8, type, x 8.8
    ObjectArray* s_sceneActorPlayers;  // Object[20] of TNLibPlayer on the common sprite
};
extern SceneActorsStatics SceneActors_statics;

class SceneActors {
public:
    static constexpr int32_t MAX_ACTORS = 20;
    // Words of an actor row.
    static constexpr int32_t ENTRY = 0;     // index in the location's entry group; -1 a post
    static constexpr int32_t STATE = 1;
    static constexpr int32_t POSITION = 2;  // route position on the leg, 8.8 units
    static constexpr int32_t TYPE = 3;      // animation of the common sprite
    static constexpr int32_t X = 4;         // screen x, 8.8 px
    // States.
    static constexpr int32_t ACTOR_NONE = 0;
    static constexpr int32_t ACTOR_ROADSIDE = 1;
    static constexpr int32_t ACTOR_FIXED = 2;

    // The travel view of the main game screen's scene: ring, actors, party figure.
    static void initScene();
    static void buildSceneActors();
    static void initSceneActor(int32_t i);
    static void updateSceneActorPositions(int32_t s);
    static void paintSceneActors(int32_t y, int32_t message);
    // Adds a leg entry to a location's group, kept sorted by position.
    static void addSceneEntry(int32_t location, ShortArray* entry);

    static inline ObjectArray*& s_sceneActors = SceneActors_statics.s_sceneActors;
    static inline ObjectArray*& s_sceneActorPlayers = SceneActors_statics.s_sceneActorPlayers;
};
