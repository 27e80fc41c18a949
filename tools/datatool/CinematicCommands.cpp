// "cinematic": a location's cinematic stream (locations pack entry 2n + 1)
// printed in the source form the data builder reads.
#include <cstdint>
#include <string>

#include "engine/GameEngine.h"
#include "runtime/Array.h"
#include "tools/databuild/CinematicSource.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Reads two arguments without checking how many there are; the count of 2 in the registration
// below has to match.
int printCinematic(const std::vector<std::string>& arguments, std::FILE* out) {
    int entry = 0;
    if (!parseEntry(arguments[1], entry)) return 2;
    cGameEngine::openPack(makeString(arguments[0]));
    ByteArray* data = cGameEngine::readPackEntry(entry);
    // The pack is closed before the result is looked at, so the early return below leaves nothing
    // open.
    cGameEngine::closePack();
    if (data == nullptr || data->m_length == 0) {
        std::fprintf(stderr, "tarnvale-data: entry %d holds no cinematics\n", entry);
        return 1;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data->data());
    try {
        // The whole stream is converted to text before any of it is written, so a stream that
        // cannot be printed leaves no partial source in the output.
        const std::string source = databuild::printCinematics(std::vector<uint8_t>(b, b + data->m_length));
        std::fputs(source.c_str(), out);
    } catch (const databuild::DataBuildError& e) {
        std::fprintf(stderr, "tarnvale-data: entry %d: %s\n", entry, e.what());
        return 1;
    }
    return 0;
}

}  // namespace

// The initializer of this constant enters the command, so nothing needs to call it by name.
TV_DATA_COMMAND(g_cinematic, "cinematic", "PACK ENTRY", "a cinematic stream in its source form", 2, printCinematic);

}  // namespace datatool
