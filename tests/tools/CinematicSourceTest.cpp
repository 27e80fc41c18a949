// The cinematic writer: the stream it writes, its refusals (naming file and
// line) and the printed form that writes the same stream again.
#include <gtest/gtest.h>

#include <string>

#include "game/journey/CinematicFormat.h"
#include "tools/databuild/CinematicSource.h"
#include "tools/databuild/DataBuildError.h"

namespace {

using databuild::DataBuildError;
using databuild::printCinematics;
using databuild::writeCinematics;

// Comments, indentation, hexadecimal numbers and flag names exist only in the source. The stream
// holds plain bytes with the low byte first, so 300 (0x012C) becomes 0x2C, 0x01 and -1 becomes
// 0xFF, 0xFF.
TEST(CinematicSource, WritesTheStreamLayout) {
    const std::vector<uint8_t> s = writeCinematics(
        "# two cinematics\n"
        "cinematic 0\n"
        "track entity -2 param 9\n"
        "key 15\n"
        "  set-position 300 -1   # a glide\n"
        "  set-flags 0x80000001\n"
        "cinematic 1\n"
        "track 3 extra 7\n"
        "key 0\n"
        "  set-cinematic-flag letterbox\n"
        "  reserved 42 5\n",
        "c.txt");
    // Each key is its time in two bytes, the number of its commands, then each command's code and
    // operands. Key 15 is thus 15, 0, then 2 for two commands, then code 21 with its four operand
    // bytes and code 23 with its four.
    const std::vector<uint8_t> expected = {
        2, 0,                                    // count
        1, 2, 9, 0xFE, 0xFF, 1,                  // tracks, type, param, id -2, keys
        15, 0, 2, 21, 0x2C, 0x01, 0xFF, 0xFF,    // key 15: set-position 300 -1
        23, 0x01, 0, 0, 0x80,                    // set-flags
        1, 3, 0, 7, 1,                           // type 3, param 0, extra 7, keys
        0, 0, 2, 102, 3, 42, 5,                  // key 0
    };
    EXPECT_EQ(s, expected);
}

TEST(CinematicSource, RefusesWhatTheFormatCannotHoldNamingFileAndLine) {
    const std::string head = "cinematic 0\ntrack entity 1\nkey 0\n";
    std::string manyKeys = "cinematic 0\ntrack 0\n";
    for (int k = 0; k < 128; ++k) manyKeys += "key 1\n";
    std::string manyTracks = "cinematic 0\n";
    for (int t = 0; t < 128; ++t) manyTracks += "track 0\n";
    std::string huge = "cinematic 0\ntrack 0\n";
    // 127 keys is still allowed in a track, so the 7620 commands fail on the size of the whole
    // stream alone. That message is expected without a line number, as no single line is at fault.
    for (int k = 0; k < 127; ++k) {
        huge += "key 1\n";
        for (int c = 0; c < 60; ++c) huge += " vibrate 1\n";
    }
    // The message is looked for inside the exception's text, so a case may give just the part that
    // matters.
    struct Case {
        std::string source;
        std::string message;
    };
    // Each source breaks one rule and is correct up to that point, so that no other refusal comes
    // first. Several stand just past a limit: 32767 with 2 texts would need text 32768, and 124
    // follows the last accepted sprite, 123.
    const Case cases[] = {
        {head + " teleport 1 2\n", "c.txt:4: unknown command \"teleport\""},
        {head + " set-position 1\n", "c.txt:4: set-position takes 2 operands, not 1"},
        {head + " set-position 40000 0\n", "c.txt:4: set-position operand 1 \"40000\" is not -32768 to 32767"},
        {head + " switch-palette 4\n", "c.txt:4: switch-palette operand 1 \"4\" is not 0 to 3"},
        {head + " set-flag-bit 0\n", "c.txt:4: set-flag-bit operand 1 \"0\" is not 1 to 32"},
        {head + " set-cinematic-flag sideways\n", "c.txt:4: set-cinematic-flag operand 1 \"sideways\" is not 0 to 31"},
        {head + " random-label 32767 2 5\n", "c.txt:4: random-label texts 32767 to 32768 go past text id 32767"},
        {head + " set-sprite 124 0\n", "c.txt:4: set-sprite operand 1 \"124\" is not 0 to 123"},
        {head + " reserved 40\n", "c.txt:4: code 40 is not a reserved code"},
        {head + " reserved 13 1 2\n", "c.txt:4: reserved code 13 takes 5 operand bytes, not 2"},
        {head + "key -1\n", "c.txt:4: key time \"-1\" is not 0 to 32767"},
        {"cinematic 0\ntrack 0\nkey 9\nkey 8\n", "c.txt:4: key time 8 is before the key above (9)"},
        {"cinematic 1\n", "c.txt:1: cinematic 1 where cinematic 0 comes next"},
        {"track 0\n", "c.txt:1: a track before the first cinematic"},
        {"cinematic 0\ntrack 2\n", "c.txt:2: type 2 is \"track entity <id>\""},
        {"cinematic 0\ntrack 0 extra 1\n", "c.txt:2: unknown track option \"extra\""},
        {"cinematic 0\nkey 0\n", "c.txt:2: a key outside a track"},
        {"cinematic 0\ntrack 0\n flash 1\n", "c.txt:3: a command outside a key"},
        {manyKeys, "c.txt:130: more than 127 keys in a track"},
        {manyTracks, "c.txt:129: more than 127 tracks in a cinematic"},
        {huge, "the stream grows past 32767 bytes"},
    };
    for (const Case& c : cases) {
        try {
            // Returning at all is the failure. It is recorded without ending the test, so the
            // remaining cases still run.
            writeCinematics(c.source, "c.txt");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Every command, the track kinds and the reserved codes: the printed source
// writes the same stream.
TEST(CinematicSource, PrintedSourceWritesTheSameStream) {
    std::string source = "cinematic 0\ntrack entity 12\nkey 0\n";
    int v = 1;
    // The commands come from the format's own table, so one added there is covered here without a
    // change to the test.
    for (const cinematic_format::Command& c : cinematic_format::kCommands) {
        // A table entry with an empty name is a reserved code, which the source writes by its
        // number.
        source += c.name.empty() ? " reserved " + std::to_string(c.code) : " " + std::string(c.name);
        // The operands cycle through 2, 3, 4, 1 across all commands, not afresh for each. A
        // command added to the table therefore shifts the values of those after it, and each value
        // must lie in its operand's range.
        for (size_t i = 0; i < c.operands.size(); ++i) source += " " + std::to_string(v++ % 4 + 1);
        source += "\n";
    }
    // Adds the edges: a mask with all 32 bits set, the last key time, bytes above 127, tracks
    // without keys and a cinematic without tracks.
    source += "key 7\n clear-flags 0xFFFFFFFF\n clear-cinematic-flag 9\n"
              "track 0 param 200\nkey 32767\ntrack 3 param 1 extra 255\n"
              "cinematic 1\ncinematic 2\ntrack 1\n";
    const std::vector<uint8_t> stream = writeCinematics(source, "c.txt");
    const std::string printed = printCinematics(stream);
    // Streams are compared, not texts, because the printer may lay out or spell a source
    // differently and still mean the same.
    EXPECT_EQ(writeCinematics(printed, "printed"), stream) << printed;
    // The stream comparison would also accept this mask in another notation, so the printed form
    // is checked by itself.
    EXPECT_NE(printed.find("clear-flags 0xFFFFFFFF"), std::string::npos) << printed;
    EXPECT_NE(printed.find("track 3 param 1 extra 255"), std::string::npos) << printed;
}

TEST(CinematicSource, PrintingAFaultyStreamNamesTheOffset) {
    // Eleven or more bytes: count at 0 and 1, number of tracks at 2, type, param and number of
    // keys at 3 to 5, key time at 6 and 7, number of commands at 8, the command's code at 9 and
    // its operand from 10.
    const std::vector<uint8_t> stream = writeCinematics("cinematic 0\ntrack 0\nkey 0\n set-speed 5\n", "c.txt");
    struct Case {
        std::vector<uint8_t> stream;
        std::string message;
    };
    std::vector<uint8_t> unknown = stream;
    // Offset 9 is the code of the only command; 40 is in no command's use, so the printer must
    // stop there.
    unknown[9] = 40;
    // Without its last byte the stream is reported at offset 10, where the operands begin, not
    // where the bytes run out. A single byte is half of the two-byte count, and 32768 bytes are
    // one more than a stream may have.
    const Case cases[] = {
        {std::vector<uint8_t>(stream.begin(), stream.end() - 1), "offset 10: the stream ends inside a command's operands"},
        {unknown, "offset 9: unknown command code 40"},
        {{1}, "offset 0: the stream ends inside the count"},
        {std::vector<uint8_t>(32768), "over 32767"},
    };
    for (const Case& c : cases) {
        try {
            printCinematics(c.stream);
            ADD_FAILURE() << "printed: " << c.message;
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
