// The sound engine: command rings, the sound step over recording players,
// the queries and controls, the busy protocol between threads and the sound
// thread's restart.
#include <atomic>
#include <string>
#include <vector>

#include "tests/engine/SoundSupport.h"

using namespace sound_test;

namespace {

constexpr int32_t PREPARE = P::SOUND_CMD_PREPARE;
constexpr int32_t CLOSE = P::SOUND_CMD_CLOSE;
constexpr int32_t PLAY = P::SOUND_CMD_PLAY;
constexpr int32_t STOP = P::SOUND_CMD_STOP;
constexpr int32_t PAUSE = P::SOUND_CMD_PAUSE;
constexpr int32_t RESUME = P::SOUND_CMD_RESUME;

// Just the command has no default. A smaller priority number is more important, loop count 0 means
// endless, and channel 1 is the one most cases look at.
struct Post {
    int32_t command;
    int32_t sound = -1;
    int32_t priority = 0;
    int32_t loops = 1;
    int32_t channel = 1;
};

void post(const Post& p) {
    // Commands other than play and prepare carry -1 in all their fields, which is why a drained
    // stop reads "STOP -1/-1".
    const bool plain = p.command != PLAY && p.command != PREPARE;
    P::postSoundCommand(p.channel, p.command, plain ? -1 : p.sound, plain ? -1 : p.priority, plain ? -1 : 100,
                        plain ? -1 : p.loops);
}

class SoundEngineTest : public SoundFixture {};

// ---- posting -----------------------------------------------------------------------------

TEST_F(SoundEngineTest, PostingCancelsOverriddenRecordsAndKeepsTheLastSeven) {
    struct Case {
        const char* name;
        std::vector<Post> posts;
        const char* ring;  // channel 1, oldest first
    };
    std::vector<Post> eightPlays, eightStops;
    // The priorities rise with i, so each older play is more important than the next and none is
    // cancelled. What is lost, PLAY 0/0, is lost to the ring's size alone.
    for (int32_t i = 0; i < 8; ++i) eightPlays.push_back({PLAY, i, i});
    for (int32_t i = 0; i < 8; ++i) eightStops.push_back({STOP});
    // For plays and prepares the numbers decide: 5 at priority 3 falls to 7 at priority 0, while 5
    // at -1 stays. In the prepare case 5/2 is cancelled by 6/2 because equal numbers cancel, but
    // 6/2 survives 7/9. Eight stops leave six cancelled places and the last stop, seven in all.
    const Case cases[] = {
        {"a newer play of the same priority", {{PLAY, 5, 0}, {PLAY, 7, 0}}, "- PLAY 7/0"},
        {"a newer, more important play", {{PLAY, 5, 3}, {PLAY, 7, 0}}, "- PLAY 7/0"},
        {"an older, more important play stays", {{PLAY, 5, -1}, {PLAY, 7, 0}}, "PLAY 5/-1 PLAY 7/0"},
        {"prepare keeps the play rule",
         {{PREPARE, 5, 2}, {PREPARE, 6, 2}, {PREPARE, 7, 9}},
         "- PREPARE 6/2 PREPARE 7/9"},
        {"play and prepare leave each other", {{PREPARE, 5, 0}, {PLAY, 5, 0}}, "PREPARE 5/0 PLAY 5/0"},
        {"stop, play, stop", {{STOP}, {PLAY, 5, 0}, {STOP}}, "- PLAY 5/0 STOP -1/-1"},
        {"pause, resume, pause", {{PAUSE}, {RESUME}, {PAUSE}}, "- RESUME -1/-1 PAUSE -1/-1"},
        {"eight posts keep the last seven in order", eightPlays,
         "PLAY 1/1 PLAY 2/2 PLAY 3/3 PLAY 4/4 PLAY 5/5 PLAY 6/6 PLAY 7/7"},
        {"cancelled records hold their places", eightStops, "- - - - - - STOP -1/-1"},
        {"other channels are left alone", {{PLAY, 5, 0}, {PLAY, 7, 0, 1, 2}, {STOP, -1, 0, 1, 0}}, "PLAY 5/0"},
    };
    startEngine();
    for (const Case& c : cases) {
        for (const Post& p : c.posts) post(p);
        EXPECT_EQ(drain(1), c.ring) << c.name;
        // The engine is not restarted between cases, so what a case left on the other channels has
        // to be emptied here.
        for (int32_t ch = 0; ch < 16; ++ch) drain(ch);
    }
}

// startEngine is deliberately not called. Queries answer -1 or false, commands return without
// effect, and none of these calls sets up the rings.
TEST_F(SoundEngineTest, EngineOffAnswersOffAndKeepsNothing) {
    P::postSoundCommand(1, PLAY, 5, 0, 100, 1);
    IntArray* buffer = newIntArray(6);
    // A marker in the last field: had nextSoundCommand written a record into the buffer, 42 would
    // be gone.
    buffer->data()[5] = 42;
    P::nextSoundCommand(1, buffer);
    EXPECT_EQ(buffer->data()[5], 42) << "nothing is taken";
    P::updateSounds();
    P::stopAllSounds();
    P::loadSound(byteArray("a"), 0, 5, true);
    EXPECT_EQ(P::getChannelSound(1), -1);
    EXPECT_FALSE(P::isChannelPlaying(1));
    EXPECT_EQ(P::getChannelMediaTime(1), -1);
    EXPECT_EQ(P::getTempo(1), -1);
    EXPECT_FALSE(P::setTempo(1, 100000));
    EXPECT_FALSE(P::setMidiChannelVolume(1, 2, 100));
    EXPECT_FALSE(P::isSoundLoaded(5));
    EXPECT_EQ(record().take(), "");
    EXPECT_EQ(P::s_cmdQueue, nullptr);
}

// ---- the sound step ------------------------------------------------------------------------

TEST_F(SoundEngineTest, StepsExecuteEveryQueuedRecordInOrder) {
    struct Load {
        int32_t sound;
        const char* recipe;
        bool prefetch = false;
    };
    struct Case {
        const char* name;
        std::vector<Load> loads;
        std::vector<std::vector<Post>> steps;  // posts before each step
        // The separator comes before each step, so a text that opens with " | " says that loading
        // made no player call. Nothing between two separators means that the step left the players
        // alone.
        const char* log;                       // the loads, then each step, split by " | "
        int32_t state;                         // channel 1 at the end
        int32_t sound;
    };
    // Loaded without prefetch, so the player is made by the first command that needs it and "new
    // a" shows up in the step, not in the loads.
    const std::vector<Load> ab = {{5, "a"}, {7, "b"}};
    // Loop count 0 reaches the player as loop(-1). With 5/-1 and 7/0 queued, both records survive:
    // 5 starts, then 7 finds a more important sound playing and is dropped. A new sound closes the
    // channel's player, but one made at load by prefetch is merely stopped and is used again by
    // the next play, without another "new". A player that raises while being made or started costs
    // its own command, not the records after it.
    const Case cases[] = {
        {"play once", ab, {{{PLAY, 5}}}, " | new a a.loop(1) a.start", State::PLAYING, 5},
        {"loop count 0 plays endlessly", ab, {{{PLAY, 5, 0, 0}}}, " | new a a.loop(-1) a.start", State::PLAYING, 5},
        {"the newer of two plays", ab, {{{PLAY, 5}, {PLAY, 7}}}, " | new b b.loop(1) b.start", State::PLAYING, 7},
        {"a more important queued play, then one that finds it playing",
         ab, {{{PLAY, 5, -1}, {PLAY, 7, 0}}}, " | new a a.loop(1) a.start", State::PLAYING, 5},
        {"stop, play, stop", ab, {{{STOP}, {PLAY, 5}, {STOP}}}, " | new a a.loop(1) a.start a.stop", State::READY, 5},
        {"pause and resume", ab, {{{PLAY, 5}}, {{PAUSE}}, {{RESUME}}},
         " | new a a.loop(1) a.start | a.stop | a.start", State::PLAYING, 5},
        {"pause and resume of a stopped channel", ab, {{{PLAY, 5}}, {{STOP}}, {{PAUSE}}, {{RESUME}}},
         " | new a a.loop(1) a.start | a.stop |  | ", State::READY, 5},
        {"a prepared sound starts its player with the new loop count", ab, {{{PREPARE, 5}}, {{PLAY, 5, 0, 3}}},
         " | new a | a.loop(3) a.start", State::PLAYING, 5},
        {"a playing sound is not restarted", ab, {{{PLAY, 5}}, {{PLAY, 5}}},
         " | new a a.loop(1) a.start | ", State::PLAYING, 5},
        {"another sound closes the player first", ab, {{{PLAY, 5}}, {{PLAY, 7}}},
         " | new a a.loop(1) a.start | a.stop a.close new b b.loop(1) b.start", State::PLAYING, 7},
        {"close", ab, {{{PLAY, 5}}, {{CLOSE}}}, " | new a a.loop(1) a.start | a.stop a.close", State::FREE, -1},
        {"a prefetched player stays with its sound",
         {{5, "a", true}}, {{{PLAY, 5}}, {{CLOSE}}, {{PLAY, 5}}},
         "new a a.realize a.prefetch | a.loop(1) a.start | a.stop | a.loop(1) a.start", State::PLAYING, 5},
        {"a sound never loaded leaves the channel free", ab, {{{PLAY, 9}}}, " | ", State::FREE, -1},
        {"a sound outside the table is refused", ab, {{{PLAY, 40}}}, " | ", State::FREE, -1},
        {"a failed make abandons its command only", {{5, "a:fail-make"}, {7, "b"}},
         {{{PREPARE, 5}, {PLAY, 7}}}, " | new b b.loop(1) b.start", State::PLAYING, 7},
        {"a failed start leaves the channel ready and the next record runs", {{5, "a:fail-start"}},
         {{{PLAY, 5}, {STOP}}}, " | new a a.loop(1) a.start a.stop", State::READY, 5},
        {"a more important playing sound wins", ab, {{{PLAY, 5, -1}}, {{PLAY, 7, 0}}},
         " | new a a.loop(1) a.start | ", State::PLAYING, 5},
    };
    for (const Case& c : cases) {
        restartEngine();
        for (const Load& l : c.loads) load(l.sound, l.recipe, l.prefetch);
        // Takes the calls made by the loads, so that the first step starts with an empty log.
        std::string log = record().take();
        for (const std::vector<Post>& step : c.steps) {
            for (const Post& p : step) post(p);
            P::updateSounds();
            // Checked after every step: exceptions from the failing recipes must be dealt with
            // inside updateSounds.
            EXPECT_EQ(getPendingException(), nullptr) << c.name;
            log += " | " + record().take();
        }
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(stateOf(1), c.state) << c.name;
        EXPECT_EQ(P::getChannelSound(1), c.sound) << c.name;
        // Records that were refused or failed are used up too and do not wait for another step.
        EXPECT_EQ(P::s_cmdCount->data()[1], 0) << c.name;
    }
}

// The stored channel state can lag behind the player. isChannelPlaying already answers false for a
// finished sound, but the state stays PLAYING until a step handles a record for that channel.
TEST_F(SoundEngineTest, AFinishedSoundIsNoticedWhenItsChannelTakesARecord) {
    startEngine();
    load(5, "fx");
    load(7, "next");
    P::postSoundCommand(1, PLAY, 5, 3, 100, 1);
    P::updateSounds();
    RecordingPlayer* fx = playerOn(1);
    fx->finish();
    EXPECT_FALSE(P::isChannelPlaying(1));
    P::updateSounds();
    EXPECT_EQ(stateOf(1), State::PLAYING) << "no record, so the channel is not looked at";

    // A less important play (a larger number) now replaces the finished sound.
    P::postSoundCommand(1, PLAY, 7, 5, 100, 1);
    P::updateSounds();
    EXPECT_EQ(P::getChannelSound(1), 7);
    EXPECT_EQ(stateOf(1), State::PLAYING);

    // While it plays, a less important one does not.
    P::postSoundCommand(1, PLAY, 5, 9, 100, 1);
    P::updateSounds();
    EXPECT_EQ(P::getChannelSound(1), 7);
}

// stopAllSounds works on the players directly, without a record or a step. The players are kept,
// so the channels end READY and not FREE.
TEST_F(SoundEngineTest, NothingStartsWhileThePauseFlagIsSetAndStopAllStopsAtOnce) {
    startEngine();
    load(5, "a");
    load(6, "b");
    load(7, "c");
    for (int32_t ch = 0; ch < 3; ++ch) P::postSoundCommand(ch, PLAY, 5 + ch, 0, 100, 0);
    P::updateSounds();
    for (int32_t ch = 0; ch < 3; ++ch) ASSERT_TRUE(P::isChannelPlaying(ch));
    record().take();

    // The flag is set before the stop, so that no step can start a sound again behind it.
    setPaused(true);
    P::stopAllSounds();
    for (int32_t ch = 0; ch < 3; ++ch) {
        EXPECT_FALSE(P::isChannelPlaying(ch)) << ch;
        EXPECT_EQ(stateOf(ch), State::READY) << ch;
    }
    EXPECT_EQ(record().take(), "a.stop b.stop c.stop");

    // A play while paused is taken and does nothing, also after the pause.
    P::postSoundCommand(4, PLAY, 5, 0, 100, 1);
    P::updateSounds();
    EXPECT_EQ(P::s_cmdCount->data()[4], 0);
    setPaused(false);
    P::updateSounds();
    EXPECT_EQ(record().take(), "");
    EXPECT_EQ(stateOf(4), State::FREE);
}

// Unlike the exceptions of the fail recipes, a java.lang.Error is not swallowed by the step.
// Channel 1 is handled before channel 2, so the step ends with channel 2's record still queued.
TEST_F(SoundEngineTest, AnErrorEndsTheStepAndLeavesTheOtherChannelsQueued) {
    startEngine();
    load(5, "a:error-start");
    load(7, "b");
    P::postSoundCommand(1, PLAY, 5, 0, 100, 1);
    P::postSoundCommand(2, PLAY, 7, 0, 100, 1);
    P::updateSounds();
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->m_classId, ClassId::java_lang_Error);
    clearPendingException();
    EXPECT_EQ(P::s_cmdCount->data()[2], 1);
    // The busy flag has to be released on this way out too. If it stayed set, each later step
    // would take another to be running and return at once.
    EXPECT_FALSE(P::s_soundBusy);
    P::updateSounds();
    EXPECT_TRUE(P::isChannelPlaying(2));
}

