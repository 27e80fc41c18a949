// Cinematics of a location scene (locations pack entry 2n + 1): a readable
// source of cinematics, tracks and timed keys with named commands, written
// as the stream of game/journey/CinematicFormat.h; and the stream printed
// back in the same source form.
//
// Source, one statement a line; "#" starts a comment:
//   cinematic <n>                 the next cinematic, numbered from 0 in order
//   track entity <id> [param <p>] a track on the entity of that id (type 2)
//   track <type> [param <p>] [extra <e>]
//                                 a track without entity: type 0 to 255 but
//                                 2; extra only for type 3
//   key <time>                    the next key of the track, in 1/15 s
//                                 (0 to 32767), never before the one above
//   <command> <operands>          a command of the key (README: the table)
//   reserved <code> <byte>...     a reserved code with its operand bytes
//
// Limits: 127 tracks a cinematic, 127 keys a track, 255 commands a key, a
// stream of at most 32767 bytes, operands in their ranges. A fault throws
// DataBuildError "<file>:<line>: ...".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

std::vector<uint8_t> writeCinematics(std::string_view source, const std::string& file);
std::vector<uint8_t> readCinematicSource(const std::string& relative, const std::filesystem::path& dataDir);

// The stream as its source; DataBuildError naming the offset for a stream
// that ends inside a record, holds an unknown code or breaks a limit.
std::string printCinematics(const std::vector<uint8_t>& stream);

}  // namespace databuild
