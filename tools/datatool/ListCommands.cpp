// "list": the archive's resources; "pack": a pack's entries.
#include "engine/GameEngine.h"
#include "platform/storage/ResourceInputStream.h"
#include "runtime/String.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Prints two tables from the engine's static state: the archive index as parallel arrays, and the
// entries of one named pack. The registrations at the end tie both handlers to the command table,
// and main checks the argument count before it calls one, so listPack can read arguments[0]
// directly. Its walk depends on order: openPack, the counts, then a seekPackEntry per entry, whose
// part, type and packed state are read from statics before the next seek, and closePack last. The
// return value becomes the exit code.
int listResources(const std::vector<std::string>&, std::FILE* out) {
    javax_microedition_io_ResourceInputStream::loadArchiveIndex();
    const auto& index = javax_microedition_io_ResourceInputStream_statics;
    if (index.s_entryNames == nullptr || index.s_entryNames->m_length == 0) {
        std::fprintf(stderr, "tarnvale-data: the archive holds no resources\n");
        return 1;
    }
    std::fprintf(out, "%-24s %10s %10s\n", "resource", "offset", "size");
    // Index i ties the three arrays together: name i belongs to offset i and size i.
    for (int32_t i = 0; i < index.s_entryNames->m_length; ++i) {
        String* name = static_cast<String*>(index.s_entryNames->data()[i]);
        std::fprintf(out, "%-24s %10d %10d\n", toUtf8(name).c_str(), int(index.s_entryOffsets->data()[i]),
                     int(index.s_entrySizes->data()[i]));
    }
    return 0;
}

int listPack(const std::vector<std::string>& arguments, std::FILE* out) {
    cGameEngine::openPack(makeString(arguments[0]));
    // A null s_packName is how a failed openPack shows here.
    if (cGameEngine::s_packName == nullptr) return 1;
    const int32_t count = cGameEngine::s_packEntryCount;
    std::fprintf(out, "pack %s: %d entries in %d parts\n", arguments[0].c_str(), int(count),
                 int(cGameEngine::s_packPartCount));
    std::fprintf(out, "%6s %5s %10s %5s %s\n", "entry", "part", "size", "type", "stored");
    int code = 0;
    for (int32_t e = 0; e < count; ++e) {
        // A negative size means the entry cannot be reached. It still gets a row and the loop goes
        // on, so one bad entry sets the exit code to 1 without hiding the entries after it.
        const int32_t size = cGameEngine::seekPackEntry(e);
        if (size < 0) {
            std::fprintf(out, "%6d %5d %10s\n", int(e), int(cGameEngine::s_packPart), "unreadable");
            code = 1;
        } else if (size == 0) {
            std::fprintf(out, "%6d %5d %10d %5s empty\n", int(e), int(cGameEngine::s_packPart), 0, "-");
        } else {
            std::fprintf(out, "%6d %5d %10d %5d %s\n", int(e), int(cGameEngine::s_packPart), int(size),
                         int(cGameEngine::s_packEntryType), cGameEngine::s_packEntryPacked ? "packed" : "stored");
        }
    }
    cGameEngine::closePack();
    return code;
}

}  // namespace

TV_DATA_COMMAND(g_list, "list", "", "the archive's resources (name, offset, size)", 0, listResources);
TV_DATA_COMMAND(g_pack, "pack", "PACK", "a pack's entries (part, payload size, type, packed or stored)", 1,
                listPack);

}  // namespace datatool