// ---- queries and controls ------------------------------------------------------------------

TEST_F(SoundEngineTest, QueriesAndControlsReachTheChannelsPlayer) {
    startEngine();
    load(5, "a:tempo:midi");
    load(6, "b");
    load(7, "c:fail-time");
    // Channel ch plays sound 4 + ch, so channels 1 to 3 get sounds 5, 6 and 7.
    for (int32_t ch = 1; ch <= 3; ++ch) P::postSoundCommand(ch, PLAY, 4 + ch, 0, 100, 0);
    P::updateSounds();
    record().take();
    playerOn(1)->m_mediaTime = 1234000;

    EXPECT_EQ(P::getChannelMediaTime(1), 1234000);
    EXPECT_EQ(P::getChannelMediaTime(3), -1) << "a player that raises";
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(P::getChannelMediaTime(4), -1) << "no player";

    EXPECT_TRUE(P::setTempo(1, 95000));
    EXPECT_EQ(P::getTempo(1), 95000);
    EXPECT_TRUE(P::setMidiChannelVolume(1, 2, 100));
    EXPECT_EQ(record().take(), "a.tempo(95000) a.midi(B2,7,100)");
    EXPECT_FALSE(P::setTempo(2, 95000)) << "no tempo control";
    EXPECT_EQ(P::getTempo(2), -1);
    EXPECT_FALSE(P::setMidiChannelVolume(2, 2, 100));
    EXPECT_EQ(P::getTempo(4), -1);

    P::setVolume(40);
    EXPECT_EQ(P::s_volume, 40);
    // Channels run from 0 to 15 and sounds from 0 to 37, so 16 and 38 are the first values out of
    // range.
    EXPECT_FALSE(P::isChannelPlaying(16));
    EXPECT_EQ(P::getChannelSound(16), -1);
    EXPECT_TRUE(P::isSoundLoaded(5));
    EXPECT_FALSE(P::isSoundLoaded(9));
    EXPECT_FALSE(P::isSoundLoaded(38));
}

