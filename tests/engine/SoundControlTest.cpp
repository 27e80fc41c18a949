// Game sound control: what playSound and stopSound post, the scene music,
// the travel music's pace, the content types, loading from the sound pack
// and vibration.
#include <string>
#include <vector>

#include "platform/storage/ResourceInputStream.h"
#include "tests/engine/SoundSupport.h"
#include "tools/databuild/PackWriter.h"

using namespace sound_test;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The content-type resource: a count, then length-prefixed names.
std::vector<uint8_t> soundTypes(int count, const std::vector<std::string>& names) {
    // The count is written as given and not taken from names, so a case can promise 3 types and
    // supply 2. It and the length before a name take one byte, so a value above 255 would wrap.
    std::vector<uint8_t> out{uint8_t(count)};
    for (const std::string& n : names) {
        out.push_back(uint8_t(n.size()));
        out.insert(out.end(), n.begin(), n.end());
    }
    return out;
}

// Builds a pack entry that holds data. The type is an index into the content type table: an entry
// of type 1 is loaded as "audio/ogg" when that is the table's second name.
databuild::PackEntry entry(const std::string& payload, int type) {
    databuild::PackEntry e;
    e.empty = false;
    e.type = type;
    e.payload = bytesOf(payload);
    return e;
}

// Adds the game's side to the engine fixture. SetUp leaves the engine off, so a test first starts
// it with startEngine, restartEngine or G::initSound; a load or post made before that has no
// effect.
class SoundControlTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // A new array for every test, so words set by one do not reach the next. Its words start
        // at 0, and the tempo request test counts on that for pace 0.
        G::s_gameState = newIntArray(G::GameState::COUNT);
        G::s_options = G::OptionBit::SOUND;
        G::s_soundVolume = 100;
    }

    static void setWord(int32_t word, int32_t value) { G::s_gameState->data()[word] = value; }
    // The sounds of the game's sound calls, made as recording players.
    void loadAll(const std::vector<std::pair<int32_t, const char*>>& sounds) {
        for (const auto& [sound, recipe] : sounds) load(sound, recipe);
    }
    // Plays the sound on the channel through the engine and steps.
    static void playNow(int32_t channel, int32_t sound) {
        // Goes past playSound, so options, volume and pen state cannot keep the sound from
        // starting. The last argument, loop count 0, means endless play, so the channel is still
        // playing when the test looks at it.
        P::postSoundCommand(channel, P::SOUND_CMD_PLAY, sound, 0, 100, 0);
        P::updateSounds();
        // A failed ASSERT in a helper returns from the helper alone; the calling test runs on.
        ASSERT_TRUE(P::isChannelPlaying(channel));
    }

    // The archive with the sound pack "6" and the content types.
    void installSounds(const std::vector<databuild::PackEntry>& sounds, const std::vector<uint8_t>& types) {
        Resources resources;
        resources.emplace_back("soundtypes.bin", types);
        // A sound's place in the list is its sound id: the second entry is what
        // ensureSoundLoaded(1) loads.
        addPack(resources, "6", databuild::writePack({sounds}));
        installResources(resources);
    }
};

// ---- playing -----------------------------------------------------------------------------

