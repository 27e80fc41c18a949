// The sky rows and their blend, the weather particles, and the background
// ring and ground strip of the travel view.
#include "game/journey/Sky.h"

#include <algorithm>

#include "engine/ASprite.h"
#include "game/journey/SceneActors.h"
#include "game/journey/cObject.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"

SkyStatics Sky_statics;
TV_STATIC_RUN(ClassId::cGame, Sky_statics, &SkyStatics::s_weatherParticles, &SkyStatics::s_backgroundElements);

namespace {

using GS = cGame::GameState;

// Word 0 of a row is the overlay colour, 1 the sky sprite's palette, 2 and 3 the top and bottom
// sky colours, and 4 the palette of the tinted scenery.
constexpr int32_t kSkyRowWords = 5;
// Value 0 is the number of particles, 1 the pixels they fall per update and 2 the divisor for
// their slant.
constexpr int32_t kWeatherTableWords = 3;
constexpr int32_t kElementWords = 3;
constexpr int32_t kBackdropMargin = 16;  // px of frame 9 the view does not scroll over
constexpr int32_t kPercent = 100;
constexpr int32_t kTintedScenery = 112;  // with scenery 1 its palettes are 6 further on
constexpr int32_t kTintedSceneryPaletteShift = 6;
constexpr int32_t kElementGapMin = 5;    // px between background elements: 5 to 29
constexpr int32_t kElementGaps = 25;
constexpr int32_t kFlakes = 2;
constexpr int32_t kStreaks = 1;
constexpr int32_t kStreakDrop = 2;       // px a streak falls over its length
constexpr int32_t kFlakeSize = 2;
constexpr int32_t kLastOutdoorScene = 12;
constexpr int32_t kOutdoorScene17 = 17;

// Most of this code runs again and again while travelling, so each complaint has a flag that holds
// it to one log line.
bool g_noSkyRowLogged = false;
bool g_cutTableLogged = false;
bool g_noWeatherTableLogged = false;
bool g_noColourLogged = false;
bool g_noGeneratorLogged = false;
bool g_noBackdropLogged = false;
bool g_noRoomLogged = false;

// Tells that the array and its storage exist, but nothing about its length; callers check that
// themselves.
bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

void logOnce(bool& logged, const char* format, int32_t a = 0, int32_t b = 0) {
    if (logged) return;
    logged = true;
    DebugPrintf(format, int(a), int(b));
}

int32_t word(int32_t i) { return cGame::gameStateWord(i); }

void setWord(int32_t i, int32_t v) {
    IntArray* gs = cGame::s_gameState;
    if (gs != nullptr && i >= 0 && i < gs->m_length) gs->data()[i] = v;
}

// Element i of a table of arrays when it is an A of at least `words` values.
template <class A>
A* rowOf(const ObjectArray* table, int32_t i, uint16_t classId, int32_t words) {
    // The class id is compared before the cast, and a row that is too short counts as missing.
    // Callers may thus use indices 0 to words - 1 of the result without further checks.
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    if (o == nullptr || o->m_classId != classId) return nullptr;
    A* a = static_cast<A*>(o);
    return filled(a) && a->m_length >= words ? a : nullptr;
}

// The remainder is moved into 0 to n - 1, so -3 with n = 10 gives 7. n must be above 0; the 64-bit
// operand lets callers add up positions without overflow.
int32_t floorMod(int64_t a, int32_t n) {
    const int64_t r = a % n;
    return int32_t(r < 0 ? r + n : r);
}

// |next 32-bit value| mod n, n > 0; the magnitude is taken unsigned, so the
// draw INT_MIN stays in range. 0 without a generator.
int32_t draw(int32_t n) {
    java_util_Random* random = cGame::s_random;
    if (random == nullptr) {
        logOnce(g_noGeneratorLogged, "cGame.s_random: no generator; the sky draws 0");
        return 0;
    }
    const int32_t v = random->nextInt();
    const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    return int32_t(magnitude % uint32_t(n));
}

// 0 to n; 0 without a draw for a negative n.
int32_t upTo(int32_t n) { return n < 0 ? 0 : draw(n + 1); }

// Gives the odd rows of the sky table: NIGHT 0 with weather 0 is row 1, NIGHT 1 with weather 2 is
// (1 + 4) * 2 + 1 = 11. Both words must be current before this is called.
int32_t steadyPhase() { return (word(GS::NIGHT) + 2 * word(GS::WEATHER)) * 2 + 1; }

const int32_t* skyRow(int32_t phase, const char* operation) {
    IntArray* row = rowOf<IntArray>(cGame::s_skyColorTable, phase, ClassId::IntArray, kSkyRowWords);
    if (row == nullptr && !g_noSkyRowLogged) {
        g_noSkyRowLogged = true;
        DebugPrintf("%s: the sky colour table has no row %d; the sky stays as it is", operation, int(phase));
    }
    return row != nullptr ? row->data() : nullptr;
}

// A sprite that is not loaded counts as width 0, so spans and tiles can still be worked out, and
// the callers have to cope with 0.
int32_t frameWidth(int32_t slot, int32_t frame) {
    ASprite* s = cGame::spriteAt(slot);
    return s != nullptr ? s->getFrameWidth(frame) : 0;
}

// The weather's table (index weather - 1), or null (logged once).
const int8_t* weatherTable(int32_t weather) {
    // Weather 0 asks for row -1, which rowOf refuses, so clear weather has no table and no
    // particles.
    ByteArray* t = rowOf<ByteArray>(cGame::s_weatherTables, weather - 1, ClassId::ByteArray, kWeatherTableWords);
    if (t == nullptr) {
        logOnce(g_noWeatherTableLogged, "cGame.s_weatherTables: no table for weather %d; no particles", weather);
        return nullptr;
    }
    return t->data();
}

// Particles of the weather's table: at most the array's 80, none for a
// count of 0 or less.
int32_t particleCount(int32_t weather, const int8_t* table) {
    if (table == nullptr) return 0;
    // The count is a signed byte, so it can be negative; the last line turns such a count into 0.
    const int32_t n = table[0];
    if (n > Sky::MAX_PARTICLES) {
        logOnce(g_cutTableLogged, "cGame.s_weatherTables: the table of weather %d asks for %d particles; 80 are used",
                weather, n);
        return Sky::MAX_PARTICLES;
    }
    return std::max(n, 0);
}

// Value 0 is the particle's x within its column and value 1 its y. Null for a slot that was never
// filled, which the loops skip.
int16_t* particle(int32_t j) {
    ShortArray* p = rowOf<ShortArray>(Sky::s_weatherParticles, j, ClassId::ShortArray, 2);
    return p != nullptr ? p->data() : nullptr;
}

int32_t* element(int32_t i) {
    IntArray* e = rowOf<IntArray>(Sky::s_backgroundElements, i, ClassId::IntArray, kElementWords);
    return e != nullptr ? e->data() : nullptr;
}

// Pixels of frame 9 the view scrolls over per 100 distance units; 0 without
// the interface sprite.
int32_t viewScale() {
    ASprite* ui = cGame::spriteAt(Sky::INTERFACE_SLOT);
    if (ui == nullptr) {
        logOnce(g_noBackdropLogged, "cGame.distanceToPixels: sprite slot %d is not loaded; the view stands still",
                Sky::INTERFACE_SLOT);
        return 0;
    }
    return ui->getFrameWidth(Sky::BACKDROP_FRAME) - kBackdropMargin;
}

ClassInitialiser g_canvasInitialiser = nullptr;

// Runs the initialiser that was installed earlier and then the sky's own, so the earlier one
// cannot overwrite the sky's start values.
void canvasAndJourneyClinit() {
    if (g_canvasInitialiser != nullptr) g_canvasInitialiser();
    Sky::clinit();
}

}  // namespace

