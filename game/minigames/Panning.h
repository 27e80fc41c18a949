// Gold panning (ScreenType::PANNING, minigame 7, level word 46): a balance
// game. The pan leans on its own and a drift, growing in phases over the
// play time, pushes it further the way it leans; LEFT and RIGHT (or the two
// on-screen buttons) push it back. At random moments a nugget shows at the
// gauge needle's tip for 2000 ms: FIRE held or a touch on it takes it. Play
// ends when the pan leans 90 degrees (spilled) or the time runs out. The
// life cycle is the framework's. Game thread only.
#pragma once

#include <cstdint>

struct PanningStatics {
    int32_t s_panAngle;        // tilt, 8.8 degrees, negative to the left
    int32_t s_panSpeed;        // added to the angle as speed x frame time / 2000
    int32_t s_panPush;         // -260 left, 260 right, decaying after release
    int32_t s_panPushRamp;     // ms the push has been building, 0 to 300
    int32_t s_panInputSpeed;   // speed from the push; halved each update once it is 0
    int32_t s_panDriftRate;
    int32_t s_panDriftRamp;    // ms into the ramp to the phase's rate
    int32_t s_panElapsed;      // ms of play
    int32_t s_panPhase;        // the drift phase
    int32_t s_panEventTimer;   // ms to the end of the nugget event; the window is 1 to 1999
    int32_t s_panSteepTime;    // ms leaning 50 degrees or more
    int32_t s_panFlashTime;    // ms the needle flashes after a grab
};
extern PanningStatics Panning_statics;

class Panning {
public:
    static constexpr int32_t PAN_SLOT = 41;
    static constexpr int32_t GAUGE_SLOT = 113;
    static constexpr int32_t PUSH = 260;
    static constexpr int32_t PUSH_RAMP_MS = 300;
    static constexpr int32_t FULL_INPUT_SPEED = 20480;
    static constexpr int32_t SPILL_DEGREES = 90;
    static constexpr int32_t WINDOW_MS = 2000;
    static constexpr int32_t LEVEL_CAP = 4;

    // The screen handler (the ring index of the message).
    static void handlePanningScreen(int32_t msg);
    // One play update (sub-states 3 and, tutorial, 1) in the slot: the
    // nugget events, the push, the pan's speed, drift and angle, and the end
    // of play.
    static void updatePlay(int32_t msg, int32_t slot, bool tutorial);
    // The needle tip of the whole angle in degrees.
    static void needleTip(int32_t degrees, int32_t& x, int32_t& y);

    static inline int32_t& s_panAngle = Panning_statics.s_panAngle;
    static inline int32_t& s_panSpeed = Panning_statics.s_panSpeed;
    static inline int32_t& s_panPush = Panning_statics.s_panPush;
    static inline int32_t& s_panPushRamp = Panning_statics.s_panPushRamp;
    static inline int32_t& s_panInputSpeed = Panning_statics.s_panInputSpeed;
    static inline int32_t& s_panDriftRate = Panning_statics.s_panDriftRate;
    static inline int32_t& s_panDriftRamp = Panning_statics.s_panDriftRamp;
    static inline int32_t& s_panElapsed = Panning_statics.s_panElapsed;
    static inline int32_t& s_panPhase = Panning_statics.s_panPhase;
    static inline int32_t& s_panEventTimer = Panning_statics.s_panEventTimer;
    static inline int32_t& s_panSteepTime = Panning_statics.s_panSteepTime;
    static inline int32_t& s_panFlashTime = Panning_statics.s_panFlashTime;
};