TEST_F(SoundControlTest, PlaySoundPostsOnlyWhatShouldSound) {
    // The defaults describe a state in which a sound may play: option on, channel idle, pen up,
    // full volume. A case then changes just what it is about.
    struct Case {
        const char* name;
        int32_t channel;
        int32_t sound;
        bool loop;
        // What drain prints for the ring: command, sound/priority, and xN for a play's loop count.
        // A looping play is posted as x0 and a single one as x1; an empty text means nothing was
        // posted.
        const char* posted;
        int32_t options = G::OptionBit::SOUND;
        int32_t playing = -1;  // sound already playing on the channel
        bool pressed = false, dragged = false, moved = false;
        int32_t volume = 100;
        // Null leaves the log unchecked.
        const char* log = nullptr;
    };
    // Sound 17 is the one the pen rules apply to: it is dropped while the pen is pressed or
    // dragging, unless the menu moved. Sound 38 is the first id past the table, whose last id is
    // 37.
    const Case cases[] = {
        {"once", 1, 5, false, "PLAY 5/0 x1"},
        {"looping", 1, 5, true, "PLAY 5/0 x0"},
        {"sound option off", 1, 5, false, "", 0},
        {"vibration alone is not sound", 1, 5, false, "", G::OptionBit::VIBRATION},
        {"never loaded", 1, 9, false, ""},
        {"no sound", 1, -1, false, ""},
        {"outside the table", 1, 38, false, "", G::OptionBit::SOUND, -1, false, false, false, 100,
         "cGame.playSound: sound 38 is outside the sound table (38 sounds)"},
        {"list sound, pen down", 1, 17, false, "", G::OptionBit::SOUND, -1, true},
        {"list sound, pen dragging", 1, 17, false, "", G::OptionBit::SOUND, -1, false, true},
        {"list sound, the list moved", 1, 17, false, "PLAY 17/0 x1", G::OptionBit::SOUND, -1, true, true, true},
        {"other sounds while the pen is down", 1, 5, false, "PLAY 5/0 x1", G::OptionBit::SOUND, -1, true, true},
        {"the playing sound is not restarted", 1, 5, true, "", G::OptionBit::SOUND, 5},
        {"another sound stops the playing one first", 1, 6, false, "STOP -1/-1 PLAY 6/0 x1", G::OptionBit::SOUND,
         5},
        {"volume 0", 1, 5, false, "", G::OptionBit::SOUND, -1, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // A new engine for every case, so that no queued record or playing channel of the case
        // before changes what playSound decides.
        restartEngine();
        loadAll({{5, "a"}, {6, "b"}, {17, "list"}});
        // The earlier sound has to be really playing, not just queued, when playSound is called,
        // because that is what makes it skip the same sound or post a STOP ahead of another one.
        if (c.playing >= 0) playNow(c.channel, c.playing);
        G::s_options = c.options;
        G::s_pointerPressed = c.pressed;
        G::s_pointerDragged = c.dragged;
        G::s_menuMoved = c.moved;
        G::s_soundVolume = c.volume;
        const std::string log = logOf([&] { G::playSound(c.channel, c.sound, c.loop); });
        // Passing true to drain adds the loop count to the text of a play. No step has run since
        // the call, so the ring still holds what playSound posted.
        EXPECT_EQ(drain(c.channel, true), c.posted) << c.name;
        if (c.log != nullptr) {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        }
    }
}

// A play on channel 0 sets s_musicCheckTime back to 0. The value 2400 is there to be overwritten:
// a play on channel 1 must leave it as it is.
TEST_F(SoundControlTest, MusicOnChannel0ResetsTheMusicCheck) {
    startEngine();
    loadAll({{1, "travel"}, {5, "a"}});
    G::s_musicCheckTime = 2400;
    G::playSound(1, 5, false);
    EXPECT_EQ(G::s_musicCheckTime, 2400);
    G::playSound(0, 1, true);
    EXPECT_EQ(G::s_musicCheckTime, 0);
}

// stopSound asks whether the channel is playing and posts nothing if it is not. It does not look
// at the sound option, so a sound still running when the player switches sound off can be ended.
TEST_F(SoundControlTest, StopSoundStopsOnlyAPlayingChannelAlsoWithTheOptionOff) {
    startEngine();
    load(5, "a");
    G::stopSound(1);
    EXPECT_EQ(drain(1), "");
    playNow(1, 5);
    G::s_options = 0;
    G::stopSound(1);
    EXPECT_EQ(drain(1), "STOP -1/-1");
}

// playPhaseMusic picks a sound from the scene and loops it on channel 0, or posts nothing for a
// scene without music. An override other than -1 goes first, is played once and is then cleared.
TEST_F(SoundControlTest, PhaseMusicFollowsTheSceneOrPlaysTheOverrideOnce) {
    struct Case {
        int32_t scene;
        const char* posted;
    };
    // Scenes 0, 6 and 12 share sound 1, the travel music. From 14 on the choice is made scene by
    // scene: 14 gives sound 12, 15 gives 13, 16 gives 14, while 17 and 21 both give sound 0.
    const Case cases[] = {
        {0, "PLAY 1/0 x0"},   {6, "PLAY 1/0 x0"},   {12, "PLAY 1/0 x0"}, {13, ""},
        {14, "PLAY 12/0 x0"}, {15, "PLAY 13/0 x0"}, {16, "PLAY 14/0 x0"}, {17, "PLAY 0/0 x0"},
        {18, ""},             {19, ""},             {20, "PLAY 10/0 x0"}, {21, "PLAY 0/0 x0"},
        {22, ""},             {-1, ""},
    };
    startEngine();
    loadAll({{0, "menu"}, {1, "travel"}, {2, "camp"}, {10, "m10"}, {12, "m12"}, {13, "m13"}, {14, "m14"}});
    G::s_musicOverride = -1;
    for (const Case& c : cases) {
        setWord(G::GameState::SCENE, c.scene);
        G::playPhaseMusic();
        // Draining also empties the ring, and no step runs in this test. Channel 0 thus stays
        // idle, and the next scene posts a plain PLAY with no STOP before it.
        EXPECT_EQ(drain(0, true), c.posted) << "scene " << c.scene;
    }
    // By itself scene 12 would post "PLAY 1/0 x0", so sound 2 with x1 can come from the override
    // alone.
    setWord(G::GameState::SCENE, 12);
    G::s_musicOverride = 2;
    G::playPhaseMusic();
    EXPECT_EQ(drain(0, true), "PLAY 2/0 x1");
    EXPECT_EQ(G::s_musicOverride, -1);
}

// Playing the travel music in scene 0 raises a request bit, and updateMusicMood answers it by
// setting the tempo and five MIDI channel volumes for the current pace. The test moves the clock
// by hand to show when a request is answered, held back or dropped.
TEST_F(SoundControlTest, TravelMusicTakesThePaceTempoOncePerStartAndAtMostOnceASecond) {
    startEngine();
    loadAll({{0, "menu"}, {1, "travel:tempo:midi"}});
    setWord(G::GameState::SCENE, 0);
    const DWORD t0 = 100000;
    WinceSetClock(t0, 1);
    G::playSound(0, 1, true);
    P::updateSounds();
    ASSERT_TRUE(P::isChannelPlaying(0));
    // Throws away the calls made while the player started, so that the first step's log holds
    // tempo and volume calls alone.
    record().take();

    struct Step {
        int32_t atMs;  // clock after t0
        int32_t pace;
        const char* log;
        bool requestLeft;  // the tempo request bit after the call
    };
    // B2,7,100 is a MIDI control change on channel 2 that sets controller 7, the channel volume,
    // to 100. Pace 3 sounds all five voices, and slower paces mute more of them by sending 0.
    const char* const voices3 = "travel.midi(B2,7,100) travel.midi(B5,7,100) travel.midi(B6,7,100) "
                                "travel.midi(B7,7,100) travel.midi(B9,7,100)";
    const std::string pace3 = std::string("travel.tempo(150000) ") + voices3;
    // The second counts from the last change made. The change at 0 holds back the call at 900,
    // whose request stays raised; at 1100 the gap is 1100 ms and pace 2 goes through. At 4700 the
    // pace is still 0 and the tempo already 75000, so no call is made, yet the request is cleared.
    // Pace 7 also clears it without a call.
    const Step steps[] = {
        {0, 3, pace3.c_str(), false},
        {900, 2, "", true},  // within a second of the last change
        {1100, 2,
         "travel.tempo(118000) travel.midi(B2,7,0) travel.midi(B5,7,100) travel.midi(B6,7,100) "
         "travel.midi(B7,7,0) travel.midi(B9,7,100)",
         false},
        {2300, 1,
         "travel.tempo(95000) travel.midi(B2,7,0) travel.midi(B5,7,100) travel.midi(B6,7,0) "
         "travel.midi(B7,7,0) travel.midi(B9,7,0)",
         false},
        {3500, 0,
         "travel.tempo(75000) travel.midi(B2,7,0) travel.midi(B5,7,0) travel.midi(B6,7,0) "
         "travel.midi(B7,7,0) travel.midi(B9,7,0)",
         false},
        {4700, 0, "", false},  // the tempo is right already
        {5900, 7, "", false},  // a pace outside the table
    };
    for (const Step& s : steps) {
        WinceSetClock(t0 + DWORD(s.atMs), 1);
        setWord(G::GameState::PACE, s.pace);
        G::playSound(0, 1, true);  // the music plays on; only the request is raised
        // Sound 1 is already playing on channel 0, so playSound posts neither a STOP nor a PLAY.
        EXPECT_EQ(drain(0), "") << s.atMs;
        G::updateMusicMood();
        EXPECT_EQ(record().take(), s.log) << s.atMs;
        EXPECT_EQ((G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO) != 0, s.requestLeft) << s.atMs;
    }
}

// The request bit outlives calls of updateMusicMood that cannot act on it yet: while the play is
// queued, while other music plays and while the sound option is off. The first call that finds the
// travel music playing with the option on uses it up.
TEST_F(SoundControlTest, TheTempoRequestWaitsForTheTravelMusicAndTheOption) {
    startEngine();
    loadAll({{0, "menu:tempo"}, {1, "travel:tempo"}});
    WinceSetClock(100000, 1);
    setWord(G::GameState::SCENE, 3);
    G::playSound(0, 1, true);
    EXPECT_EQ(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0) << "only in scene 0";

    setWord(G::GameState::SCENE, 0);
    G::playSound(0, 1, true);
    EXPECT_NE(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0);
    G::updateMusicMood();  // the play is still queued
    EXPECT_NE(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0);
    // Takes the queued travel play out of the ring. Otherwise the next step would run it together
    // with the menu music.
    drain(0);
    // The menu music has a tempo control as well, so the request is kept because of which sound
    // plays and not because the tempo could not be set.
    playNow(0, 0);
    G::updateMusicMood();  // another music plays
    EXPECT_NE(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0);

    playNow(0, 1);
    G::s_options = 0;
    G::updateMusicMood();
    // Had this call reached the player, its tempo would already be 75000 and the last update would
    // have nothing to record. The "travel.tempo(75000)" expected at the end shows that the option
    // held it back.
    G::setMusicTempo(0, 75000);
    G::setMusicChannelVolume(0, 2, 0);
    EXPECT_NE(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0);
    // Drops what the two playNow calls recorded, so the final comparison sees the last update's
    // calls alone.
    record().take();
    G::s_options = G::OptionBit::SOUND;
    G::updateMusicMood();
    EXPECT_EQ(G::s_soundFlags & G::SOUND_FLAG_PACE_TEMPO, 0);
    EXPECT_EQ(record().take(), "travel.tempo(75000)") << "pace 0; no MIDI control to set";
}

// ---- start-up, content types and loading -----------------------------------------------------

TEST_F(SoundControlTest, StartUpReadsTheTypesAndSwitchesTheEngineOn) {
    // initSound reads the content types itself, so the archive must be installed before it is
    // called.
    installSounds({entry("a", 0)}, soundTypes(2, {"audio/x-wav", "audio/ogg"}));
    G::initSound();
    // initSound starts the sound thread. With it stopped the engine stays enabled, and nothing
    // else works on its state while the test reads it.
    stopSoundThread();
    EXPECT_TRUE(P::s_soundEnabled);
    EXPECT_EQ(P::s_soundType->m_length, G::SOUND_COUNT);
    EXPECT_EQ(P::s_volume, 100);
    EXPECT_EQ(G::s_soundVolume, 100);
    EXPECT_EQ(G::s_musicOverride, -1);
    EXPECT_EQ(G::s_soundFlags, 0);
    // Must be an ASSERT, as the lines that follow read through the pointer.
    ASSERT_NE(G::s_channelWatch, nullptr);
    ASSERT_EQ(G::s_channelWatch->m_length, 5);
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(static_cast<Long64Array*>(G::s_channelWatch->data()[row])->m_length, 2);

    // Types 2 and -1 lie just outside a table of two and give an empty string.
    const std::pair<int32_t, const char*> types[] = {{0, "audio/x-wav"}, {1, "audio/ogg"}, {2, ""}, {-1, ""}};
    for (const auto& [type, name] : types) EXPECT_EQ(String::toCString(G::getSoundContentType(type)), name) << type;
}

// loadSoundTypes keeps the names it read completely and cuts the table to that number, so a type
// past the break is answered like any unknown type.
TEST_F(SoundControlTest, ABrokenTypeResourceKeepsWhatWasReadAndSaysSo) {
    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
        std::vector<const char*> types;  // the table read
        const char* log;
    };
    // In the last case the count says 2. The first name has length 11 and is complete; the second
    // claims 9 bytes but a single 'a' follows, so it is dropped and the table ends with one name.
    const Case cases[] = {
        {"missing", false, {}, {}, "cGame.loadSoundTypes: no resource \"/soundtypes.bin\""},
        {"empty", true, {}, {}, "cGame.loadSoundTypes: resource \"/soundtypes.bin\" is empty"},
        {"short of entries", true, soundTypes(3, {"audio/x-wav", "audio/ogg"}), {"audio/x-wav", "audio/ogg"},
         "ends after 2 of its 3 content types"},
        {"cut inside an entry", true, {2, 11, 'a', 'u', 'd', 'i', 'o', '/', 'x', '-', 'w', 'a', 'v', 9, 'a'},
         {"audio/x-wav"}, "ends after 1 of its 2 content types"},
    };
    for (const Case& c : cases) {
        // Cleared so that a case which reads nothing cannot pass or fail on the table of the case
        // before.
        G::s_soundTypes = nullptr;
        Resources resources;
        // The missing case still installs an archive, with the file under another name, so it is
        // the lookup that fails and not the archive.
        resources.emplace_back(c.present ? "soundtypes.bin" : "other.bin", c.bytes);
        installResources(resources);
        javax_microedition_io_ResourceInputStream_statics = {};  // the index is read again
        const std::string log = logOf([] { G::loadSoundTypes(getStringConstant(G::RES_SOUND_TYPES)); });
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        // With nothing read the table may be null, which counts as length 0 here.
        const int32_t read = G::s_soundTypes != nullptr ? G::s_soundTypes->m_length : 0;
        ASSERT_EQ(read, int32_t(c.types.size())) << c.name;
        for (int32_t i = 0; i < read; ++i)
            EXPECT_EQ(String::toCString(G::getSoundContentType(i)), c.types[size_t(i)]) << c.name;
        EXPECT_EQ(String::toCString(G::getSoundContentType(read)), "") << c.name;
    }
}