// ---- start values -----------------------------------------------------------------------

void Sky::clinit() { s_pendingWeather = NO_WEATHER; }

// Puts the sky's start values behind the existing initialiser of cGame. A second call must return
// early: it would otherwise store the combined function as its own predecessor, which would then
// call itself without end.
void Sky::joinClassInitialiser() {
    const ClassInitialiser current = classInitialiser(ClassId::cGame);
    if (current == &canvasAndJourneyClinit) return;
    g_canvasInitialiser = current;
    setClassInitialiser(ClassId::cGame, &canvasAndJourneyClinit);
}

// ---- sky ----------------------------------------------------------------------------------

void Sky::dropTintedImages() {
    // Empties the first cached image set of the tinted scenery and of the sky sprite. A tint of -1
    // means there is no such scenery, and then the sky sprite's images are left alone too.
    const int32_t tint = cObject::s_sceneTint;
    if (tint == -1) return;
    for (int32_t slot : {tint, SKY_SLOT}) {
        ASprite* s = cGame::spriteAt(slot);
        if (s == nullptr || !filled(s->imageCache) || s->imageCache->m_length < 1) continue;
        auto* set = static_cast<ObjectArray*>(s->imageCache->data()[0]);
        if (!filled(set)) continue;
        // The smaller of the two counts, as the set may be shorter than the sprite's number of
        // modules.
        const int32_t n = std::min(s->moduleCount, set->m_length);
        for (int32_t m = 0; m < n; ++m) set->data()[m] = nullptr;
    }
}

