// The sky rows and their blend after a day-phase change, the palettes that
// follow them, the weather particles drawn from java.util.Random's sequence
// and their painting, and the background ring and ground strip.
#include <cstdlib>

#include "game/journey/Journey.h"
#include "tests/game/journey/TravelViewFixture.h"

namespace {

// Builds a synthetic sky table whose rows can be told apart by value. Each combination of night (0
// or 1) and weather (0 to 2) owns a pair of rows, an even transition row and the odd steady row
// after it: steady = (night + 2 * weather) * 2 + 1. Night in clear weather gives rows 2 and 3, and
// night in weather 2 gives 10 and 11, hence twelve rows.
class SkyTest : public TravelViewFixture {
protected:
    static constexpr int32_t kScene = 111;
    // Must exceed the highest palette a test selects: value 4 of a row is at most 5, and the
    // scenery offset adds 6, so palettes 0 to 11 are needed.
    static constexpr int32_t kPalettes = 12;

    void SetUp() override {
        TravelViewFixture::SetUp();
        cObject::s_sceneTint = kScene;
        // Row r: overlay, slot-20 palette, top, bottom, scene palette.
        cGame::s_skyColorTable = table(12, [](size_t r) {
            const int32_t i = int32_t(r);
            // The overlay's top nibble and low bits both carry the row number, so a wrong row or a
            // lost alpha shows. The product is taken unsigned because row 8 and up would overflow
            // a signed int.
            return ints({int32_t(0x10000000u * uint32_t(i)) | i, (i + 1) % 5, top(i), bottom(i), i % 6});
        });
    }
    // Row 11 gives 220, still below 256, so neither gradient carries into the next colour byte.
    static int32_t top(int32_t row) { return row * 0x000014; }          // blue 20 per row
    static int32_t bottom(int32_t row) { return row * 0x001400; }       // green 20 per row
    static int32_t rgb(int32_t c) { return c & 0xFFFFFF; }
    static const int32_t* row(int32_t r) { return static_cast<IntArray*>(cGame::s_skyColorTable->data()[r])->data(); }
    // Banks in the scene slot and slot 20, with their palette-0 images built.
    static void tintedBanks(int32_t sceneSlot) {
        // Replaces both banks, so a test that calls this again starts from palette 0 with its
        // image built. Without that image, a later check that it was dropped would pass for no
        // reason.
        for (int32_t slot : {sceneSlot, Sky::SKY_SLOT}) {
            ASprite* s = framesBank(1, {}, 0, kPalettes);
            s->allocImageCache(0);
            s->buildModuleImage(0, 0, -1, -1);
            putSprite(slot, s);
        }
    }
    static int32_t palette(int32_t slot) { return cGame::spriteAt(slot)->currentPalette; }
    static bool paletteZeroImageKept(int32_t slot) {
        // The cache is indexed by palette first, then by module, so this looks at module 0 of
        // palette 0, the one image tintedBanks builds.
        auto* set = static_cast<ObjectArray*>(cGame::spriteAt(slot)->imageCache->data()[0]);
        return set->data()[0] != nullptr;
    }
};

TEST_F(SkyTest, DayPhaseBlendMeetsTheTransitionRowAtTheMidpointAndLandsOnTheSteadyRow) {
    tintedBanks(kScene);
    // Day (steady row 1) turns to night: transition row 2, steady row 3.
    setWord(GS::NIGHT, 1);
    Sky::s_prevSkyPhase = 1;
    Sky::s_skyPhase = 2;
    Sky::s_skyBlendLength = Sky::s_skyBlendTime = 2000;
    Sky::s_overlayColor = row(1)[0];
    // The loop below steps by this same amount, as consecutive frames would.
    cGame::s_frameTime = 100;
    struct Check {
        int32_t t, phase, prev;
        // The blend runs in two halves of 1000. At 1900 left, 100 of the first half has passed, so
        // blue goes from 20 to 20 + 20 * 100 / 1000 = 22, or 0x16. At 500 left, it is half way
        // from 40 to 60, which is 50, or 0x32.
        int32_t top, bottom;  // without alpha
    } checks[] = {
        {1900, 2, 1, 0x000016, 0x001600},  // 10 % of the way from row 1 to row 2
        {1500, 2, 1, 0x00001E, 0x001E00},  // half way
        {1000, 3, 2, top(2), bottom(2)},   // the midpoint: the transition row, now blending to the steady row
        {500, 3, 2, 0x000032, 0x003200},
        {0, 3, 2, top(3), bottom(3)},      // the last step: exactly the steady row
    };
    size_t next = 0;
    // Each step has to be run, even those not checked, because the phase is state that moves from
    // 2 to 3 on the way and later steps blend from what it has become.
    for (int32_t t = 1900; t >= 0; t -= 100) {
        Sky::updateSkyColors(t);
        // The bound is tested first, so checks is not read past its end once all entries are used.
        if (next == std::size(checks) || checks[next].t != t) continue;
        const Check& c = checks[next++];
        SCOPED_TRACE(t);
        EXPECT_EQ(Sky::s_skyPhase, c.phase);
        EXPECT_EQ(Sky::s_prevSkyPhase, c.prev);
        EXPECT_EQ(rgb(Sky::s_skyColorTop), c.top);
        EXPECT_EQ(rgb(Sky::s_skyColorBottom), c.bottom);
        // The palettes are the current row's, without the scenery offset.
        EXPECT_EQ(palette(kScene), row(c.phase)[4]);
        EXPECT_EQ(palette(Sky::SKY_SLOT), row(c.phase)[1]);
        EXPECT_EQ(Sky::s_overlayTarget, row(c.phase)[0]);
        EXPECT_EQ(Sky::s_overlaySource, row(c.prev)[0]);
    }
    // Catches a table entry whose time the loop never hits, which would otherwise be skipped
    // silently.
    EXPECT_EQ(next, std::size(checks));
    // Unlike the checks during the blend, these compare all 32 bits: on landing, the table values
    // are taken as they stand, alpha included.
    EXPECT_EQ(Sky::s_overlayColor, row(3)[0]);
    EXPECT_EQ(Sky::s_skyColorTop, top(3));
}

TEST_F(SkyTest, WithoutSceneTintTheBlendLeavesPalettesAndSkyAloneUntilItLands) {
    tintedBanks(kScene);
    // -1 means no scene tint. The overlay still blends and the phase still advances, but the
    // palettes and the two sky colours are left alone until the blend lands.
    cObject::s_sceneTint = -1;
    setWord(GS::NIGHT, 1);
    Sky::s_prevSkyPhase = 1;
    Sky::s_skyPhase = 2;
    Sky::s_skyBlendLength = 2000;
    // A colour that no table row holds, so any write to the sky colours before the landing would
    // show.
    Sky::s_skyColorTop = Sky::s_skyColorBottom = 0x123456;
    Sky::s_overlayColor = row(1)[0];
    cGame::s_frameTime = 100;
    Sky::updateSkyColors(1500);
    // With 1500 left of 2000, 500 of the first half's 1000 remain, so the overlay lies midway
    // between row 1 and row 2.
    EXPECT_EQ(Sky::s_overlayColor, cGame::lerpColor(row(2)[0], row(1)[0], 500, 1000, true));
    Sky::updateSkyColors(1000);
    EXPECT_EQ(Sky::s_skyPhase, 3);
    EXPECT_EQ(Sky::s_skyColorTop, 0x123456);
    EXPECT_EQ(Sky::s_skyColorBottom, 0x123456);
    EXPECT_EQ(palette(kScene), 0);
    EXPECT_EQ(palette(Sky::SKY_SLOT), 0);
    // 50 left is less than the frame time of 100, and this already counts as the last step: the
    // overlay and both sky colours take row 3 exactly, without waiting for 0.
    Sky::updateSkyColors(50);
    EXPECT_EQ(Sky::s_overlayColor, row(3)[0]);
    EXPECT_EQ(Sky::s_skyColorTop, top(3));
    EXPECT_EQ(Sky::s_skyColorBottom, bottom(3));
}

TEST_F(SkyTest, ApplyTimeOfDaySetsTheSteadyRowAndItsPalettes) {
    struct Case {
        const char* what;
        int32_t tint, scenery, night, weather;
        int32_t scenePalette;  // expected
    } cases[] = {
        {"ground of scenery 1 takes its palettes 6 further on", 112, 1, 0, 0, row(1)[4] + 6},
        {"the same slot with scenery 0", 112, 0, 0, 0, row(1)[4]},
        {"another ground with scenery 1", 111, 1, 0, 0, row(1)[4]},
        {"night in flakes", 21, 2, 1, 2, row(11)[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh banks for each case, since the previous one has changed the palettes and dropped
        // the images.
        tintedBanks(c.tint);
        cObject::s_sceneTint = c.tint;
        setWord(GS::SCENERY, c.scenery);
        setWord(GS::NIGHT, c.night);
        setWord(GS::WEATHER, c.weather);
        // Marker values: applyTimeOfDay sets the phase and colours directly and must leave the
        // previous phase and the remaining blend time as they were.
        Sky::s_prevSkyPhase = 7;
        Sky::s_skyBlendTime = 300;
        Sky::applyTimeOfDay();
        // For night in weather 2 this is (1 + 4) * 2 + 1 = 11, whose scene palette is 11 % 6 = 5.
        const int32_t steady = (c.night + 2 * c.weather) * 2 + 1;
        EXPECT_EQ(Sky::s_skyPhase, steady);
        EXPECT_EQ(Sky::s_overlayColor, row(steady)[0]);
        EXPECT_EQ(Sky::s_skyColorTop, top(steady));
        EXPECT_EQ(Sky::s_skyColorBottom, bottom(steady));
        EXPECT_EQ(palette(c.tint), c.scenePalette);
        EXPECT_EQ(palette(Sky::SKY_SLOT), row(steady)[1]);
        // The images of palette 0 are dropped, to be rebuilt.
        EXPECT_FALSE(paletteZeroImageKept(c.tint));
        EXPECT_FALSE(paletteZeroImageKept(Sky::SKY_SLOT));
        EXPECT_EQ(Sky::s_prevSkyPhase, 7);
        EXPECT_EQ(Sky::s_skyBlendTime, 300);
    }

    // The blend's own step picks value 4 without the offset.
    setWord(GS::SCENERY, 1);
    setWord(GS::NIGHT, 0);
    setWord(GS::WEATHER, 0);
    tintedBanks(112);
    cObject::s_sceneTint = 112;
    // 1500 of 2000 is still in the first half, so the row stays 1 and the scene slot gets palette
    // 1, where applyTimeOfDay would give 1 + 6 = 7.
    Sky::s_skyPhase = Sky::s_prevSkyPhase = 1;
    Sky::s_skyBlendLength = 2000;
    Sky::updateSkyColors(1500);
    EXPECT_EQ(palette(112), row(1)[4]);

    // Without a scene tint only the colours change; a missing slot is skipped.
    tintedBanks(112);
    cObject::s_sceneTint = -1;
    setWord(GS::WEATHER, 1);
    Sky::applyTimeOfDay();
    // Day in weather 1 is (0 + 2) * 2 + 1 = row 5.
    EXPECT_EQ(Sky::s_skyColorTop, top(5));
    EXPECT_EQ(palette(112), 0);
    EXPECT_TRUE(paletteZeroImageKept(Sky::SKY_SLOT));
    putSprite(Sky::SKY_SLOT, nullptr);
    cObject::s_sceneTint = 112;
    Sky::applyTimeOfDay();
    // Scenery is still 1, so the result is 5 + 6 = 11, the last palette of the bank. The empty
    // slot 20 does not keep the scene slot from being set.
    EXPECT_EQ(palette(112), row(5)[4] + 6);
}

class WeatherTest : public TravelViewFixture {
protected:
    void SetUp() override {
        TravelViewFixture::SetUp();
        // Streaks: 6 particles, 12 px per update, slant divisor 100; flakes: 4, 3, 0.
        cGame::s_weatherTables = table(2, [](size_t w) {
            ByteArray* t = newByteArray(3);
            const int8_t values[2][3] = {{6, 12, 100}, {4, 3, 0}};
            for (int i = 0; i < 3; ++i) t->data()[i] = values[w][i];
            return t;
        });
        cGame::s_weatherColors = ints({0xFFFFFF, 0x00FF00});
    }
    static int16_t* particle(int32_t j) {
        return static_cast<ShortArray*>(Sky::s_weatherParticles->data()[j])->data();
    }
    // Edits the table of weather 1 or 2 in place; weather 0 has none and would index before the
    // start. The values are stored as signed bytes, so they must not exceed 127. Call it before
    // the particles are made, because the count is read then.
    static void weatherTable(int32_t weather, int32_t count, int32_t fall, int32_t slant) {
        int8_t* t = static_cast<ByteArray*>(cGame::s_weatherTables->data()[weather - 1])->data();
        t[0] = int8_t(count);
        t[1] = int8_t(fall);
        t[2] = int8_t(slant);
    }
    // One particle at (x, y) of its column.
    static void single(int32_t weather, int32_t x, int32_t y) {
        setWord(GS::WEATHER, weather);
        // Making the particles places them at random, so the position is written afterwards. The
        // table must ask for one particle, or the others stay at random places.
        Sky::initWeatherParticles(0, kHeight);
        particle(0)[0] = int16_t(x);
        particle(0)[1] = int16_t(y);
    }
    bool drawn(int32_t x, int32_t y) { return pixel(canvas, x, y) != 0; }
};

TEST_F(WeatherTest, ParticlesFollowTheGeneratorsSequence) {
    setWord(GS::WEATHER, 0);
    Sky::setWeather(2);
    EXPECT_EQ(word(GS::WEATHER), 2);
    // A second generator with the same seed, replayed beside the game's. Values agree only if the
    // draws come in the same number and order, so an added or swapped draw in Sky breaks every
    // later comparison.
    JdkRandom jdk(kSeed);
    // Four flakes spread down the 480 px band, each jittered in its 120 px share.
    int16_t x[4], y[4];
    for (int32_t i = 0; i < 4; ++i) {
        x[i] = int16_t(jdk.below(41));
        y[i] = int16_t(jdk.below(121) + 120 * i);
        EXPECT_EQ(particle(i)[0], x[i]) << i;
        EXPECT_EQ(particle(i)[1], y[i]) << i;
    }
    EXPECT_EQ(Sky::s_weatherParticles->data()[4], nullptr);

    // Updates: each flake drifts -3..+2 and falls 3 px; one that leaves the
    // band comes back at the top.
    particle(2)[1] = int16_t(kHeight - 1);
    y[2] = int16_t(kHeight - 1);
    for (int32_t step = 0; step < 3; ++step) {
        Sky::updateWeather();
        for (int32_t i = 0; i < 4; ++i) {
            x[i] = int16_t(x[i] + jdk.below(6) - 3);
            y[i] = int16_t(y[i] + 3);
            if (y[i] > kHeight) {
                x[i] = int16_t(jdk.below(41));
                // Two draws: the inner one picks the bound for the outer one, which favours small
                // values, so returning flakes gather near the top. Both come after the draw for x.
                y[i] = int16_t(jdk.below(jdk.below(121) + 1));
            }
            // Stops at the first mismatch, since after one wrong draw the rest of the sequence is
            // out of step too.
            ASSERT_EQ(particle(i)[0], x[i]) << "step " << step << " particle " << i;
            ASSERT_EQ(particle(i)[1], y[i]) << "step " << step << " particle " << i;
        }
    }

    // Streaks do not drift; indoor scenes do not move the particles.
    Sky::setWeather(1);
    std::vector<int16_t> before;
    for (int32_t i = 0; i < 6; ++i) {
        before.push_back(particle(i)[0]);
        // At the top, a fall of 12 cannot leave the band, so no streak is given a new x and the
        // comparison shows drift alone.
        particle(i)[1] = 0;
    }
    Sky::updateWeather();
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(particle(i)[0], before[size_t(i)]);
    const int16_t y0 = particle(0)[1];
    setWord(GS::SCENE, 14);
    Sky::updateWeather();
    EXPECT_EQ(particle(0)[1], y0);
    setWord(GS::SCENE, 17);
    Sky::updateWeather();
    EXPECT_NE(particle(0)[1], y0);
}

TEST_F(WeatherTest, OnlyAChangeToAWeatherMakesNewParticles) {
    struct Case {
        const char* what;
        int32_t from, to;
        bool newParticles;
    } cases[] = {
        {"same flakes", 2, 2, false},
        {"same streaks", 1, 1, false},
        {"clearing", 2, 0, false},
        {"flakes to streaks", 2, 1, true},
        {"clear to flakes", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setWord(GS::WEATHER, 1);
        // Made under weather 1 before the starting weather is written, so even the clear case has
        // a first particle to compare.
        Sky::initWeatherParticles(0, kHeight);
        setWord(GS::WEATHER, c.from);
        Object* first = Sky::s_weatherParticles->data()[0];
        // A moved seed reveals any draw, so unchanged weather must neither replace particles nor
        // use up random numbers.
        const int64_t seed = cGame::s_random->seed;
        Sky::setWeather(c.to);
        EXPECT_EQ(word(GS::WEATHER), c.to);
        EXPECT_EQ(Sky::s_weatherParticles->data()[0] != first, c.newParticles);
        EXPECT_EQ(cGame::s_random->seed != seed, c.newParticles);
    }
}

TEST_F(WeatherTest, ParticleCountsFromDataAreHeldToTheArray) {
    // Too many: cut to the 80 slots, said once with the table.
    weatherTable(1, 120, 12, 100);
    setWord(GS::WEATHER, 1);
    const std::string log = logOf([] {
        Sky::initWeatherParticles(0, kHeight);
        Sky::updateWeather();
        Sky::paintWeather();
    });
    EXPECT_NE(log.find("the table of weather 1 asks for 120 particles; 80 are used"), std::string::npos) << log;
    // First and last occurrence coincide, so the message appears once although the particles are
    // made, moved and painted.
    EXPECT_EQ(log.find("80 are used"), log.rfind("80 are used"));
    EXPECT_EQ(Sky::s_weatherParticles->m_length, Sky::MAX_PARTICLES);
    EXPECT_NE(Sky::s_weatherParticles->data()[79], nullptr);

    // None: no particles, nothing moves or draws, and nothing divides by zero.
    Sky_statics = {};
    weatherTable(2, 0, 3, 0);
    Sky::setWeather(2);
    Sky::updateWeather();
    fill(canvas, 0);
    Sky::paintWeather();
    EXPECT_EQ(Sky::s_weatherParticles->data()[0], nullptr);
    EXPECT_EQ(countNot(canvas, 0), 0);
}

TEST_F(WeatherTest, ParticlesDrawInEveryColumnWrappedIntoTheScreen) {
    struct Case {
        const char* what;
        int32_t weather, pace, slant, x, y;
        // The first lit pixel must be the particle's start, because the column 15 check below is
        // worked out from it.
        std::vector<std::pair<int32_t, int32_t>> lit, dark;  // pixels of column 0
    } cases[] = {
        {"flake", 2, 0, 0, 7, 10, {{7, 10}, {8, 11}}, {{9, 10}, {7, 12}}},
        {"a flake left of its column still draws", 2, 0, 0, -5, 10, {{635, 10}, {636, 11}}, {{637, 10}}},
        {"streak at pace 0 is vertical", 1, 0, 100, 5, 10, {{5, 10}, {5, 11}, {5, 12}}, {{6, 11}, {6, 12}, {5, 13}}},
        {"streak at pace 2 leans", 1, 2, 100, 5, 10, {{5, 10}, {7, 12}}, {{5, 12}}},
        {"lower streaks lean further", 1, 2, 100, 5, 250, {{9, 250}, {11, 252}}, {{5, 250}}},
        {"slant divisor 0 adds no lean", 1, 2, 0, 5, 250, {{5, 250}, {7, 252}}, {{9, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weatherTable(c.weather, 1, 3, c.slant);
        setWord(GS::PACE, c.pace);
        single(c.weather, c.x, c.y);
        fill(canvas, 0);
        Sky::paintWeather();
        for (auto [x, y] : c.lit) EXPECT_TRUE(drawn(x, y)) << x << "," << y;
        for (auto [x, y] : c.dark) EXPECT_FALSE(drawn(x, y)) << x << "," << y;
        // Column 15 draws the particle 600 px right and 450 px lower.
        auto [x0, y0] = c.lit.front();
        const int32_t y15 = (y0 + 450) % kHeight;
        // A streak shifts by pace * (y / divisor) in whole steps, so a different height changes
        // its x. At pace 2 and divisor 100, y 10 adds 0 and y 460 adds 8, so column 15 starts at 5
        // + 600 + 8 = 613.
        const int32_t lean = c.slant != 0 ? c.pace * (y15 / c.slant) - c.pace * (y0 / c.slant) : 0;
        EXPECT_TRUE(drawn((x0 + 600 + lean) % kWidth, y15));
    }
    // Clear weather draws nothing.
    setWord(GS::WEATHER, 0);
    fill(canvas, 0);
    Sky::paintWeather();
    EXPECT_EQ(countNot(canvas, 0), 0);
}

class BackgroundTest : public TravelViewFixture {
protected:
    static constexpr int32_t kW9 = 216;     // 200 px per 100 units: 2 px (512) per unit
    static constexpr int32_t kGround = 100;
    void SetUp() override {
        TravelViewFixture::SetUp();
        interfaceSprite(kW9, kGround);
        commonSprite();
        setWord(GS::SCENERY, 1);
    }
    static int32_t* element(int32_t i) {
        return static_cast<IntArray*>(Sky::s_backgroundElements->data()[i])->data();
    }
    // Scenery 1 uses the frames 3 to 5 after the first, so its elements are 50, 60 or 70 px wide.
    static int32_t elementWidth(int32_t frame) { return 20 + 10 * (frame - Sky::FIRST_ELEMENT_FRAME); }
};

TEST_F(BackgroundTest, RingIsLaidOutFromTheGeneratorLeftOfTheView) {
    Sky::layoutBackgroundElements();
    JdkRandom jdk(kSeed);
    int32_t x = -100 * 256;
    for (int32_t i = 0; i < Sky::BACKGROUND_ELEMENTS; ++i) {
        SCOPED_TRACE(i);
        const int32_t frame = Sky::FIRST_ELEMENT_FRAME + 3 + jdk.below(3);
        // The span is the element's width plus a gap of 5 to 29 px, in 1/256 px. A 60 px element
        // with gap 12 takes 72 * 256, and the next begins right there.
        const int32_t span = (elementWidth(frame) + jdk.below(25) + 5) * 256;
        EXPECT_EQ(element(i)[Sky::ELEMENT_FRAME], frame);
        EXPECT_EQ(element(i)[Sky::ELEMENT_SPAN], span);
        EXPECT_EQ(element(i)[Sky::ELEMENT_X], x);
        x += span;
    }
}

TEST_F(BackgroundTest, WrappedElementsComeBackOneSpanLeftOfTheNext) {
    Sky::layoutBackgroundElements();
    const int32_t scenery1 = Sky::FIRST_ELEMENT_FRAME + 3;
    int32_t wraps = 0;
    // The step limit ends the loop if nothing wraps. Twelve wraps are more than the ring has
    // elements, so it goes round past its start.
    for (int32_t step = 0; step < 2000 && wraps < 12; ++step) {
        int32_t before[Sky::BACKGROUND_ELEMENTS], spanBefore[Sky::BACKGROUND_ELEMENTS];
        for (int32_t i = 0; i < Sky::BACKGROUND_ELEMENTS; ++i) {
            before[i] = element(i)[Sky::ELEMENT_X];
            spanBefore[i] = element(i)[Sky::ELEMENT_SPAN];
        }
        Sky::scrollBackgroundLayers(3 * 256);  // 6 px
        ASSERT_GE(Sky::s_groundScroll, -kGround * 256);
        ASSERT_LT(Sky::s_groundScroll, 0);
        for (int32_t i = 0; i < Sky::BACKGROUND_ELEMENTS; ++i) {
            const int32_t* e = element(i);
            // An element that moved just the 6 px has not wrapped; any other position means it was
            // placed anew.
            if (e[Sky::ELEMENT_X] == before[i] + 6 * 256) continue;
            SCOPED_TRACE(testing::Message() << "element " << i << " at step " << step);
            ++wraps;
            // Uses the span from before the step, because wrapping draws a new frame and gap.
            EXPECT_GT((before[i] + 6 * 256 - spanBefore[i]) >> 8, kWidth);
            const int32_t* next = element((i + 1) % Sky::BACKGROUND_ELEMENTS);
            // Both positions are read after the step, so the returning element ends exactly where
            // its right neighbour begins. For the last element, the neighbour is element 0.
            EXPECT_EQ(e[Sky::ELEMENT_X], next[Sky::ELEMENT_X] - e[Sky::ELEMENT_SPAN]);
            EXPECT_GE(e[Sky::ELEMENT_FRAME], scenery1);
            EXPECT_LE(e[Sky::ELEMENT_FRAME], scenery1 + 2);
            EXPECT_EQ(e[Sky::ELEMENT_SPAN] % 256, 0);
        }
    }
    // Element 9 went first (after element 0), then 8, 7 ... each after the one it follows.
    EXPECT_GE(wraps, 12);
}

TEST_F(BackgroundTest, GroundStripStaysWithinOneTileLeftOfTheEdge) {
    struct Case {
        int32_t start, d;  // 8.8 px, 8.8 units
        int32_t expected;
    } cases[] = {
        {-256, 256, -kGround * 256 + 256},   // reaching 0 takes a tile off
        {-10 * 256, 256, -8 * 256},          // still left of 0: no change but the move
        {-256, 150 * 256, -256},             // 300 px: three whole tiles off
        {-kGround * 256, -256, -2 * 256},    // backwards past a tile: a tile on
    };
    // Scrolling moves the ring along with the strip, so the ring has to be laid out first.
    Sky::layoutBackgroundElements();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Sky::s_groundScroll = c.start;
        Sky::scrollBackgroundLayers(c.d);
        EXPECT_EQ(Sky::s_groundScroll, c.expected);
    }
}

TEST_F(BackgroundTest, StartValuesComeWithTheCanvasInitialiser) {
    registerJourney();
    registerJourney();  // joining twice keeps one step
    Sky::s_pendingWeather = 2;
    // Both values are spoiled beforehand, so the checks show that the initialiser sets the
    // canvas's own width as well as the sky's start value.
    cGame::s_screenWidth = 0;
    classInitialiser(ClassId::cGame)();
    EXPECT_EQ(Sky::s_pendingWeather, Sky::NO_WEATHER);
    EXPECT_EQ(cGame::s_screenWidth, 640);
}

}  // namespace