// The pack reader keeps its stream and position in statics. Loading the types between a seek and a
// read must not move them, or the caller would go on to read the wrong bytes.
TEST_F(SoundControlTest, ReadingTheTypesLeavesThePackReaderWhereItWas) {
    installSounds({entry("first sound", 0), entry("second sound", 1)}, soundTypes(1, {"audio/x-wav"}));
    G::openPack(getStringConstant(G::PACK_SOUNDS));
    const int32_t length = G::seekPackEntry(1);
    // seekPackEntry returns the payload's length; "second sound" has 12 characters.
    ASSERT_EQ(length, 12);
    java_io_InputStream* stream = G::s_packStream;
    const int32_t position = G::s_packPos;

    G::loadSoundTypes(getStringConstant(G::RES_SOUND_TYPES));
    ASSERT_NE(G::s_soundTypes, nullptr);
    EXPECT_EQ(G::s_packStream, stream);
    EXPECT_EQ(G::s_packPos, position);
    ByteArray* rest = newByteArray(length);
    // Equal statics do not show where the stream itself stands, so the entry is read to its end
    // and its bytes compared.
    EXPECT_EQ(G::readPackBytes(rest, 0, length), length);
    EXPECT_EQ(bytes(rest), "second sound");
}

// Loading is driven by sound id: the entry gives the bytes and the type, and the type picks the
// content type name for the new player. A sound that is already loaded is left alone, by
// ensureSoundLoaded and by reloadSound.
TEST_F(SoundControlTest, SoundsLoadFromThePackOnceWithTheirContentTypes) {
    installSounds({entry("a", 0), entry("b", 1)}, soundTypes(2, {"audio/x-wav", "audio/ogg"}));
    G::loadSoundFromPack(getStringConstant(G::PACK_SOUNDS), 0, true);
    EXPECT_EQ(G::s_packName, nullptr) << "the engine is off: the pack is not even opened";

    G::initSound();
    stopSoundThread();
    G::ensureSoundLoaded(1);
    EXPECT_EQ(record().take(), "new b b.realize b.prefetch");
    G::ensureSoundLoaded(1);
    G::reloadSound(1);
    EXPECT_EQ(record().take(), "");
    // Sound 0 was not loaded before, as the first attempt came while the engine was off, so here
    // reloadSound does load it.
    G::reloadSound(0);
    EXPECT_EQ(record().take(), "new a a.realize a.prefetch");
    {
        std::lock_guard<std::mutex> guard(record().lock);
        // The order is that of loading, not of id: sound 1 came first with type 1, then sound 0
        // with type 0.
        EXPECT_EQ(record().contentTypes, (std::vector<std::string>{"audio/ogg", "audio/x-wav"}));
    }
    EXPECT_TRUE(P::isSoundLoaded(0));
    EXPECT_TRUE(P::isSoundLoaded(1));

    // Entries the pack lacks, and ids outside the table: logged, not loaded.
    std::string log = logOf([] { G::ensureSoundLoaded(5); });
    EXPECT_NE(log.find("has no entry 5"), std::string::npos) << log;
    log = logOf([] { G::ensureSoundLoaded(38); });
    EXPECT_NE(log.find("has no entry 38"), std::string::npos) << log;
    EXPECT_FALSE(P::isSoundLoaded(5));
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(record().take(), "");
}