// ---- threads -------------------------------------------------------------------------------

TEST_F(SoundEngineTest, AStepCalledWhileAnotherRunsReturnsAtOnce) {
    // The second argument starts the sound thread as well, so a post is carried out without the
    // test calling a step.
    startEngine(G::SOUND_COUNT, true);
    load(5, "slow:gate");
    load(7, "b");
    // Closed before the post, or the sound thread could pass through start before the test gets to
    // look.
    record().gateOpen = false;
    P::postSoundCommand(1, PLAY, 5, 0, 100, 1);
    // Waits until the sound thread is inside start. If the test's own updateSounds came first, it
    // would run the step itself and hang at the gate that this same thread has to open.
    ASSERT_TRUE(waitFor([] { return record().waitingAtGate.load() == 1; }));

    // The sound thread's step waits inside start: a pause path's step
    // returns and leaves channel 2's record for it.
    P::postSoundCommand(2, PLAY, 7, 0, 100, 1);
    P::updateSounds();
    EXPECT_EQ(P::s_cmdCount->data()[2], 1);

    // Lets the waiting step finish; channel 2's record is then picked up on the sound thread.
    record().gateOpen = true;
    EXPECT_TRUE(waitFor([] { return P::getChannelSound(2) == 7; }));
    EXPECT_EQ(record().overlaps.load(), 0);
}

