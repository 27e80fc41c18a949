// "array": a pack entry as a typed array in JSON; "text": a text pack entry
// as "id = text" lines, written the way a text source writes them.
#include <string>

#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "runtime/String.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Lists one element per line, indented; number arrays on one line.
void printArray(Array* array, std::FILE* out, int indent) {
    // A null element inside an object array comes through here too and prints as null, so the
    // elements after it keep their positions.
    if (array == nullptr) {
        std::fputs("null", out);
        return;
    }
    const int32_t n = array->m_length;
    // Object arrays recurse, and their elements are cast to Array, so this suits nested arrays and
    // not lists of strings or other objects.
    if (array->m_classId == ClassId::ObjectArray) {
        ObjectArray* list = static_cast<ObjectArray*>(array);
        if (n == 0) {
            std::fputs("[]", out);
            return;
        }
        std::fputs("[\n", out);
        for (int32_t i = 0; i < n; ++i) {
            // An empty string padded to indent + 2 gives the indentation. At indent 0 the elements
            // start in column 2, and a nested list closes its bracket in column 2 as well.
            std::fprintf(out, "%*s", indent + 2, "");
            printArray(static_cast<Array*>(list->data()[i]), out, indent + 2);
            std::fputs(i + 1 < n ? ",\n" : "\n", out);
        }
        std::fprintf(out, "%*s]", indent, "");
        return;
    }
    std::fputc('[', out);
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        // The class id decides how wide an element is read. Bytes are signed, so a stored 0xFF
        // prints as -1. Whatever is neither a byte nor a short array is read as ints.
        if (array->m_classId == ClassId::ByteArray) v = static_cast<ByteArray*>(array)->data()[i];
        else if (array->m_classId == ClassId::ShortArray) v = static_cast<ShortArray*>(array)->data()[i];
        else v = static_cast<IntArray*>(array)->data()[i];
        std::fprintf(out, i == 0 ? "%d" : ", %d", int(v));
    }
    std::fputc(']', out);
}

int printTypedArray(const std::vector<std::string>& arguments, std::FILE* out) {
    int entry = 0;
    // Exit code 2 stands for arguments that cannot be used, 1 for data that cannot be read.
    if (!parseEntry(arguments[1], entry)) return 2;
    cGameEngine::openPack(makeString(arguments[0]));
    Array* array = cGameEngine::readPackArray(entry);
    cGameEngine::closePack();
    if (array == nullptr) return 1;
    printArray(array, out, 0);
    std::fputc('\n', out);
    return 0;
}

int printTexts(const std::vector<std::string>& arguments, std::FILE* out) {
    int entry = 0;
    if (!parseEntry(arguments[1], entry)) return 2;
    cGameEngine::loadTextPack(makeString(arguments[0]), entry);
    // The entry is compared with the table count before it indexes the map. A missing map, an
    // entry past the count and a negative value in the map all end in the same message below.
    const int32_t table = cGameEngine::s_textTableOfEntry != nullptr && entry < packformat::kTextTableCount
                              ? cGameEngine::s_textTableOfEntry->data()[entry]
                              : -1;
    if (table < 0) {
        std::fprintf(stderr, "tarnvale-data: entry %d of pack %s fills no text table\n", entry, arguments[0].c_str());
        return 1;
    }
    const int32_t count = cGameEngine::s_textCount->data()[table];
    std::fprintf(out, "# text table %d: %d strings\n", int(table), int(count));
    for (int32_t i = 0; i < count; ++i) {
        // The shift binds tighter than the |, so the table number sits above the string's index.
        // In table 0 the ids are simply 0, 1, 2 and so on.
        const int32_t id = table << packformat::kTextIdShift | i;
        String* text = cGameEngine::getString(id);
        // A string that cannot be fetched is left out, so fewer lines may follow than the heading
        // counts.
        if (text != nullptr) std::fprintf(out, "%d = %s\n", int(id), databuild::escapeText(toUtf8(text)).c_str());
    }
    return 0;
}

}  // namespace

TV_DATA_COMMAND(g_array, "array", "PACK ENTRY", "a typed-array entry as JSON", 2, printTypedArray);
TV_DATA_COMMAND(g_text, "text", "PACK ENTRY", "a text-pack entry as \"id = text\" lines", 2, printTexts);

}  // namespace datatool
