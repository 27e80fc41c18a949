// "scripts": the journey's scripts (game-data pack entries 5 to 7), read as
// the game reads them and printed in the source form the data builder reads.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "runtime/Array.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ScriptSource.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Gathers three entries of one pack, a byte array of instruction lengths and two lists of short
// arrays, into a single ScriptSet and prints it as source text. The entries are read while the
// pack is open and checked after it is closed. Both lists are appended to one vector in entry
// order, so the set needs split to tell where the second begins.
constexpr int kLengthsEntry = 5;
constexpr int kFirstListEntry = 6;

// The shorts of each script of a list; false when it is not a list of shorts.
bool appendScripts(Array* list, std::vector<std::vector<int16_t>>& scripts) {
    // The class ids are checked before each cast, as the casts themselves check nothing. On a
    // false return the vector may already hold the earlier scripts of the list, so the caller has
    // to drop the set.
    if (list == nullptr || list->m_classId != ClassId::ObjectArray) return false;
    auto* items = static_cast<ObjectArray*>(list);
    for (int32_t i = 0; i < items->m_length; ++i) {
        auto* script = static_cast<Array*>(items->data()[i]);
        if (script == nullptr || script->m_classId != ClassId::ShortArray) return false;
        const int16_t* words = static_cast<ShortArray*>(script)->data();
        scripts.emplace_back(words, words + script->m_length);
    }
    return true;
}

int printScriptSet(const std::vector<std::string>& arguments, std::FILE* out) {
    cGameEngine::openPack(makeString(arguments[0]));
    Array* lengths = cGameEngine::readPackArray(kLengthsEntry);
    Array* first = cGameEngine::readPackArray(kFirstListEntry);
    Array* second = cGameEngine::readPackArray(kFirstListEntry + 1);
    cGameEngine::closePack();

    databuild::ScriptSet set;
    if (lengths == nullptr || lengths->m_classId != ClassId::ByteArray) {
        std::fprintf(stderr, "tarnvale-data: entry %d is not an array of bytes (the instruction lengths)\n", kLengthsEntry);
        return 1;
    }
    const int8_t* bytes = static_cast<ByteArray*>(lengths)->data();
    set.lengths.assign(bytes, bytes + lengths->m_length);
    for (int entry : {kFirstListEntry, kFirstListEntry + 1}) {
        if (!appendScripts(entry == kFirstListEntry ? first : second, set.scripts)) {
            std::fprintf(stderr, "tarnvale-data: entry %d is not a list of short arrays (scripts)\n", entry);
            return 1;
        }
        // The split is taken after the first list and before the second. With 3 scripts in entry 6
        // and 2 in entry 7, split is 3 and the set holds 5.
        if (entry == kFirstListEntry) set.split = int32_t(set.scripts.size());
    }
    // The text is built in full before fputs runs, so an error leaves no partial output. Catching
    // it here lets main go on to shut the runtime down.
    try {
        std::fputs(databuild::printScripts(set).c_str(), out);
    } catch (const databuild::DataBuildError& e) {
        std::fprintf(stderr, "tarnvale-data: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

TV_DATA_COMMAND(g_scripts, "scripts", "PACK", "the scripts and their length table (entries 5 to 7) in their source form", 1,
                printScriptSet);

}  // namespace datatool