// Queries channels 1 to 3 in a loop until told to stop.
class QueryLoop : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    QueryLoop() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(QueryLoop)
    void* getInterface(int32_t id) override {
        // The Runnable is the second base class, so its part does not start where the object does.
        // The cast moves the pointer before it is passed on as void*.
        return id == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
    }
    void run() override {
        while (!stop) {
            for (int32_t ch = 1; ch <= 3; ++ch) {
                P::isChannelPlaying(ch);
                P::getChannelMediaTime(ch);
                P::getTempo(ch);
                P::getChannelSound(ch);
                P::isSoundLoaded(ch + 4);
            }
            ++rounds;
        }
    }
    // Static, so the test can reach them without holding the object, and atomic because two
    // threads use them. They keep their values between runs and have to be set again before a loop
    // starts.
    static inline std::atomic<bool> stop{false};
    static inline std::atomic<int> rounds{0};
};

// The game thread posts, steps and stops, the sound thread steps, and a third thread queries. The
// recording players count calls that overlap and calls made after close, and both counts must stay
// 0.
TEST_F(SoundEngineTest, StepsPostsAndQueriesOnThreeThreadsNeverMeetAPlayerTwiceOrClosed) {
    startEngine(G::SOUND_COUNT, true);
    // Sounds 5 and 6 lose their player at a close and get a new one, which gives a query the
    // chance to meet a closed player. Sound 7 is prefetched and keeps its own.
    load(5, "a:tempo");
    load(6, "b:tempo");
    load(7, "c", true);
    QueryLoop::stop = false;
    QueryLoop::rounds = 0;
    auto* queries = newObject<java_lang_Thread>(newObject<QueryLoop>());
    ASSERT_GE(queries->start(), 0);

    // The game thread posts and, as a pause path does, runs steps itself.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int32_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
        // Turn i uses channel 1 + i % 3 with the matching sound. At i = 3, for example, channel 1
        // gets a play of sound 5 and a close right behind it; at i = 7 all channels are stopped.
        const int32_t ch = 1 + i % 3;
        P::postSoundCommand(ch, PLAY, 5 + i % 3, 0, 100, 0);
        if (i % 4 == 3) P::postSoundCommand(ch, CLOSE, -1, -1, -1, -1);
        if (i % 5 == 0) P::updateSounds();
        if (i % 7 == 0) P::stopAllSounds();
        java_lang_Thread::sleep(1);
    }
    // Has to come before the join, which would otherwise wait for a loop that does not end.
    QueryLoop::stop = true;
    queries->join();
    // Without a finished round the two zero counts would say nothing about queries.
    EXPECT_GT(QueryLoop::rounds.load(), 0);
    EXPECT_EQ(record().overlaps.load(), 0);
    EXPECT_EQ(record().callsOnClosed.load(), 0);
    EXPECT_EQ(getPendingException(), nullptr);
}

