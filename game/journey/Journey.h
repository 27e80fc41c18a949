// The journey's entry for the program, and the statics of cGame that the
// journey owns (their own run under the canvas's class).
#pragma once

#include <cstdint>

struct JourneyStatics {
    int32_t s_skyBlendTime;  // ms left of the sky blend of a day-phase change; <= 0 none
};
extern JourneyStatics Journey_statics;

class Journey {
public:
    static inline int32_t& s_skyBlendTime = Journey_statics.s_skyBlendTime;
};

// Sets the hooks the journey provides to the shell and the engine (the entity
// state message, clearObjects, the camera, loadLocation) and joins its own
// parts (entity update, cinematics, loader, random events). The program calls
// it before the host runs.
void registerJourney();
