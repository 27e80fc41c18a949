/*
 * Converts cinematics between a line-based text and a compact little-endian stream.
 * writeCinematics reads the text into nested cinematics, tracks and keys, with addCommand encoding
 * each command as it is met; serialise then writes the tree, because every list is preceded by a
 * count known only once reading is done. printCinematics walks a stream in the same field order
 * and builds the text directly. Both directions take names, codes and operand widths from the
 * command table, so a change of layout has to be made in serialise and printCinematics together.
 */
#include "tools/databuild/CinematicSource.h"

#include <cstdio>
#include <limits>

#include "game/journey/CinematicFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"

namespace databuild {

namespace cf = cinematic_format;

namespace {

// The limits are 64-bit so that a parsed number beyond 32 bits is compared as it is and refused,
// not wrapped into range first.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Both ends are inclusive.
struct Range {
    int64_t low, high;
};

// The range of operand i of a command; by default its width's.
Range operandRange(int32_t code, size_t i, char width) {
    // A range given for a command wins over the one for its operand width. Only the text reader
    // uses these ranges: printCinematics prints whatever value the bytes hold, so a palette of 7
    // would be printed and then refused when the text is read back.
    switch (code) {
        case 22: return {0, 255};                                 // set-anim
        case 102: case 103: return {0, 31};                       // cinematic flag bit
        case 105: case 106: return {1, 32};                       // flag bit, from 1
        case 109: return i == 0 ? Range{0, 32767} : Range{1, 127};  // text id, range, time
        case 110: return i == 0 ? Range{0, 123} : Range{0, 127};    // sprite slot, animation
        case 115: return {0, 3};                                  // palette
        case 116: return {0, 10000};                              // ms
        default: break;
    }
    switch (width) {
        case 'u': return {0, 255};
        case 'b': return {-128, 127};
        case 's': return {-32768, 32767};
        default: return {kIntMin, kIntMax};
    }
}

// The position in this list is the operand value, so "hold" stands for 1. The order is therefore
// part of the source format, and the bound 4 in operandValue and printCinematics has to match the
// length.
constexpr const char* kCinematicFlagNames[] = {"fast-forward", "hold", "wait-entity", "letterbox"};

bool isCinematicFlagCommand(int32_t code) { return code == 102 || code == 103; }
// Commands whose operands may be written in hexadecimal and are printed that way.
bool isMaskCommand(int32_t code) { return code == 23 || code == 24; }

// Skips table entries without a name, which are the reserved codes and can be written only with
// "reserved". The pointer refers to the table itself; null means the name is unknown.
const cf::Command* commandNamed(std::string_view name) {
    for (const cf::Command& c : cf::kCommands) {
        if (!c.name.empty() && c.name == name) return &c;
    }
    return nullptr;
}

// Commands are kept already encoded. Their number cannot be told from the byte length, since
// operand widths differ, so count is kept beside them.
struct Key {
    int line;
    int time;
    std::vector<uint8_t> commands;  // code and operand bytes
    int count = 0;
};
// serialise writes entity only for an entity track and extra only for the extra type; in other
// tracks they stay 0 and unused.
struct Track {
    int line;
    int type, param, entity = 0, extra = 0;
    std::vector<Key> keys;
};
struct Cinematic {
    int line;
    std::vector<Track> tracks;
};

// Writes the low byte first. The cast keeps the two's complement pattern, so -2 in two bytes is
// 0xFE, 0xFF. Higher bytes are dropped silently, which is why operandValue checks the range
// beforehand.
void putOperand(std::vector<uint8_t>& out, char width, int64_t v) {
    const uint32_t u = uint32_t(v);
    for (int b = 0; b < cf::operandWidth(width); ++b) out.push_back(uint8_t(u >> (8 * b)));
}

// Turns one source word into a checked number. Flag names are tried first, then the hexadecimal
// form of a mask, then a plain decimal within the operand's range.
int64_t operandValue(const std::string& file, int line, const cf::Command& c, size_t i, std::string_view word) {
    if (isCinematicFlagCommand(c.code)) {
        // A word that is no flag name falls through to the number parser, so flags 4 to 31, and
        // the named ones too, can be given as numbers.
        for (int n = 0; n < 4; ++n) {
            if (word == kCinematicFlagNames[n]) return n;
        }
    }
    int64_t v = 0;
    bool hex = false;
    const Range r = operandRange(c.code, i, c.operands[i]);
    const bool ok = parseInteger(word, v, hex);
    // A 32-bit mask may be written as its bit pattern.
    if (ok && hex && isMaskCommand(c.code) && v >= 0 && v <= 0xFFFFFFFFLL) return int32_t(uint32_t(v));
    // Hexadecimal that gets this far is refused even when its value would fit. For a mask it was
    // taken above, where 0xFFFFFFFF became -1, the signed value with the same bits.
    if (!ok || hex || v < r.low || v > r.high) {
        throwAt(file, line, std::string(c.name) + " operand " + std::to_string(i + 1) + " \"" + std::string(word) +
                                "\" is not " + std::to_string(r.low) + " to " + std::to_string(r.high));
    }
    return v;
}

// The command's bytes from its source words.
void addCommand(const std::string& file, int line, const std::vector<std::string_view>& words, Key& key) {
    std::vector<uint8_t>& out = key.commands;
    // The raw form for codes without a name. A code that has a name is refused here, so a command
    // has one spelling. One byte is stored per operand, and printCinematics decodes the same bytes
    // by table width, so a reserved entry in the table needs operands of width 'u' to survive both
    // directions.
    if (words[0] == "reserved") {
        if (words.size() < 2) throwAt(file, line, "expected \"reserved <code> <byte>...\"");
        const int code = decimalIn(file, line, words[1], 0, 255, "code");
        const cf::Command* c = cf::commandOf(code);
        if (c == nullptr || !c->name.empty()) throwAt(file, line, "code " + std::to_string(code) + " is not a reserved code");
        if (words.size() - 2 != c->operands.size()) {
            throwAt(file, line, "reserved code " + std::to_string(code) + " takes " + std::to_string(c->operands.size()) +
                                    " operand bytes, not " + std::to_string(words.size() - 2));
        }
        out.push_back(uint8_t(code));
        for (size_t i = 2; i < words.size(); ++i) out.push_back(uint8_t(decimalIn(file, line, words[i], 0, 255, "byte")));
    } else {
        const cf::Command* c = commandNamed(words[0]);
        if (c == nullptr) throwAt(file, line, "unknown command \"" + std::string(words[0]) + "\"");
        // This check has to come before the operands are read, because words[i + 1] below is not
        // bounds-checked.
        if (words.size() - 1 != c->operands.size()) {
            throwAt(file, line, std::string(c->name) + " takes " + std::to_string(c->operands.size()) + " operands, not " +
                                    std::to_string(words.size() - 1));
        }
        std::vector<int64_t> values;
        for (size_t i = 0; i < c->operands.size(); ++i) values.push_back(operandValue(file, line, *c, i, words[i + 1]));
        // The operands are a first text id and a number of texts, each in range alone but not
        // always together: 32760 with 8 ends at 32767 and passes, 32760 with 9 ends at 32768 and
        // is refused.
        if (c->code == 109 && values[0] + values[1] - 1 > 32767) {
            throwAt(file, line, "random-label texts " + std::to_string(values[0]) + " to " +
                                    std::to_string(values[0] + values[1] - 1) + " go past text id 32767");
        }
        out.push_back(uint8_t(c->code));
        for (size_t i = 0; i < values.size(); ++i) putOperand(out, c->operands[i], values[i]);
    }
    // The stream stores the count in one byte, so a further command would wrap it.
    if (++key.count > cf::kMaxCommands) throwAt(file, line, "more than 255 commands in a key");
}

// Writes the tree depth first, each list after its count. The narrowing casts lose nothing because
// writeCinematics has already limited the values; a negative entity id keeps its bit pattern, so
// -1 is stored as 0xFFFF and read back as -1.
std::vector<uint8_t> serialise(const std::vector<Cinematic>& cinematics, const std::string& file) {
    LittleEndianWriter w;
    w.u16(uint16_t(cinematics.size()));
    for (const Cinematic& c : cinematics) {
        w.u8(uint8_t(c.tracks.size()));
        for (const Track& t : c.tracks) {
            w.u8(uint8_t(t.type));
            w.u8(uint8_t(t.param));
            if (t.type == cf::kTrackEntity) w.u16(uint16_t(t.entity));
            if (t.type == cf::kTrackExtra) w.u8(uint8_t(t.extra));
            w.u8(uint8_t(t.keys.size()));
            for (const Key& k : t.keys) {
                w.u16(uint16_t(k.time));
                w.u8(uint8_t(k.count));
                w.bytes(k.commands);
                // Testing inside the loop lets the error point into the source: k.line is the line
                // of the first key found to end past the limit.
                if (w.size() > size_t(cf::kMaxStreamBytes)) {
                    throwAt(file, k.line, "the stream grows past " + std::to_string(cf::kMaxStreamBytes) + " bytes");
                }
            }
        }
    }
    return w.take();
}

}  // namespace

// The parser's only state is the last element at each level: a track joins the last cinematic, a
// key the last track, a command the last key. No statement closes a block; the next one of the
// same or a higher level does. A source without statements gives a stream holding just a zero
// count.
std::vector<uint8_t> writeCinematics(std::string_view source, const std::string& file) {
    std::vector<Cinematic> cinematics;
    for (const SourceLine& line : splitLines(source)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        const int n = line.number;
        if (words[0] == "cinematic") {
            if (words.size() != 2) throwAt(file, n, "expected \"cinematic <n>\"");
            const int number = decimalIn(file, n, words[1], 0, 32767, "cinematic");
            // The stream stores no cinematic numbers, only their order, so the written number
            // serves as a check: after cinematics 0 and 1 only "cinematic 2" is accepted, and a
            // missing or swapped block is caught.
            if (size_t(number) != cinematics.size()) {
                throwAt(file, n, "cinematic " + std::to_string(number) + " where cinematic " +
                                     std::to_string(cinematics.size()) + " comes next");
            }
            cinematics.push_back({n, {}});
        } else if (words[0] == "track") {
            if (cinematics.empty()) throwAt(file, n, "a track before the first cinematic");
            if (words.size() < 2) throwAt(file, n, "expected \"track entity <id>\" or \"track <type>\"");
            Track t{n, 0, 0, 0, 0, {}};
            // The index of the first option word: 2 after a plain type, 3 after an entity id.
            size_t i = 2;
            if (words[1] == "entity") {
                if (words.size() < 3) throwAt(file, n, "expected \"track entity <id>\"");
                t.type = cf::kTrackEntity;
                t.entity = decimalIn(file, n, words[2], -32768, 32767, "entity id");
                i = 3;
            } else {
                t.type = decimalIn(file, n, words[1], 0, 255, "track type");
                // The numeric form carries no id, so the track would otherwise be written with
                // entity 0.
                if (t.type == cf::kTrackEntity) throwAt(file, n, "type 2 is \"track entity <id>\"");
            }
            // Options are word and value pairs in any order, and a repeated option overwrites the
            // earlier value. "extra" is refused on other types because serialise would drop it.
            for (; i < words.size(); i += 2) {
                if (i + 1 >= words.size()) throwAt(file, n, "\"" + std::string(words[i]) + "\" without a value");
                if (words[i] == "param") {
                    t.param = decimalIn(file, n, words[i + 1], 0, 255, "param");
                } else if (words[i] == "extra" && t.type == cf::kTrackExtra) {
                    t.extra = decimalIn(file, n, words[i + 1], 0, 255, "extra");
                } else {
                    throwAt(file, n, "unknown track option \"" + std::string(words[i]) + "\" (param; extra for type 3)");
                }
            }
            if (cinematics.back().tracks.size() == size_t(cf::kMaxTracks)) throwAt(file, n, "more than 127 tracks in a cinematic");
            cinematics.back().tracks.push_back(std::move(t));
        } else if (words[0] == "key") {
            // Both tests are needed before the back() calls below, which are undefined on an empty
            // vector.
            if (cinematics.empty() || cinematics.back().tracks.empty()) throwAt(file, n, "a key outside a track");
            if (words.size() != 2) throwAt(file, n, "expected \"key <time>\"");
            std::vector<Key>& keys = cinematics.back().tracks.back().keys;
            const int time = decimalIn(file, n, words[1], 0, 32767, "key time");
            // Equal times pass, so several keys may share one moment and keep their source order.
            if (!keys.empty() && time < keys.back().time) {
                throwAt(file, n, "key time " + std::to_string(time) + " is before the key above (" +
                                     std::to_string(keys.back().time) + ")");
            }
            if (keys.size() == size_t(cf::kMaxKeys)) throwAt(file, n, "more than 127 keys in a track");
            keys.push_back({n, time, {}});
        } else {
            // Any first word other than the three keywords counts as a command; addCommand reports
            // the ones it does not know.
            if (cinematics.empty() || cinematics.back().tracks.empty() || cinematics.back().tracks.back().keys.empty()) {
                throwAt(file, n, "a command outside a key");
            }
            addCommand(file, n, words, cinematics.back().tracks.back().keys.back());
        }
    }
    return serialise(cinematics, file);
}

// The resolved path, not the relative one, goes into the messages.
std::vector<uint8_t> readCinematicSource(const std::string& relative, const std::filesystem::path& dataDir) {
    const std::filesystem::path path = dataFilePath(dataDir, relative);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    return writeCinematics({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path.string());
}

std::string printCinematics(const std::vector<uint8_t>& stream) {
    // The read position shared by the lambdas below. Each read moves it forward, so the order of
    // the calls is the layout of the stream.
    size_t p = 0;
    auto need = [&](size_t bytes, const char* what) {
        // Comparing with the bytes left avoids overflow in a sum, and p never passes the end as
        // long as each read is covered by need.
        if (bytes > stream.size() - p) {
            throw DataBuildError("offset " + std::to_string(p) + ": the stream ends inside " + what);
        }
    };
    auto u8 = [&](const char* what) {
        need(1, what);
        return int(stream[p++]);
    };
    // Does not check bounds itself: callers first call need for the whole width. The final cast
    // restores the sign, so 0xFE, 0xFF with width 's' gives 0xFFFE and then -2.
    auto operand = [&](char width) {
        uint32_t v = 0;
        for (int b = 0; b < cf::operandWidth(width); ++b) v |= uint32_t(stream[p++]) << (8 * b);
        switch (width) {
            case 'u': return int64_t(uint8_t(v));
            case 'b': return int64_t(int8_t(v));
            case 's': return int64_t(int16_t(v));
            default: return int64_t(int32_t(v));
        }
    };
    if (stream.size() > size_t(cf::kMaxStreamBytes)) {
        throw DataBuildError("the stream has " + std::to_string(stream.size()) + " bytes, over " +
                             std::to_string(cf::kMaxStreamBytes));
    }
    need(2, "the count");
    const int count = int(operand('s'));
    std::string out;
    for (int c = 0; c < count; ++c) {
        out += "cinematic " + std::to_string(c) + "\n";
        const int tracks = u8("a track count");
        // u8 has already stepped past the count, so p - 1 is the offset of the faulty byte.
        if (tracks > cf::kMaxTracks) throw DataBuildError("offset " + std::to_string(p - 1) + ": a track count over 127");
        for (int t = 0; t < tracks; ++t) {
            const int type = u8("a track header");
            // The stream holds param before the entity id while the text puts it after, so both
            // header bytes are read before the line is put together.
            const int param = u8("a track header");
            std::string line = "track ";
            if (type == cf::kTrackEntity) {
                need(2, "a track's entity id");
                line += "entity " + std::to_string(operand('s'));
            } else {
                line += std::to_string(type);
            }
            // Left out when 0, which is the reader's default. The extra byte is printed even when
            // 0.
            if (param != 0) line += " param " + std::to_string(param);
            if (type == cf::kTrackExtra) line += " extra " + std::to_string(u8("a track's extra byte"));
            out += line + "\n";
            const int keys = u8("a key count");
            if (keys > cf::kMaxKeys) throw DataBuildError("offset " + std::to_string(p - 1) + ": a key count over 127");
            for (int k = 0; k < keys; ++k) {
                need(2, "a key time");
                out += "key " + std::to_string(operand('s')) + "\n";
                const int commands = u8("a command count");
                for (int i = 0; i < commands; ++i) {
                    const int code = u8("a command code");
                    const cf::Command* cmd = cf::commandOf(code);
                    if (cmd == nullptr) {
                        throw DataBuildError("offset " + std::to_string(p - 1) + ": unknown command code " + std::to_string(code));
                    }
                    // One check covers all operands of the command, which are then read without
                    // further tests.
                    need(size_t(cf::operandBytes(code)), "a command's operands");
                    line = "    " + (cmd->name.empty() ? "reserved " + std::to_string(code) : std::string(cmd->name));
                    for (char width : cmd->operands) {
                        const int64_t v = operand(width);
                        line += ' ';
                        // Values without a flag name are printed as numbers, which operandValue
                        // accepts as well.
                        if (isCinematicFlagCommand(code) && v >= 0 && v < 4) line += kCinematicFlagNames[v];
                        else if (isMaskCommand(code)) {
                            char hex[16];
                            // The conversion to unsigned prints the bit pattern, so -1 becomes
                            // 0xFFFFFFFF, the form operandValue turns back into -1.
                            std::snprintf(hex, sizeof hex, "0x%X", unsigned(uint32_t(v)));
                            line += hex;
                        } else {
                            line += std::to_string(v);
                        }
                    }
                    out += line + "\n";
                }
            }
        }
    }
    // Trailing bytes are no error. They are noted as a comment, so a stream rebuilt from this text
    // no longer has them.
    if (p != stream.size()) out += "# " + std::to_string(stream.size() - p) + " bytes after the last cinematic\n";
    return out;
}

}  // namespace databuild
