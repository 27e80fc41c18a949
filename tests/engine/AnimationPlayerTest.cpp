// The animation player: frame times, loops and the ended state, restarts,
// frame selection, drawing with a palette override, and animations the
// bank cannot play.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "runtime/StaticClass.h"
#include "tests/engine/SpriteSupport.h"

namespace {

using G = cGameEngine;

// The palette colours as they read back from a 565 back buffer: 0xFFFF0000 becomes 0xF800,
// 0xFF00FF00 becomes 0x07E0 and 0xFF0000FF becomes 0x001F. None of them is 0, which drawn() takes
// for an empty pixel.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

// Plays small banks built in memory. A test makes a bank, steps a player over it with run(), then
// compares its state() or looks at the picture through drawn(), which tells the frame from the
// square's place and the palette from its colour.
class AnimationPlayerTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        classInitialiser(ClassId::TNLibPlayer)();
    }

    // Frame f draws a 2 x 2 square at (4f, 0); animation a shows frames 0,
    // 1, ... with the given times (66 ms units). Colour 1 is red, green and
    // blue in palettes 0, 1 and 2.
    static ASprite* bank(const std::vector<std::vector<int32_t>>& anims) {
        // The bank holds as many frames as the longest animation and at least one, so a bank whose
        // animations are all empty still has a module and a frame to load.
        size_t frames = 1;
        for (const auto& a : anims) frames = std::max(frames, a.size());
        const int32_t f = int32_t(frames);
        // The loader reads these fields in sequence, so their order and widths are the format:
        // modules, frame modules, frames, frame rectangles, animation frames, animations,
        // palettes, pixels. A count that disagrees with its entries shifts everything after it.
        Bytes b;
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagHasImages);
        b.u16(1).u8(sf::kTypeImage).u8(2).u8(2);
        b.u16(f);
        for (int32_t i = 0; i < f; ++i) b.u8(0).u8(4 * i).u8(0).u8(0);
        b.u16(f);
        for (int32_t i = 0; i < f; ++i) b.u8(1).u16(i);
        for (int32_t i = 0; i < f; ++i) b.u8(4 * i).u8(0).u8(2).u8(2);
        int32_t total = 0;
        for (const auto& a : anims) total += int32_t(a.size());
        b.u16(total);
        // A frame time is stored in one byte, so the tests can ask for 0 to 255 units. The entries
        // of all animations lie end to end in one table.
        for (const auto& a : anims)
            for (size_t k = 0; k < a.size(); ++k) b.u8(int32_t(k)).u8(a[k]).u8(0).u8(0).u8(0);
        b.u16(int32_t(anims.size()));
        // Each animation is a length and the index of its first entry in that table. For lengths 3
        // and 2 the starts are 0 and 3; an empty animation gets length 0 and takes no entries.
        int32_t first = 0;
        for (const auto& a : anims) {
            b.u8(int32_t(a.size())).u16(first);
            first += int32_t(a.size());
        }
        b.u16(sf::kPalette8888).u8(3).u8(2);
        for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) b.u32(sf::kTransparentARGB).u32(colour);
        // Four pixels of index 1 make the module a solid square, so one drawn frame changes
        // exactly 4 pixels.
        b.u16(sf::kPixels8Bit).u16(4).raw({1, 1, 1, 1});
        return loadBank(b.b);
    }

    // Draws the player on a fresh back buffer; answers the frame whose
    // square is drawn (relative to the player's x) and its colour, or -1.
    std::pair<int32_t, uint16_t> drawn(TNLibPlayer* p) {
        Image* image = mutableImage(64, 16);
        G::s_graphics = graphicsOn(image);
        p->render();
        // Looks at the top left pixel of each place a square can have, 4 pixels apart. With x =
        // 10, a square found at column 18 is frame 2.
        for (int32_t f = 0; 4 * f + p->x < 64; ++f) {
            const uint16_t c = pixel(image, p->x + 4 * f, p->y);
            if (c != 0) {
                EXPECT_EQ(countNot(image, 0), 4) << "one square";
                return {f, c};
            }
        }
        EXPECT_EQ(countNot(image, 0), 0);
        return {-1, 0};
    }

    // The playing state compared as one value; PrintTo makes a failed comparison readable in the
    // test's output.
    struct State {
        int32_t frame, time;
        bool ended;
        bool operator==(const State&) const = default;
        friend void PrintTo(const State& s, std::ostream* out) {
            *out << "frame " << s.frame << " time " << s.time << (s.ended ? " ended" : "");
        }
    };
    static State state(const TNLibPlayer* p) { return {p->frame, p->time, p->ended}; }
    // Makes one update per entry. How the time is split matters: an update first passes the frames
    // covered by the time already held and then adds its own, so {1000, 0} and {1000} leave
    // different states.
    static void run(TNLibPlayer* p, const std::vector<int32_t>& dts) {
        for (int32_t dt : dts) p->update(dt);
    }
};

