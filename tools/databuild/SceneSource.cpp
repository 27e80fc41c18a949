/*
 * Turns the text lines of a scene into er::Record values and those into packed bytes, and prints
 * records back as text. readSceneSource drives the way in: it loads the file, parseSceneSource
 * checks each line and the limits of the whole scene, and writeSceneRecords lays out the bytes.
 * formatSceneSource is the way back to text. All three rest on the option mask that er::optionsOf
 * gives for a kind: it decides which fields are accepted, which bytes are written and which fields
 * are printed, so a new option has to be handled in each of them.
 */
#include "tools/databuild/SceneSource.h"

#include <bit>
#include <cstdio>
#include <set>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"

namespace fs = std::filesystem;

namespace databuild {

namespace {

namespace er = entityrecord;
using Opt = er::Option;

// A name's position is its kind number: parseKind searches the array and formatSceneSource indexes
// it, so reordering it changes the records that named kinds produce.
const char* const kKindNames[er::kKindCount] = {"camera",  "strip",   "party",         "layer",       "block",
                                                "object",  "walker",  "trigger",       "bounds",      "passive",
                                                "ignored", "counter-strip", "tile-walker", "plain"};
// Positions in kKindNames of the kinds that have rules of their own in parseSceneSource.
constexpr int kCamera = 0, kBlock = 4, kWalker = 6, kTrigger = 7, kBounds = 8, kIgnored = 10;
// Compared with a walker record's type, not with its kind.
constexpr int kWalkerType = 13;
constexpr int kMaxEntities = 350, kMaxBlocks = 30, kMaxTriggers = 20;
constexpr int kMaxType = 52, kMaxSprite = 123;
constexpr int kS16Low = -32768, kS16High = 32767;

// One optional field: its word in the source, the option bits that permit it, and how many words
// follow the name.
struct Field {
    const char* name;
    uint16_t option;
    int values;
};
// "gap" lists two bits, and either of them in a kind's mask admits the field. "flags" and "clear"
// share one bit because both end up in flagByte.
constexpr Field kFields[] = {
    {"size", Opt::SIZE, 2},     {"sprite", Opt::SPRITE, 1},      {"anim", Opt::ANIM, 1},
    {"variants", Opt::VARIANTS, 1}, {"type", Opt::TYPE, 1},      {"gap", Opt::GAP_MIN | Opt::GAP_MAX, 2},
    {"speed", Opt::SPEED, 1},   {"triangle", Opt::TRIANGLE, 6},  {"flags", Opt::FLAG, 1},
    {"clear", Opt::FLAG, 1},    {"place", Opt::PLACE, 1},        {"event", Opt::EVENT, 1},
};

std::string kindName(int kind) { return std::string(kKindNames[kind]) + " (" + std::to_string(kind) + ")"; }

// Names are tried first, then a decimal number: "block" and "4" both give 4, while "0x4" is
// refused. The error lists every kind name.
int parseKind(const std::string& file, int line, std::string_view word) {
    for (int k = 0; k < er::kKindCount; ++k) {
        if (word == kKindNames[k]) return k;
    }
    int64_t v = 0;
    bool hex = false;
    if (parseInteger(word, v, hex) && !hex && v >= 0 && v < er::kKindCount) return int(v);
    std::string names;
    for (int k = 0; k < er::kKindCount; ++k) names += std::string(k ? ", " : "") + kKindNames[k];
    throwAt(file, line, "kind \"" + std::string(word) + "\" is not 0 to 13 or a kind name (" + names + ")");
}

// A byte that may be "none" (255).
int byteOrNone(const std::string& file, int line, std::string_view word, const char* what) {
    // Only the word gives er::kNone. The numeric range stops one below it, so "255" is refused and
    // "254" is the largest number.
    if (word == "none") return er::kNone;
    return decimalIn(file, line, word, 0, er::kNone - 1, what);
}

// One flag bit, as its bit number.
int flagBit(const std::string& file, int line, std::string_view word, const char* what) {
    int64_t v = 0;
    bool hex = false;
    // The sign is tested before the conversion to unsigned. 0x8 gives bit number 3 and 0x80000000
    // gives 31; 0 and 0x6 are refused.
    if (!parseInteger(word, v, hex) || v <= 0 || v > 0xFFFFFFFFLL || !std::has_single_bit(uint64_t(v))) {
        throwAt(file, line, std::string(what) + " \"" + std::string(word) + "\" is not one flag bit (0x1 to 0x80000000)");
    }
    return std::countr_zero(uint64_t(v));
}

}  // namespace

// Makes one record for each line that has words, in line order, and keeps running counts for the
// scene's limits as it goes. The scene number matters only for the trigger rule below. A text
// without records gives an empty vector.
std::vector<er::Record> parseSceneSource(std::string_view text, const std::string& file, int scene) {
    std::vector<er::Record> records;
    int listed = 0, blocks = 0, triggers = 0, walkerLine = 0;
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        const int n = line.number;
        if (words.size() < 4) throwAt(file, n, "expected \"<kind> <id> <x> <y> [<field> <value>...]\"");
        er::Record r;
        r.kind = parseKind(file, n, words[0]);
        r.id = decimalIn(file, n, words[1], kS16Low, kS16High, "id");
        r.x = decimalIn(file, n, words[2], kS16Low, kS16High, "x");
        r.y = decimalIn(file, n, words[3], kS16Low, kS16High, "y");
        const uint16_t mask = er::optionsOf(r.kind);
        // Field names already seen on this line. It also tells an omitted field from one given as
        // 0, which the record alone cannot.
        std::set<std::string_view> given;
        // The step is at the end of the body, because fields differ in width: for "size 320 240
        // sprite 5" i goes from 4 to 7 to 9.
        for (size_t i = 4; i < words.size();) {
            const std::string_view name = words[i];
            const Field* field = nullptr;
            for (const Field& f : kFields) {
                if (name == f.name) field = &f;
            }
            if (field == nullptr) {
                throwAt(file, n, "unknown field \"" + std::string(name) +
                                     "\" (size, sprite, anim, variants, type, gap, speed, triangle, flags, clear, place, event)");
            }
            if ((mask & field->option) == 0) throwAt(file, n, "kind " + kindName(r.kind) + " carries no " + field->name);
            if (given.count(name)) throwAt(file, n, std::string(field->name) + " a second time");
            // A repeated name was refused just above, so this catches the mixed pair, where the
            // second field would overwrite the flagByte of the first.
            if (field->option == Opt::FLAG && !given.empty() && (given.count("flags") || given.count("clear"))) {
                throwAt(file, n, "flags and clear share one byte: give one of them");
            }
            given.insert(name);
            // Must come before v is used: the branches below read v[0] up to v[values - 1] without
            // a further check.
            if (words.size() - i - 1 < size_t(field->values)) {
                throwAt(file, n, std::string(field->name) + " takes " + std::to_string(field->values) +
                                     (field->values == 1 ? " value" : " values"));
            }
            const std::string_view* v = &words[i + 1];
            if (name == "size") {
                r.width = decimalIn(file, n, v[0], 0, kS16High, "width");
                r.height = decimalIn(file, n, v[1], 0, kS16High, "height");
            } else if (name == "sprite") {
                r.sprite = decimalIn(file, n, v[0], 0, kMaxSprite, "sprite slot");
            } else if (name == "anim") {
                r.anim = byteOrNone(file, n, v[0], "animation");
            } else if (name == "variants") {
                r.variants = decimalIn(file, n, v[0], 0, 255, "variants");
            } else if (name == "type") {
                r.type = decimalIn(file, n, v[0], 0, kMaxType, "type");
            } else if (name == "gap") {
                r.gapMin = decimalIn(file, n, v[0], kS16Low, kS16High, "gap min");
                r.gapMax = decimalIn(file, n, v[1], kS16Low, kS16High, "gap max");
            } else if (name == "speed") {
                r.speed = decimalIn(file, n, v[0], kS16Low, kS16High, "speed");
            } else if (name == "triangle") {
                for (int k = 0; k < 6; ++k) r.triangle[k] = decimalIn(file, n, v[k], kS16Low, kS16High, "triangle value");
            } else if (name == "flags") {
                // Setting bit b is stored as b + 1 (1 to 32) and clearing it as b + 33 (33 to 64).
                // "flags 0x8" is bit 3 and gives 4; "clear 0x8" gives 36. formatSceneSource undoes
                // the same offsets.
                r.flagByte = flagBit(file, n, v[0], "flags") + 1;
            } else if (name == "clear") {
                r.flagByte = flagBit(file, n, v[0], "clear") + 33;
            } else if (name == "place") {
                r.place = byteOrNone(file, n, v[0], "place");
            } else {
                // The last branch takes whatever name is left, which is "event" now. A name added
                // to kFields needs its own branch above, or its value lands in r.event.
                r.event = byteOrNone(file, n, v[0], "event");
            }
            i += 1 + size_t(field->values);
        }
        // Tested on the name and not on the values, since "size 0 0" is a valid size.
        if ((r.kind == kCamera || r.kind == kBounds) && !given.count("size")) {
            throwAt(file, n, "kind " + kindName(r.kind) + " needs its size");
        }
        if ((r.kind == kBlock || r.kind == kTrigger) && !given.count("triangle")) {
            throwAt(file, n, "kind " + kindName(r.kind) + " needs its triangle");
        }
        // Looks back only: a camera or bounds after the walker is refused, but a scene that has
        // neither passes.
        if ((r.kind == kCamera || r.kind == kBounds) && walkerLine != 0) {
            throwAt(file, n, "the walker (line " + std::to_string(walkerLine) + ") is centred with the camera and bounds read before it");
        }
        // Keeps the first such walker for the message above; 0 means none has been read. It is set
        // after the kind's type field has been parsed.
        if (r.kind == kWalker && r.type == kWalkerType && walkerLine == 0) walkerLine = n;
        // The count rises only for blocks, as the kind is tested first. The 30th passes and the
        // 31st is refused.
        if (r.kind == kBlock && ++blocks > kMaxBlocks) throwAt(file, n, "more than " + std::to_string(kMaxBlocks) + " blocking triangles");
        if (r.kind == kTrigger) {
            // Tested before the type is looked at: with 19 counted triggers a type 29 still
            // passes, with 20 it is refused too, because it takes a row as well.
            if (triggers == kMaxTriggers) throwAt(file, n, "more than " + std::to_string(kMaxTriggers) + " trigger triangles");
            const bool counted = r.type != 29 && !(r.type == 27 && scene == 9);
            if (counted) ++triggers;
        }
        // The increment is the last operand, so the four kinds named before it never raise the
        // count.
        if (r.kind != kBlock && r.kind != kTrigger && r.kind != kBounds && r.kind != kIgnored && ++listed > kMaxEntities) {
            throwAt(file, n, "more than " + std::to_string(kMaxEntities) + " entities in the scene");
        }
        records.push_back(r);
    }
    return records;
}

