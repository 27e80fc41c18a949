// "sounds": the sound pack's entries with their content types and lengths;
// "soundtypes": the sound content-type resource. Both read the names the game
// reads (string-pool entries 186 and 185) through the engine's readers.
#include <string>

#include "engine/GameEngine.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/InputStream.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// The content-type names, or false (said on standard error) when the
// resource is missing or shorter than its count says.
bool readSoundTypes(std::vector<std::string>& types) {
    String* name = getStringConstant(cGameEngine::RES_SOUND_TYPES);
    java_io_InputStream* in = cGameEngine::getResourceAsStream(name);
    clearPendingException();
    if (in == nullptr) {
        std::fprintf(stderr, "tarnvale-data: no resource %s\n", toUtf8(name).c_str());
        return false;
    }
    const int32_t count = cGameEngine::readByte(in);
    bool complete = count >= 0;
    for (int32_t i = 0; complete && i < count; ++i) {
        const int32_t length = cGameEngine::readByte(in);
        std::string type;
        for (int32_t k = 0; length >= 0 && k < length; ++k) {
            const int32_t b = cGameEngine::readByte(in);
            if (b < 0) break;
            type.push_back(char(b));
        }
        complete = length >= 0 && int32_t(type.size()) == length;
        if (complete) types.push_back(type);
    }
    in->close();
    clearPendingException();
    if (!complete) std::fprintf(stderr, "tarnvale-data: %s is cut short\n", toUtf8(name).c_str());
    return complete;
}

uint32_t le(const ByteArray* a, int32_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(a->data()[at + i]);
    return v;
}

bool startsWith(const ByteArray* a, int32_t at, const char* text) {
    for (int32_t i = 0; text[i] != 0; ++i) {
        if (at + i >= a->m_length || a->data()[at + i] != text[i]) return false;
    }
    return true;
}

// The sound's length in seconds from its own header: a WAVE file's data
// size over its byte rate; an Ogg Vorbis stream's last granule position
// over the rate of its identification header. Negative when it is neither.
double duration(const ByteArray* a) {
    const int32_t n = a->m_length;
    if (n >= 44 && startsWith(a, 0, "RIFF")) {
        const uint32_t byteRate = le(a, 28, 4);
        return byteRate == 0 ? -1.0 : double(le(a, 40, 4)) / byteRate;
    }
    if (n < 27 || !startsWith(a, 0, "OggS")) return -1.0;
    const int32_t packet = 27 + uint8_t(a->data()[26]);  // after the first page's segment table
    if (packet + 16 > n || !startsWith(a, packet, "\x01vorbis")) return -1.0;
    const uint32_t rate = le(a, packet + 12, 4);
    for (int32_t at = n - 27; at >= 0; --at) {
        if (startsWith(a, at, "OggS")) {
            const uint64_t granule = uint64_t(le(a, at + 10, 4)) << 32 | le(a, at + 6, 4);
            return rate == 0 ? -1.0 : double(granule) / rate;
        }
    }
    return -1.0;
}

int listSounds(const std::vector<std::string>&, std::FILE* out) {
    std::vector<std::string> types;
    if (!readSoundTypes(types)) return 1;
    String* name = getStringConstant(cGameEngine::PACK_SOUNDS);
    cGameEngine::openPack(name);
    if (cGameEngine::s_packName == nullptr) return 1;
    const int32_t count = cGameEngine::s_packEntryCount;
    std::fprintf(out, "sound pack %s: %d entries\n", toUtf8(name).c_str(), int(count));
    std::fprintf(out, "%5s %4s %-12s %8s %9s\n", "sound", "type", "content", "bytes", "seconds");
    int code = 0;
    for (int32_t e = 0; e < count; ++e) {
        ByteArray* data = cGameEngine::readPackEntry(e);
        if (data == nullptr) {
            std::fprintf(out, "%5d unreadable\n", int(e));
            code = 1;
            continue;
        }
        if (data->m_length == 0) {
            std::fprintf(out, "%5d %4s empty\n", int(e), "-");
            continue;
        }
        const int32_t type = cGameEngine::s_packEntryType;
        const std::string content = type < int32_t(types.size()) ? types[size_t(type)] : "(no such type)";
        const double seconds = duration(data);
        char length[16] = "?";
        if (seconds >= 0) std::snprintf(length, sizeof length, "%.3f", seconds);
        std::fprintf(out, "%5d %4d %-12s %8d %9s\n", int(e), int(type), content.c_str(), int(data->m_length), length);
    }
    cGameEngine::closePack();
    return code;
}

int printSoundTypes(const std::vector<std::string>&, std::FILE* out) {
    std::vector<std::string> types;
    if (!readSoundTypes(types)) return 1;
    for (size_t i = 0; i < types.size(); ++i) std::fprintf(out, "%zu %s\n", i, types[i].c_str());
    return 0;
}

}  // namespace

TV_DATA_COMMAND(g_sounds, "sounds", "", "the sound pack (sound, type, content type, bytes, seconds)", 0, listSounds);
TV_DATA_COMMAND(g_soundTypes, "soundtypes", "", "the sound content types, by type index", 0, printSoundTypes);

}  // namespace datatool