TEST_F(AnimationPlayerTest, FramesAdvanceByTheirTimeAndLoopAsAsked) {
    // One animation played from its start. The last three fields are the state after the final
    // update, with the time in milliseconds although the frame times are in units of 66 ms.
    struct Case {
        const char* what;
        std::vector<int32_t> times;  // units
        int32_t count;
        std::vector<int32_t> dts;
        int32_t frame, time;
        bool ended;
    };
    // With three 66 ms frames played once, {1000, 0} holds 1000 ms after the first update; the
    // second takes off 3 x 66 and ends on frame 2 with 802 left. Played twice it takes off 6 x 66
    // and leaves 604. The trailing 0 in many cases is there to spend the time added before it.
    const Case cases[] = {
        {"the first update only adds time", {1, 1, 1}, 0, {66}, 0, 66, false},
        {"each later update shows the next frame", {1, 1, 1}, 0, {66, 66, 66}, 2, 66, false},
        {"looping forever restarts", {1, 1, 1}, 0, {66, 66, 66, 66}, 0, 66, false},
        {"less than a whole frame stays", {1, 1, 1}, 0, {65, 0}, 0, 65, false},
        {"count 1 ends on the last frame, time still added", {1, 1, 1}, 1, {66, 66, 66, 66}, 2, 66, true},
        {"an ended player does not change", {1, 1, 1}, 1, {66, 66, 66, 66, 500}, 2, 66, true},
        {"dt 1000 passes the frames it covers and ends", {1, 1, 1}, 1, {1000, 0}, 2, 802, true},
        {"dt 1000 looping: 15 frames, 10 ms over", {1, 1, 1}, 0, {1000, 0}, 0, 10, false},
        {"count -1 loops forever too", {1, 1}, -1, {1000, 0}, 1, 10, false},
        {"count 2 plays twice, then ends", {1, 1, 1}, 2, {1000, 0}, 2, 604, true},
        {"count 2 after one play restarts", {1, 1, 1}, 2, {66, 66, 66, 66}, 0, 66, false},
        {"longer frames", {3}, 0, {198, 198}, 0, 198, false},
        {"frame times are unsigned bytes", {255}, 1, {16829, 0}, 0, 16829, false},
        {"255 units end after 16830 ms", {255}, 1, {16830, 0}, 0, 0, true},
        {"a zero-length frame is passed in the same update", {0, 2, 0}, 0, {0}, 1, 0, false},
        {"zero-length frames around the end", {0, 2, 0}, 0, {0, 132, 0}, 1, 0, false},
        {"no time at all: one pass per update", {0, 0, 0}, 0, {5}, 0, 5, false},
        {"no time at all, again one pass", {0, 0, 0}, 0, {5, 7}, 0, 12, false},
        {"no time at all, count 1, ends", {0, 0}, 1, {0}, 1, 0, true},
        {"no time at all, count 2, one pass then ends", {0, 0, 0}, 2, {0}, 0, 0, false},
        {"no time at all, count 2, second update ends", {0, 0, 0}, 2, {0, 0}, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* p = newObject<TNLibPlayer>(bank({c.times}), 0, 0);
        p->setAnim(0, c.count);
        run(p, c.dts);
        // The extra brackets keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(state(p), (State{c.frame, c.time, c.ended}));
    }
}

TEST_F(AnimationPlayerTest, SetAnimRestartsOnlyAnotherOrAnEndedAnimation) {
    ASprite* s = bank({{1, 1, 1}, {1, 1}});
    auto* p = newObject<TNLibPlayer>(s, 0, 0);
    p->setAnim(0, 0);
    run(p, {66, 66});
    p->setAnim(0, 3);  // playing and not ended: nothing changes
    EXPECT_EQ(state(p), (State{1, 66, false}));
    // The number of plays still to come after this one: a count of 0 is held as -1, which loops
    // forever. Had the ignored call taken effect, 2 would stand here.
    EXPECT_EQ(p->loops, -1);

    p->setAnim(1, 1);
    EXPECT_EQ(state(p), (State{0, 0, false}));
    run(p, {66, 66, 66});
    EXPECT_EQ(state(p), (State{1, 66, true}));
    p->setAnim(1, 2);  // the same animation after it ended: restarts
    EXPECT_EQ(state(p), (State{0, 0, false}));
    EXPECT_EQ(p->loops, 1);

    // setPlayer restarts even the animation the player shows.
    if (G::s_sprites == nullptr) G::s_sprites = newObjectArray(G::SPRITE_SLOT_COUNT);
    // setPlayer finds its bank by slot number, so the bank has to be in the table before the call.
    G::s_sprites->data()[7] = s;
    auto* q = newObject<TNLibPlayer>();
    G::setPlayer(q, 7, 0, 30, 40);
    run(q, {66, 66});
    // The player must be in mid-animation here, or the restart by the next call could not be seen.
    ASSERT_EQ(state(q), (State{1, 66, false}));
    G::setPlayer(q, 7, 0, 31, 41);
    EXPECT_EQ(state(q), (State{0, 0, false}));
    EXPECT_EQ(q->loops, -2);
    EXPECT_EQ(q->sprite, s);
    EXPECT_EQ(q->anim, 0);
    EXPECT_EQ(std::pair(q->x, q->y), std::pair(31, 41));
}

TEST_F(AnimationPlayerTest, SetFrameWrapsIntoTheAnimation) {
    ASprite* s = bank({{1, 1, 1}, {}});
    auto* p = newObject<TNLibPlayer>(s, 0, 0);
    EXPECT_EQ(p->setFrame(1), -1);  // no animation: nothing changes
    EXPECT_EQ(p->frame, 0);
    p->setAnim(0, 0);
    // The index is taken modulo the 3 frames and brought up from below zero: 7 gives 1, and -5
    // gives -5 + 6 = 1.
    for (auto [index, frame] : {std::pair{2, 2}, {3, 0}, {7, 1}, {-1, 2}, {-3, 0}, {-5, 1}}) {
        SCOPED_TRACE(index);
        // Leaves 40 ms on the frame, too little to pass it, so that the check shows setFrame
        // clearing the time as well.
        p->update(40);
        EXPECT_EQ(p->setFrame(index), frame);
        EXPECT_EQ(state(p), (State{frame, 0, false}));
    }
    p->setAnim(1, 0);  // no frames
    // An animation without frames answers 0, unlike the -1 of a player with no animation, and must
    // not be divided by its length.
    EXPECT_EQ(p->setFrame(5), 0);
}

TEST_F(AnimationPlayerTest, ConstructionAndTheSmallOperations) {
    auto* unbound = newObject<TNLibPlayer>();
    EXPECT_EQ(unbound->sprite, nullptr);
    EXPECT_EQ(unbound->anim, -1);
    EXPECT_EQ(unbound->loops, 1);
    EXPECT_TRUE(unbound->ended);
    EXPECT_EQ(unbound->palette, -1);
    EXPECT_TRUE(unbound->isDone());
    EXPECT_EQ(unbound->getFrameCount(), -1);
    EXPECT_EQ(runnableOf(unbound), static_cast<java_lang_Runnable*>(unbound));
    EXPECT_EQ(unbound->getInterface(ClassId::Object), nullptr);
    // A player never given a bank is quiet: neither updating nor drawing it logs a null reference,
    // unlike one that setPlayer bound to an empty slot.
    EXPECT_EQ(logOf([&] {
                  unbound->update(66);
                  EXPECT_EQ(drawn(unbound).first, -1);
              }),
              "");

    ASprite* s = bank({{1, 1, 1}});
    auto* p = newObject<TNLibPlayer>(s, 5, 6);
    EXPECT_EQ(p->sprite, s);
    EXPECT_EQ(std::pair(p->x, p->y), std::pair(5, 6));
    EXPECT_EQ(p->anim, -1);
    EXPECT_EQ(p->loops, -2);
    EXPECT_FALSE(p->ended);
    p->setAnim(0, 0);
    EXPECT_FALSE(p->isDone());  // loops forever
    EXPECT_EQ(p->getFrameCount(), 3);
    // Setting a bank drops the animation even if it is the same bank, and a player without an
    // animation counts as done.
    p->setSprite(s);  // back to no animation
    EXPECT_EQ(p->anim, -1);
    EXPECT_TRUE(p->isDone());
    p->setAnim(0, 1);
    EXPECT_FALSE(p->isDone());
    run(p, {1000, 0});
    EXPECT_TRUE(p->isDone());

    // Each MIDP transform number gives the flags that draw as it does.
    for (int32_t t = 0; t < 8; ++t) {
        // setTransform stores sprite flags, not the number it is given; looking the flags up in
        // the sprite's own table must lead back to that number.
        p->setTransform(t);
        EXPECT_EQ(ASprite::s_toMidpTransform[p->flags], t) << t;
    }
    p->setTransform(9);
    EXPECT_EQ(ASprite::s_toMidpTransform[p->flags], 7);

    p->flags = 0;
    // The animation ended above, so this call restarts it from frame 0; the flags were cleared
    // first so that the squares are drawn unturned.
    p->setAnim(0, 0);
    G::s_frameTime = 66;
    Image* image = mutableImage(64, 16);
    G::s_graphics = graphicsOn(image);
    p->updateAndRender();
    p->updateAndRender();  // frames 0 and 1
    EXPECT_EQ(pixel(image, 5, 6), kRed);
    EXPECT_EQ(pixel(image, 9, 6), kRed);
    // Both squares are on one image, 2 x 4 pixels. The update comes before the drawing within each
    // call: the other way round, frame 0 would be drawn twice and 4 pixels would be set.
    EXPECT_EQ(countNot(image, 0), 8);
}

TEST_F(AnimationPlayerTest, RenderDrawsTheCurrentFrameWithThePaletteOverride) {
    ASprite* s = bank({{1, 1, 1}});
    s->setCurrentPalette(1);
    auto* p = newObject<TNLibPlayer>(s, 10, 5);
    EXPECT_EQ(drawn(p).first, -1);  // no animation yet
    p->setAnim(0, 1);
    EXPECT_EQ(drawn(p), std::pair(0, kGreen));
    // -1 means no override, so the bank's own palette 1 shows. The override lasts for the one
    // drawing: the bank's current palette is 1 again after each, which matters to other players
    // sharing the bank.
    for (auto [palette, colour] : {std::pair{2, kBlue}, {0, kRed}, {-1, kGreen}}) {
        p->palette = palette;
        EXPECT_EQ(drawn(p), std::pair(0, colour)) << palette;
        EXPECT_EQ(s->currentPalette, 1) << palette;
    }
    // An ended player keeps drawing its last frame.
    run(p, {1000, 0});
    ASSERT_TRUE(p->ended);
    EXPECT_EQ(drawn(p), std::pair(2, kGreen));
    p->update(1000);
    EXPECT_EQ(drawn(p), std::pair(2, kGreen));
}

TEST_F(AnimationPlayerTest, AnimationsThePlayerCannotPlayDoNothing) {
    ASprite* s = bank({{1, 1}, {}});
    for (int32_t anim : {1, 2, 500}) {  // no frames; beyond the bank
        SCOPED_TRACE(anim);
        auto* p = newObject<TNLibPlayer>(s, 0, 0);
        p->setAnim(anim, 0);
        const std::string log = logOf([&] {
            run(p, {66, 1000});
            EXPECT_EQ(drawn(p).first, -1);
        });
        EXPECT_EQ(log, "");
        // setAnim accepts the number, but updates then add no time and never set ended, so code
        // waiting for such an animation to end would wait forever.
        EXPECT_EQ(state(p), (State{0, 0, false}));
    }
    // Without a sprite: the null reference is reported, nothing else.
    if (G::s_sprites == nullptr) G::s_sprites = newObjectArray(G::SPRITE_SLOT_COUNT);
    auto* p = newObject<TNLibPlayer>();
    G::setPlayer(p, 9, 0, 0, 0);  // an empty slot
    EXPECT_EQ(p->sprite, nullptr);
    // Drawing and updating are logged apart, so each has to report the null reference by itself.
    for (bool rendering : {false, true}) {
        const std::string log = logOf([&] {
            if (rendering) EXPECT_EQ(drawn(p).first, -1);
            else p->update(66);
        });
        EXPECT_TRUE(logged(log, "NullPointer")) << log;
        EXPECT_EQ(state(p), (State{0, 0, false}));
    }
}

}  // namespace