// Writes the records one after another with no count or separator. A record's size follows from
// its kind alone, so the order of the fields here is the format. Values are narrowed without a
// check; parseSceneSource has kept them in range.
std::vector<uint8_t> writeSceneRecords(const std::vector<er::Record>& records) {
    LittleEndianWriter w;
    // Stores the low 16 bits in two's complement: -2 becomes 0xFFFE.
    auto s16 = [&](int v) { w.u16(uint16_t(int16_t(v))); };
    for (const er::Record& r : records) {
        const uint16_t m = er::optionsOf(r.kind);
        w.u8(uint8_t(r.kind));
        s16(r.id);
        s16(r.x);
        s16(r.y);
        if (m & Opt::SIZE) {
            s16(r.width);
            s16(r.height);
        }
        if (m & Opt::SPRITE) w.u8(uint8_t(r.sprite));
        if (m & Opt::ANIM) w.u8(uint8_t(r.anim));
        if (m & Opt::VARIANTS) w.u8(uint8_t(r.variants));
        if (m & Opt::TYPE) w.u8(uint8_t(r.type));
        // The two halves of a gap are written by their own bits, so a kind with one of them writes
        // two bytes and not four.
        if (m & Opt::GAP_MIN) s16(r.gapMin);
        if (m & Opt::GAP_MAX) s16(r.gapMax);
        if (m & Opt::SPEED) s16(r.speed);
        if (m & Opt::TRIANGLE) {
            for (int v : r.triangle) s16(v);
        }
        // These five bytes have no field in the source, but they must be written or the fields
        // after them would shift.
        if (m & Opt::UNUSED) {
            for (int k = 0; k < 5; ++k) w.u8(0);
        }
        if (m & Opt::FLAG) w.u8(uint8_t(r.flagByte));
        if (m & Opt::PLACE) w.u8(uint8_t(r.place));
        if (m & Opt::EVENT) w.u8(uint8_t(r.event));
    }
    return w.take();
}