// The payload text is also the recording player's recipe, and fail-prefetch makes its prefetch
// raise. The load swallows that and drops the player.
TEST_F(SoundControlTest, APlayerThatFailsAtLoadIsNotKeptAndNothingIsPending) {
    installSounds({entry("bad:fail-prefetch", 0)}, soundTypes(1, {"audio/x-wav"}));
    G::initSound();
    stopSoundThread();
    G::ensureSoundLoaded(0);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(P::s_soundPlayers->data()[0], nullptr);
    EXPECT_TRUE(P::isSoundLoaded(0)) << "the bytes stay, for a player made at play time";
}

// ---- vibration -----------------------------------------------------------------------------

TEST_F(SoundControlTest, VibrationIsRateLimitedByTheFrameClock) {
    struct Step {
        int64_t frameClock;
        int64_t nextAfter;  // s_nextVibrateTime after the call
    };
    // A call counts when the frame clock is past s_nextVibrateTime, and then moves that time 200
    // on: 1000 gives 1200. At 1100 and at exactly 1200 the call is ignored; 1201 is the first time
    // past the limit and gives 1401.
    const Step steps[] = {{1000, 1200}, {1100, 1200}, {1200, 1200}, {1201, 1401}};
    for (const Step& s : steps) {
        G::s_frameClock = s.frameClock;
        G::vibrate(50);
        EXPECT_EQ(G::s_nextVibrateTime, s.nextAfter) << s.frameClock;
    }
    // Far beyond 1401, so the rate limit cannot be what stops the next call; it has to be the
    // option.
    G::s_frameClock = 5000;
    G::s_options = G::OptionBit::SOUND;
    G::vibrateIfEnabled(50);
    EXPECT_EQ(G::s_nextVibrateTime, 1401) << "vibration option off";
    G::s_options = G::OptionBit::VIBRATION;
    G::vibrateIfEnabled(50);
    EXPECT_EQ(G::s_nextVibrateTime, 5200);
}

}  // namespace
