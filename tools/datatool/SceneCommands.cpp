// "scene": a location scene's entity records (locations pack entry 2n for
// scene n) printed in the form of their source, read as the game reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "game/journey/EntityRecord.h"
#include "runtime/Array.h"
#include "tools/databuild/SceneSource.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

namespace er = entityrecord;

// Reads one pack entry as a run of entity records and prints them through the scene source
// formatter. The entry is fetched between openPack and closePack and decoded afterwards from the
// returned array. Records are collected until the bytes run out or one fails to decode, and those
// before the failure are still printed. The last read result then decides the message and the exit
// code.
int printScene(const std::vector<std::string>& arguments, std::FILE* out) {
    int entry = 0;
    if (!parseEntry(arguments[1], entry)) return 2;
    cGameEngine::openPack(makeString(arguments[0]));
    ByteArray* bytes = cGameEngine::readPackEntry(entry);
    cGameEngine::closePack();
    if (bytes == nullptr) return 1;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    const size_t length = size_t(bytes->m_length);
    std::vector<er::Record> records;
    size_t pos = 0;
    er::Read result = er::Read::OK;
    // readRecord moves pos on to the next record. After a failure the messages below take pos as
    // the start of the bad record, and data[pos] as its kind. An empty entry never enters the loop
    // and counts as success with no records.
    while (pos < length) {
        er::Record r;
        result = er::readRecord(data, length, pos, r);
        if (result != er::Read::OK) break;
        records.push_back(r);
    }
    std::fputs(databuild::formatSceneSource(records).c_str(), out);
    if (result == er::Read::BAD_KIND) {
        std::fprintf(stderr, "tarnvale-data: entry %d: kind %d at byte %zu is not 0 to 13; the rest is not read\n", entry,
                     int(data[pos]), pos);
        return 1;
    }
    if (result == er::Read::ENDS_INSIDE) {
        std::fprintf(stderr, "tarnvale-data: entry %d (%zu bytes) ends inside the record at byte %zu\n", entry, length, pos);
        return 1;
    }
    return 0;
}

}  // namespace

TV_DATA_COMMAND(g_scene, "scene", "PACK ENTRY", "a scene's entity records (entry 2n: scene n) in their source form", 2,
                printScene);

}  // namespace datatool