// Jumps straight to the sky for the current night and weather, with no blend. If the table lacks
// the row, the phase has changed but colours and palettes stay as they were.
void Sky::applyTimeOfDay() {
    s_skyPhase = steadyPhase();
    const int32_t* r = skyRow(s_skyPhase, "cGame.applyTimeOfDay");
    if (r == nullptr) return;
    s_overlayColor = r[0];
    s_skyColorTop = r[2];
    s_skyColorBottom = r[3];
    const int32_t tint = cObject::s_sceneTint;
    if (tint == -1) return;
    // Done before the palettes are switched, so no image cached under the former palette stays in
    // the first set.
    dropTintedImages();
    int32_t palette = r[4];
    // Example: sprite 112 in scenery 1 with palette 2 in its row uses palette 8.
    if (tint == kTintedScenery && word(GS::SCENERY) == 1) palette += kTintedSceneryPaletteShift;
    if (ASprite* scene = cGame::spriteAt(tint)) scene->setCurrentPalette(palette);
    if (ASprite* sky = cGame::spriteAt(SKY_SLOT)) sky->setCurrentPalette(r[1]);
}

// Blends the sky while t counts down from s_skyBlendLength to 0. The first half goes from the
// previous row to the current one, and the second half from there to the steady row. Each half has
// its own countdown u: with a length of 2000, t = 1500 gives u = 500, and t = 980 gives u = 980.
void Sky::updateSkyColors(int32_t t) {
    t = std::max(t, 0);
    const int32_t half = s_skyBlendLength / 2;
    int32_t u = t;
    if (t > half) {
        u = t - half;
    } else if (t + cGame::s_frameTime > half) {
        // The midpoint was crossed in this step: from here to the steady row.
        s_prevSkyPhase = s_skyPhase;
        s_skyPhase = steadyPhase();
    }
    const int32_t* n = skyRow(s_skyPhase, "cGame.updateSkyColors");
    const int32_t* o = skyRow(s_prevSkyPhase, "cGame.updateSkyColors");
    // Both rows are needed, since each colour is mixed from the two. The phases may already have
    // moved on at this point.
    if (n == nullptr || o == nullptr) return;
    const int32_t tint = cObject::s_sceneTint;
    if (tint != -1) {
        if (ASprite* scene = cGame::spriteAt(tint)) scene->setCurrentPalette(n[4]);
        if (ASprite* sky = cGame::spriteAt(SKY_SLOT)) sky->setCurrentPalette(n[1]);
        s_skyColorTop = cGame::lerpColor(n[2], o[2], u, half, false);
        s_skyColorBottom = cGame::lerpColor(n[3], o[3], u, half, false);
    }
    s_overlayTarget = n[0];
    s_overlaySource = o[0];
    if (s_overlayColor != n[0] && t >= 1) s_overlayColor = cGame::lerpColor(n[0], o[0], u, half, true);
    // Less than one frame is left, so this is the last step. The target colours are copied
    // exactly, whatever the blend left behind, and the sky colours are set even when there is no
    // tinted scenery.
    if (t < cGame::s_frameTime) {
        s_overlayColor = n[0];
        s_skyColorTop = n[2];
        s_skyColorBottom = n[3];
    }
}

// ---- weather --------------------------------------------------------------------------------

void Sky::setWeather(int32_t w) {
    // Setting the same weather again must not scatter the particles anew, which would show as a
    // jump.
    if (word(GS::WEATHER) == w) return;
    setWord(GS::WEATHER, w);
    if (w != 0) initWeatherParticles(0, UIINGAME::s_screenHeight);
}