// Entry 6 is scene 3. An odd entry is refused before the file is read.
std::vector<uint8_t> readSceneSource(const std::string& relative, const fs::path& dataDir, int entry) {
    if (entry % 2 != 0) throw DataBuildError("scene records go in an even entry (2n for scene n), not " + std::to_string(entry));
    const fs::path path = dataFilePath(dataDir, relative);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    // A view into bytes, which has to live until parsing is done; the records keep no reference to
    // it.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return writeSceneRecords(parseSceneSource(text, path.string(), entry / 2));
}

// Prints what parseSceneSource reads. Fields at "none" are left out because that is their default;
// zeros are printed. The kind indexes kKindNames directly, so it must be 0 to er::kKindCount - 1.
std::string formatSceneSource(const std::vector<er::Record>& records) {
    std::string out;
    auto num = [&](int v) { out += " " + std::to_string(v); };
    auto noneOr = [&](int v) { out += v == er::kNone ? std::string(" none") : " " + std::to_string(v); };
    // b must be 0 to 31 for the shift; the range tests at the two calls see to that. The longest
    // result, " 0x80000000", fits the buffer.
    auto bit = [&](int b) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%X", unsigned(1u << b));
        out += hex;
    };
    for (const er::Record& r : records) {
        const uint16_t m = er::optionsOf(r.kind);
        out += kKindNames[r.kind];
        num(r.id);
        num(r.x);
        num(r.y);
        // The commas make the name and its values one statement, so the if governs all of them.
        if (m & Opt::SIZE) out += " size", num(r.width), num(r.height);
        if (m & Opt::SPRITE) out += " sprite", num(r.sprite);
        if ((m & Opt::ANIM) && r.anim != er::kNone) out += " anim", num(r.anim);
        if (m & Opt::VARIANTS) out += " variants", num(r.variants);
        if (m & Opt::TYPE) out += " type", num(r.type);
        if (m & Opt::GAP_MIN) out += " gap", num(r.gapMin), num(r.gapMax);
        if (m & Opt::SPEED) out += " speed", num(r.speed);
        if (m & Opt::TRIANGLE) {
            out += " triangle";
            for (int v : r.triangle) num(v);
        }
        // The inverse of the parser's offsets: 4 prints "flags 0x8" and 36 prints "clear 0x8"; 0
        // prints nothing.
        if (r.flagByte >= 1 && r.flagByte <= 32) out += " flags", bit(r.flagByte - 1);
        if (r.flagByte >= 33 && r.flagByte <= 64) out += " clear", bit(r.flagByte - 33);
        if ((m & Opt::PLACE) && r.place != er::kNone) out += " place", noneOr(r.place);
        if ((m & Opt::EVENT) && r.event != er::kNone) out += " event", noneOr(r.event);
        // No field can express such a byte, so it goes into a comment at the end of the line, and
        // reading the text back does not restore it.
        if (r.flagByte > 64) out += "  # flag byte " + std::to_string(r.flagByte) + " (no effect)";
        out += "\n";
    }
    return out;
}

}  // namespace databuild
