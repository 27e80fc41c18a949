// The entity records of a location scene (locations pack entry 2n for scene
// n; format in game/journey/EntityRecord.h) from a readable source.
//
// Scene source (".txt"), one record a line in load order; "#" starts a
// comment:
//   <kind> <id> <x> <y> [<field> <value>...]
// kind: a number 0 to 13 or its name (camera, strip, party, layer, block,
// object, walker, trigger, bounds, passive, ignored, counter-strip,
// tile-walker, plain); id, x, y: -32768 to 32767 (x, y in pixels). Fields,
// each at most once and only where the kind's options carry it:
//   size <w> <h>          0 to 32767 each: the view (camera) or the scene
//                         bounds (bounds); required there
//   sprite <slot>         0 to 123
//   anim <a>|none         0 to 254 (none by default)
//   variants <v>          0 to 255
//   type <t>              0 to 52
//   gap <min> <max>       s16 each
//   speed <s>             s16
//   triangle x0 y0 x1 y1 x2 y2   s16 each; required for block and trigger
//   flags <bit>           one bit (0x1 to 0x80000000): the flags become it
//   clear <bit>           one bit, cleared after the kind's own flags
//   place <p>|none        location filter, 0 to 254 (none by default)
//   event <e>|none        event filter, 0 to 254 (none by default)
// Omitted numbers are 0. The scene as a whole stays within the game's
// tables: 350 listed entities, 30 blocking and 20 counted trigger triangles
// (type 29, and type 27 in scene 9, take a row without counting), and the
// camera and bounds come before the walker (type 13) that is centred in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/journey/EntityRecord.h"

namespace databuild {

// DataBuildError "<file>:<line>: ..." for anything the records cannot hold.
std::vector<entityrecord::Record> parseSceneSource(std::string_view text, const std::string& file, int scene);
std::vector<uint8_t> writeSceneRecords(const std::vector<entityrecord::Record>& records);
// The scene source's bytes, for pack entry `entry` (even: scene entry / 2).
std::vector<uint8_t> readSceneSource(const std::string& relative, const std::filesystem::path& dataDir, int entry);

// The records in the source form, one line each.
std::string formatSceneSource(const std::vector<entityrecord::Record>& records);

}  // namespace databuild