// Spreads the particles over the given height, one band each. The top and height are kept because
// the update and the drawing wrap against them. The outer array is made once and reused; its
// entries are replaced.
void Sky::initWeatherParticles(int32_t top, int32_t height) {
    s_weatherTop = top;
    s_weatherHeight = height;
    if (s_weatherParticles == nullptr) {
        ObjectArray* slots = newObjectArray(MAX_PARTICLES);
        if (!filled(slots)) {
            logOnce(g_noRoomLogged, "cGame.initWeatherParticles: no room for the particles");
            return;
        }
        s_weatherParticles = slots;
    }
    const int32_t weather = word(GS::WEATHER);
    const int32_t n = particleCount(weather, weatherTable(weather));
    // Must come before the division by n.
    if (n == 0) return;
    const int32_t step = height / n;
    for (int32_t i = 0; i < n; ++i) {
        ShortArray* p = newShortArray(2);
        if (!filled(p)) {
            logOnce(g_noRoomLogged, "cGame.initWeatherParticles: no room for the particles");
            return;
        }
        p->data()[0] = int16_t(upTo(PARTICLE_COLUMN));
        // With a height of 320 and 40 particles, each band is 8 high and particle 5 starts at 40
        // to 48. The product is taken in 64 bits so that a large height cannot overflow.
        p->data()[1] = int16_t(upTo(step) + int32_t(int64_t(height) * i / n));
        s_weatherParticles->data()[i] = p;
    }
}

void Sky::updateWeather() {
    const int32_t scene = word(GS::SCENE);
    // Particles move in scenes 0 to 12 and in scene 17. Elsewhere the positions are kept as they
    // are.
    const bool outdoors = (scene >= 0 && scene <= kLastOutdoorScene) || scene == kOutdoorScene17;
    if (outdoors && word(GS::WEATHER) != 0) updateWeatherParticles();
}

void Sky::updateWeatherParticles() {
    if (s_weatherParticles == nullptr) initWeatherParticles(0, UIINGAME::s_screenHeight);
    const int32_t weather = word(GS::WEATHER);
    const int8_t* table = weatherTable(weather);
    const int32_t n = particleCount(weather, table);
    for (int32_t j = 0; j < n; ++j) {
        int16_t* p = particle(j);
        if (p == nullptr) continue;
        // Draws 0 to 5 and subtracts 3, so a flake shifts by -3 to +2 and drifts slightly to the
        // left over time. Streaks keep their x until they start again.
        if (weather == kFlakes) p[0] = int16_t(p[0] + upTo(5) - 3);
        p[1] = int16_t(p[1] + table[1]);
        // Past the bottom a particle starts again near the top in a new x. The nested draw favours
        // small values: with a height of 320 and 40 particles the inner one gives 0 to 8, and the
        // outer one 0 to that result.
        if (p[1] > s_weatherHeight) {
            p[0] = int16_t(upTo(PARTICLE_COLUMN));
            p[1] = int16_t(upTo(upTo(s_weatherHeight / n)));
        }
    }
}

void Sky::paintWeather() {
    if (word(GS::WEATHER) != 0) drawWeatherParticles();
}

// Draws one set of particles over the whole width by repeating it in every column, each time
// shifted down. The stored positions are not changed.
void Sky::drawWeatherParticles() {
    javax_microedition_lcdui_Graphics* g = cGame::s_graphics;
    const int32_t weather = word(GS::WEATHER);
    const int32_t height = s_weatherHeight;
    const int32_t width = cGame::s_screenWidth;
    // Height and width are divisors for the wrapping below, so neither may be 0.
    if (g == nullptr || height < 1 || width < 1) return;
    const int8_t* table = weatherTable(weather);
    const int32_t n = particleCount(weather, table);
    if (n == 0) return;
    IntArray* colours = cGame::s_weatherColors;
    if (!filled(colours) || weather - 1 >= colours->m_length) {
        logOnce(g_noColourLogged, "cGame.drawWeatherParticles: no colour for weather %d; nothing drawn", weather);
        return;
    }
    g->setColor(colours->data()[weather - 1]);
    const int32_t pace = word(GS::PACE);
    const int32_t slant = table[2];
    // A screen narrower than one column gives 0 columns; the loop then does not run and the
    // division by columns is never reached.
    const int32_t columns = width / PARTICLE_COLUMN;
    for (int32_t c = 0; c < columns; ++c) {
        // Each column shifts the particles down, so the columns differ.
        const int64_t base = int64_t(c) * height / columns;
        for (int32_t j = 0; j < n; ++j) {
            const int16_t* p = particle(j);
            if (p == nullptr) continue;
            const int32_t y = s_weatherTop + floorMod(p[1] + base, height);
            // The lean grows with depth and pace: at y = 100 with slant 20 and pace 3 it is 15
            // pixels. A slant of 0 means no lean and must not reach the division.
            const int32_t lean = slant != 0 ? pace * (y / slant) : 0;
            const int32_t x = floorMod(int64_t(p[0]) + PARTICLE_COLUMN * c + width + lean, width);
            if (weather == kStreaks) g->drawLine(x, y, x + pace, y + kStreakDrop);
            else g->fillRect(x, y, kFlakeSize, kFlakeSize);
        }
    }
}