// An Error that ends a step on the sound thread ends the thread too. ensureSoundThread then starts
// the same thread object again, and the engine's rings and loaded sounds are still usable.
TEST_F(SoundEngineTest, TheFrameStartsTheSameSoundThreadAgainAfterAnErrorEndedIt) {
    startEngine(G::SOUND_COUNT, true);
    java_lang_Thread* thread = P::s_soundThread;
    load(5, "a:error-start");
    load(7, "b");
    P::ensureSoundThread();
    EXPECT_TRUE(java_lang_Thread::isAlive(thread)) << "a running thread is left alone";

    // The wait is inside the capture because the message is written by the dying thread, some time
    // after the post returns.
    const std::string log = logOf([&] {
        P::postSoundCommand(1, PLAY, 5, 0, 100, 1);
        EXPECT_TRUE(waitFor([&] { return !java_lang_Thread::isAlive(thread); }));
    });
    EXPECT_NE(log.find("uncaught java_lang_Error"), std::string::npos) << log;

    P::ensureSoundThread();
    EXPECT_EQ(P::s_soundThread, thread);
    EXPECT_TRUE(java_lang_Thread::isAlive(thread));
    // Uses channel 2 and a sound without a fault, so playing it depends on the restarted thread
    // alone.
    P::postSoundCommand(2, PLAY, 7, 0, 100, 1);
    EXPECT_TRUE(waitFor([] { return P::isChannelPlaying(2); }));
}

// The second call asks for 10 sounds, a number other than SOUND_COUNT, so a table made anew would
// show in its length. The ring array must be the same object, as records may be waiting in it.
TEST_F(SoundEngineTest, ASecondStartUpIsRefused) {
    startEngine();
    IntArray* rings = P::s_cmdQueue;
    const std::string log = logOf([] { P::initSound(10); });
    EXPECT_NE(log.find("TNLibPlayer.initSound: the sound engine is already running"), std::string::npos);
    EXPECT_EQ(P::s_cmdQueue, rings);
    EXPECT_EQ(P::s_soundType->m_length, G::SOUND_COUNT);
}

}  // namespace
