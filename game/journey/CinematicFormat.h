// The cinematic stream of a location (locations pack entry 2n + 1), shared
// by the game's reader and the data builder's writer. Little-endian:
//
//   stream    count s16, then the cinematics
//   cinematic track count u8 (at most 127), then the tracks
//   track     type u8, param u8, [entity id s16 for type 2],
//             [extra u8 for type 3], key count u8 (at most 127), then the keys
//   key       time s16 in 1/15 s, command count u8, then the commands
//   command   code u8, then its operands (below)
//
// Offsets into a stream are 16-bit: a stream holds at most 32767 bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace cinematic_format {

constexpr int32_t kMaxStreamBytes = 32767;
constexpr int32_t kMaxTracks = 127;
constexpr int32_t kMaxKeys = 127;
constexpr int32_t kMaxCommands = 255;
constexpr int32_t kTrackEntity = 2;  // a track with an entity id
constexpr int32_t kTrackExtra = 3;   // a track with an extra byte
constexpr int32_t kTicksPerSecond = 15;

// Key time in ms: ticks x 1000 / 15, truncated.
constexpr int32_t keyMs(int32_t ticks) { return ticks * 1000 / kTicksPerSecond; }

// Operand layouts, one letter an operand: 'u' u8, 'b' s8, 's' s16, 'i' s32.
struct Command {
    int32_t code;
    std::string_view name;  // the source's name; empty for a reserved code
    std::string_view operands;
};

constexpr Command kCommands[] = {
    {11, "camera-to", "ss"},
    {12, "camera-to-centred", "ss"},
    {13, "", "uuuuu"},
    {21, "set-position", "ss"},
    {22, "set-anim", "u"},
    {23, "set-flags", "i"},
    {24, "clear-flags", "i"},
    {31, "", "uuuu"},
    {32, "", "uu"},
    {34, "", "uuuu"},
    {35, "", "uuuuu"},
    {36, "", "uuuuuuuu"},
    {37, "", "uu"},
    {38, "", "uuuu"},
    {39, "", "uuuuuu"},
    {41, "", "uuuu"},
    {42, "", "u"},
    {43, "", "uuuu"},
    {44, "", "uuuu"},
    {101, "nop", "b"},
    {102, "set-cinematic-flag", "b"},
    {103, "clear-cinematic-flag", "b"},
    {104, "set-pace", "b"},
    {105, "set-flag-bit", "b"},
    {106, "clear-flag-bit", "b"},
    {107, "set-hold-entity", "s"},
    {108, "walk-to", "ss"},
    {109, "random-label", "ibb"},
    {110, "set-sprite", "sb"},
    {111, "set-module-map", "b"},
    {112, "move-to", "ss"},
    {113, "set-speed", "s"},
    {114, "flash", "b"},
    {115, "switch-palette", "b"},
    {116, "vibrate", "i"},
};

constexpr int32_t operandWidth(char c) { return c == 's' ? 2 : c == 'i' ? 4 : 1; }

// The command of a code; null for a code outside the table.
constexpr const Command* commandOf(int32_t code) {
    for (const Command& c : kCommands) {
        if (c.code == code) return &c;
    }
    return nullptr;
}

// Operand bytes of a code of the table; 0 for any other code.
constexpr int32_t operandBytes(int32_t code) {
    const Command* c = commandOf(code);
    if (c == nullptr) return 0;
    int32_t n = 0;
    for (char k : c->operands) n += operandWidth(k);
    return n;
}

}  // namespace cinematic_format