// ---- background ring and ground ----------------------------------------------------------

int32_t Sky::distanceToPixels(int32_t d) { return cGame::saturate(int64_t(viewScale()) * d / kPercent); }

// Gives element i a new frame and span but leaves its x alone; the caller places it afterwards,
// because the x depends on the new span.
void Sky::regenerateBackgroundElement(int32_t i) {
    int32_t* e = element(i);
    if (e == nullptr) return;
    // Each scenery has three frames in a row, so scenery 2 draws from FIRST_ELEMENT_FRAME + 6 to +
    // 8. The frame has to be chosen before the span, which uses its width.
    e[ELEMENT_FRAME] = FIRST_ELEMENT_FRAME + 3 * word(GS::SCENERY) + draw(3);
    const int32_t gap = draw(kElementGaps) + kElementGapMin;
    e[ELEMENT_SPAN] = (frameWidth(COMMON_SLOT, e[ELEMENT_FRAME]) + gap) * cGame::s_scale;
}

void Sky::layoutBackgroundElements() {
    const int32_t lengths[] = {BACKGROUND_ELEMENTS, kElementWords};
    auto* ring = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    if (!filled(ring)) {
        logOnce(g_noRoomLogged, "cGame.initScene: no room for the background elements");
        return;
    }
    s_backgroundElements = ring;
    // Starts half a view to the left and sets each element where the one before it ends. Spans of
    // 10000 and 12000 after a start of -5000 give x values of -5000, 5000 and 17000.
    int32_t x = -(viewScale() / 2) * cGame::s_scale;
    for (int32_t i = 0; i < BACKGROUND_ELEMENTS; ++i) {
        regenerateBackgroundElement(i);
        int32_t* e = element(i);
        if (e == nullptr) continue;
        e[ELEMENT_X] = x;
        x += e[ELEMENT_SPAN];
    }
}

void Sky::scrollBackgroundLayers(int32_t d) {
    // The one step s moves the background ring, the ground strip and the scene actors, which keeps
    // the layers together.
    const int32_t s = distanceToPixels(d);
    const int32_t width = cGame::s_screenWidth;
    for (int32_t i = 0; i < BACKGROUND_ELEMENTS; ++i) {
        int32_t* e = element(i);
        if (e == nullptr) continue;
        e[ELEMENT_X] = cGame::saturate(int64_t(e[ELEMENT_X]) + s);
        // Positions carry 8 fraction bits, so the shift gives whole pixels to compare with the
        // screen width. The difference is formed in 64 bits because x may be saturated.
        if ((int64_t(e[ELEMENT_X]) - e[ELEMENT_SPAN]) >> 8 <= width) continue;
        // Off the right edge by more than its span: it comes back one new
        // span left of the element after it, where that one stands once
        // this scroll has moved it too.
        regenerateBackgroundElement(i);
        const int32_t* next = element((i + 1) % BACKGROUND_ELEMENTS);
        if (next == nullptr) continue;
        // The last element's neighbour is element 0, which this loop has already moved, so s must
        // not be added a second time. With nextX = 5000 and a new span of 8000 the element lands
        // at -3000.
        const int64_t nextX = int64_t(next[ELEMENT_X]) + (i + 1 < BACKGROUND_ELEMENTS ? s : 0);
        e[ELEMENT_X] = cGame::saturate(nextX - e[ELEMENT_SPAN]);
    }

    // Without the interface sprite the tile is 0, and the ground scroll is then held at 0 instead
    // of dividing by it.
    const int32_t tile = frameWidth(INTERFACE_SLOT, GROUND_FRAME) * cGame::s_scale;
    // Kept in -tile .. -1: whole tiles off while it reaches 0 (and, for a
    // scroll backwards, whole tiles on while it is left of -tile).
    s_groundScroll = tile > 0 ? floorMod(int64_t(s_groundScroll) + s, tile) - tile : 0;

    SceneActors::updateSceneActorPositions(s);
}
