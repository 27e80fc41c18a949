// The look of the journey's world: the sky phase and its colours and
// palettes (blended after each day-phase change), the falling weather
// particles, and the ring of background elements and the ground strip that
// scroll as the party travels. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct SkyStatics {
    int32_t s_skyPhase;        // row of the sky colour table shown now
    int32_t s_prevSkyPhase;    // row the colours blend from
    int32_t s_overlayColor;    // ARGB tint of the minigames; 0 none
    int32_t s_overlayTarget;   // value 0 of the current row
    int32_t s_overlaySource;   // value 0 of the previous row
    int32_t s_skyColorTop;     // 0xRRGGBB
    int32_t s_skyColorBottom;  // 0xRRGGBB
    int32_t s_skyBlendTime;    // ms left of the blend of a day-phase change; <= 0 none
    int32_t s_skyBlendLength;  // ms of that blend
    ObjectArray* s_weatherParticles;  // Object[80] of short[2]: x in column, y in band
    int32_t s_weatherTop;      // band of the particles, px
    int32_t s_weatherHeight;
    int32_t s_pendingWeather;  // weather of the next day-phase change; -1 none
    ObjectArray* s_backgroundElements;  // int[10][3]: frame, span 8.8, x 8.8
    int32_t s_groundScroll;    // x of the ground strip, 8.8 px, in (-tile width, 0)
};
extern SkyStatics Sky_statics;

class Sky {
public:
    static constexpr int32_t MAX_PARTICLES = 80;
    static constexpr int32_t PARTICLE_COLUMN = 40;  // px
    static constexpr int32_t BACKGROUND_ELEMENTS = 10;
    // Words of a background element.
    static constexpr int32_t ELEMENT_FRAME = 0;
    static constexpr int32_t ELEMENT_SPAN = 1;
    static constexpr int32_t ELEMENT_X = 2;
    // Sprite slots and frames of the travel view.
    static constexpr int32_t INTERFACE_SLOT = 19;
    static constexpr int32_t COMMON_SLOT = 53;
    static constexpr int32_t SKY_SLOT = 20;
    static constexpr int32_t BACKDROP_FRAME = 9;    // the view's backdrop, of the interface sprite
    static constexpr int32_t GROUND_FRAME = 293;    // the ground strip tile, of the interface sprite
    static constexpr int32_t FIRST_ELEMENT_FRAME = 122;  // of the common sprite, 3 per scenery
    static constexpr int32_t NO_WEATHER = -1;  // s_pendingWeather: nothing pending

    // The steady row of the current night and weather, at once: colours and,
    // with a scene tint, the palettes of the scene sprite and slot 20.
    static void applyTimeOfDay();
    // One step of the blend of a day-phase change; t is the blend time left.
    static void updateSkyColors(int32_t t);
    // The weather now; the same weather changes nothing.
    static void setWeather(int32_t w);
    static void initWeatherParticles(int32_t top, int32_t height);
    static void updateWeather();
    static void updateWeatherParticles();
    static void paintWeather();
    static void drawWeatherParticles();
    // New frame and span of background element i; its x is the caller's.
    static void regenerateBackgroundElement(int32_t i);
    // The view after d more distance (8.8 units): ring, ground and actors.
    static void scrollBackgroundLayers(int32_t d);
    // A new ring laid out from the left edge of the view (the scene set-up).
    static void layoutBackgroundElements();
    // Pixels (8.8) the view moves for d distance units (8.8).
    static int32_t distanceToPixels(int32_t d);
    // Drops the images cached for palette 0 of the scene sprite and of slot
    // 20, so they are rebuilt in the palettes of the new time of day.
    static void dropTintedImages();

    // Start values: no pending weather. Start-up clears the statics and then
    // runs cGame's class initialiser; joinClassInitialiser makes that step
    // set these too (registerJourney calls it; calling it again is harmless).
    static void clinit();
    static void joinClassInitialiser();

    static inline int32_t& s_skyPhase = Sky_statics.s_skyPhase;
    static inline int32_t& s_prevSkyPhase = Sky_statics.s_prevSkyPhase;
    static inline int32_t& s_overlayColor = Sky_statics.s_overlayColor;
    static inline int32_t& s_overlayTarget = Sky_statics.s_overlayTarget;
    static inline int32_t& s_overlaySource = Sky_statics.s_overlaySource;
    static inline int32_t& s_skyColorTop = Sky_statics.s_skyColorTop;
    static inline int32_t& s_skyColorBottom = Sky_statics.s_skyColorBottom;
    static inline int32_t& s_skyBlendTime = Sky_statics.s_skyBlendTime;
    static inline int32_t& s_skyBlendLength = Sky_statics.s_skyBlendLength;
    static inline ObjectArray*& s_weatherParticles = Sky_statics.s_weatherParticles;
    static inline int32_t& s_weatherTop = Sky_statics.s_weatherTop;
    static inline int32_t& s_weatherHeight = Sky_statics.s_weatherHeight;
    static inline int32_t& s_pendingWeather = Sky_statics.s_pendingWeather;
    static inline ObjectArray*& s_backgroundElements = Sky_statics.s_backgroundElements;
    static inline int32_t& s_groundScroll = Sky_statics.s_groundScroll;
};
