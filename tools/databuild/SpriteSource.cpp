/*
 * Reads a sprite bank from a JSON description and the SVG pictures it names, and gives back the
 * bank's tables with the encoding to write them in. The main source and each of its parts go
 * through the same reading: the picture is recoloured once per palette, modules are cut from it,
 * frames and animations refer to them, and the pixels are quantised to the source's share of
 * colours. Parts are then joined to the main bank in list order, with module numbers and colour
 * indices shifted. Faults are thrown as DataBuildError with the file and the JSON path.
 */
#include "tools/databuild/SpriteSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "engine/SpriteFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/JsonText.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/SpriteArt.h"

namespace databuild {

namespace sf = spriteformat;
using nlohmann::json;

namespace {

// Animation frames name 10-bit frames; animations are counted in an s16.
constexpr int kMostFrames = 1023;
// Both limits bound the entry count, so the highest index is one less: 1022 for frames and 32766
// for animations.
constexpr int kMostAnimations = 32767;

// Faults of the JSON source: "<file>: <path>: <what>".
class JsonSource {
public:
    explicit JsonSource(std::string file) : m_file(std::move(file)) {}

    // Being noreturn, it lets the checks below go straight on to use a value after a failed test.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw DataBuildError(m_file + ": " + (path.empty() ? "" : path + ": ") + what);
    }

    // The result refers into the parsed document, which must outlive it. On a value that is not an
    // object find gives end(), so that case is reported as a missing key.
    const json& member(const json& object, const std::string& path, const char* key) const {
        const auto it = object.find(key);
        if (it == object.end()) fail(path, std::string("needs \"") + key + "\"");
        return *it;
    }
    // Null means the key is absent. A key written with a JSON null still gives a pointer, and the
    // caller's type check then refuses it.
    const json* optional(const json& object, const char* key) const {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    // The index an entry of a list takes: "index" when given (after the
    // previous entry's), else the next one; a bank holds at most `most`
    // entries. The entries it skips stay empty.
    int index(const json& entry, const std::string& path, int next, int most, const char* what) const {
        const auto it = entry.find("index");
        if (it == entry.end()) {
            if (next >= most) fail(path, std::string("a bank holds at most ") + std::to_string(most) + " " + what);
            return next;
        }
        if (!it->is_number_integer()) fail(path + ".index", "expected a whole number");
        const int64_t v = it->get<int64_t>();
        // Indices may only grow. With next at 3, index 7 is accepted and leaves 3 to 6 as gaps,
        // while index 2 would fall on an entry already read.
        if (v < next) fail(path + ".index", std::to_string(v) + " does not follow the " + what + " before it (" + std::to_string(next) + " or more)");
        if (v >= most) fail(path + ".index", "index " + std::to_string(v) + ": a bank holds at most " + std::to_string(most) + " " + what);
        return int(v);
    }
    // Bounds are inclusive, and callers keep them within int so that the final cast loses nothing.
    // A number such as 3.0 is refused, since the parser holds it as floating point. If high is
    // below low, as for a frame number when there are no frames, each value fails.
    int integer(const json& value, const std::string& path, int64_t low, int64_t high) const {
        if (!value.is_number_integer()) fail(path, "expected a whole number");
        const int64_t v = value.get<int64_t>();
        if (v < low || v > high) fail(path, std::to_string(v) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
        return int(v);
    }
    std::string text(const json& value, const std::string& path) const {
        if (!value.is_string()) fail(path, "expected a text");
        return value.get<std::string>();
    }
    // Hands its argument back so that a check can wrap the expression that uses the list.
    const json& array(const json& value, const std::string& path) const {
        if (!value.is_array()) fail(path, "expected a list");
        return value;
    }
    // Also establishes that the value is an object, which the direct key lookups after it depend
    // on. Refusing unknown keys turns a misspelt optional key into an error instead of a silent
    // default.
    void onlyKeys(const json& object, const std::string& path, std::initializer_list<const char*> keys) const {
        if (!object.is_object()) fail(path, "expected an object");
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
                fail(path, "unknown key \"" + key + "\"");
            }
        }
    }

private:
    std::string m_file;
};

struct NamedModule {
    std::string name;
    // Positions in the source's list of cuts, row by row for a grid, so that tile k is indices[k].
    std::vector<int> indices;  // one, or the tiles of a grid
};

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isHexColour(const std::string& s) {
    return s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The SVG text with every #rrggbb of the map (any case) replaced.
std::string recolour(const std::string& svg, const std::map<std::string, std::string>& colours) {
    // Replacements are as long as the originals, so positions and line numbers in the text stay
    // the same. The short #rgb form is not replaced.
    std::string out = svg;
    for (size_t i = 0; i + 7 <= out.size(); ++i) {
        if (out[i] != '#') continue;
        const auto it = colours.find(lower(out.substr(i, 7)));
        // Another hex digit after the six means a longer number, such as #rrggbbaa, and it is left
        // alone.
        if (it != colours.end() && (i + 7 == out.size() || !std::isxdigit(static_cast<unsigned char>(out[i + 7])))) {
            out.replace(i, 7, it->second);
            // Steps past the new colour so that it is not looked up again. A map that swaps two
            // colours therefore works.
            i += 6;
        }
    }
    return out;
}

// The line of the first #rrggbb or #rgb in the text that a 16-bit screen
// shows as the transparent key; 0 when there is none.
int keyColourLine(const std::string& text) {
    // Walks the text once, counting line breaks on the way, so the line is 1-based and belongs to
    // the colour being tested.
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        if (text[i] != '#') continue;
        // Counts up to 7 digits, one more than a full colour has, so that longer numbers fall into
        // the else branch instead of being read as their first six digits.
        size_t n = 0;
        while (i + 1 + n < text.size() && n < 7 && std::isxdigit(static_cast<unsigned char>(text[i + 1 + n]))) ++n;
        uint32_t rgb = 0;
        if (n == 6) {
            rgb = uint32_t(std::stoul(text.substr(i + 1, 6), nullptr, 16));
        } else if (n == 3) {
            const uint32_t short3 = uint32_t(std::stoul(text.substr(i + 1, 3), nullptr, 16));
            // Each short digit is doubled, which is a multiplication by 17: 8 becomes 0x88. #f0f
            // thus becomes 0xFF00FF, which is the key.
            for (int k = 2; k >= 0; --k) rgb = rgb << 8 | ((short3 >> (4 * k)) & 0xF) * 17;
        } else {
            continue;
        }
        if (becomesTransparentKey(0xFF000000u | rgb)) return line;
    }
    return 0;
}

// Names are combined with OR, so their order does not matter, a repeated name changes nothing and
// an empty list gives 0.
int parseFlags(const JsonSource& src, const json& value, const std::string& path) {
    int flags = 0;
    for (size_t i = 0; i < src.array(value, path).size(); ++i) {
        const std::string name = src.text(value[i], path + "[" + std::to_string(i) + "]");
        if (name == "flip-x") flags |= sf::kFlipX;
        else if (name == "flip-y") flags |= sf::kFlipY;
        else if (name == "turn") flags |= sf::kRotate90;
        else src.fail(path + "[" + std::to_string(i) + "]", "unknown flag \"" + name + "\" (flip-x, flip-y, turn)");
    }
    return flags;
}

// One source file of a bank: its JSON, parsed.
struct SourceFile {
    // The resolved path as text, used as the prefix of messages about this source.
    std::string file;
    json root;
};

SourceFile readJson(const std::string& relative, const std::filesystem::path& dataDir) {
    const std::filesystem::path path = dataFilePath(dataDir, relative);
    SourceFile out{path.string(), {}};
    const std::vector<uint8_t> bytes = readSourceFile(path);
    out.root = parseJsonSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out.file);
    return out;
}

// A bank, or one part of it, with the frames and animations it defines.
struct BankPart {
    SpriteBank bank;
    // True where the source has an entry, false for a number it skipped. The frame itself cannot
    // tell the two apart, because an entry may list no modules and look just like a gap; join
    // needs the difference.
    std::vector<bool> framesDefined;
    std::vector<bool> animationsDefined;
};

// The modules, frames and animations of one source, its pixels quantised to
// at most `colours` colours besides the key.
BankPart readPart(const SourceFile& source, const std::filesystem::path& dataDir, int colours) {
    // The steps build on each other: cuts give modules their numbers, frames name modules, and
    // animations name frames. Pixels come last because the frames decide which modules are
    // translucent, and the quantiser needs to know that.
    const std::string& file = source.file;
    const json& root = source.root;
    const JsonSource src(file);
    BankPart out;

    // The picture, once per palette.
    const std::string pictureName = src.text(src.member(root, "", "picture"), "picture");
    std::filesystem::path picturePath;
    try {
        picturePath = dataFilePath(dataDir, pictureName);
    } catch (const DataBuildError& e) {
        // Thrown again so that the message names the JSON file and the key that holds the
        // picture's name.
        src.fail("picture", e.what());
    }
    const std::string svgFile = picturePath.string();
    const std::vector<uint8_t> svgBytes = readSourceFile(picturePath);
    const std::string svg(svgBytes.begin(), svgBytes.end());

    std::vector<std::map<std::string, std::string>> colourMaps;
    if (const json* palettes = src.optional(root, "palettes")) {
        // An empty list is refused; a bank with a single palette simply leaves the key out.
        if (src.array(*palettes, "palettes").empty() || palettes->size() > size_t(sf::kMaxPalettes)) {
            src.fail("palettes", std::to_string(palettes->size()) + " palettes (1 to " + std::to_string(sf::kMaxPalettes) + ")");
        }
        for (size_t p = 0; p < palettes->size(); ++p) {
            const std::string where = "palettes[" + std::to_string(p) + "]";
            const json& palette = (*palettes)[p];
            src.onlyKeys(palette, where, {"name", "colours"});
            std::map<std::string, std::string> colours;
            if (const json* map = src.optional(palette, "colours")) {
                // Maps are written in terms of the picture's own colours, and sizes and element
                // boxes are measured on picture 0, so that one stays as drawn.
                if (p == 0) src.fail(where + ".colours", "palette 0 has the picture's own colours");
                if (!map->is_object()) src.fail(where + ".colours", "expected an object of \"#rrggbb\": \"#rrggbb\"");
                for (const auto& [from, to] : map->items()) {
                    const std::string at = where + ".colours." + from;
                    const std::string target = src.text(to, at);
                    if (!isHexColour(from) || !isHexColour(target)) src.fail(at, "colours are written #rrggbb");
                    // A colour that does not occur would replace nothing, so a typing error is
                    // reported here. Both sides are lowercased because the map ignores case.
                    if (lower(svg).find(lower(from)) == std::string::npos) src.fail(at, "colour " + from + " is not in " + svgFile);
                    // Tested here so that the message can point at the entry of the map; the same
                    // test on the finished palettes could not name it.
                    if (becomesTransparentKey(0xFF000000u | uint32_t(std::stoul(target.substr(1), nullptr, 16)))) {
                        src.fail(at, "colour " + target + " is the transparent key 0xF81F on a 16-bit screen");
                    }
                    // The key is lowercase because recolour looks colours up in that form.
                    colours[lower(from)] = target;
                }
            }
            colourMaps.push_back(std::move(colours));
        }
    } else {
        // One empty map stands for one palette with the picture's own colours.
        colourMaps.emplace_back();
    }
    std::vector<std::unique_ptr<SvgPicture>> pictures;
    // Each palette gets a picture parsed from its own recoloured text, so position p here, in the
    // rendered images and in the finished palettes means the same palette.
    for (const auto& colours : colourMaps) pictures.push_back(std::make_unique<SvgPicture>(recolour(svg, colours), svgFile));
    const SvgPicture& picture = *pictures[0];
    std::vector<ArgbImage> whole;  // drawn when a module needs it
    // The first call renders the whole picture in all palettes, and later calls reuse the images.
    // A source whose modules are all elements never pays for it. The list does not grow
    // afterwards, so the returned references stay valid.
    auto wholePicture = [&](size_t p) -> const ArgbImage& {
        if (whole.empty()) {
            for (const auto& pic : pictures) whole.push_back(pic->render());
        }
        return whole[p];
    };

    // Modules.
    struct Cut {
        PixelBox box;
        // Empty for a box cut from the whole picture; otherwise the element is drawn alone, so
        // neighbours overlapping the box stay out of the module.
        std::string element;
    };
    // The position of a cut is the module's number within this source. Frames use that number at
    // once, and join shifts it when the source is a part.
    std::vector<Cut> cuts;
    std::vector<NamedModule> named;
    const json& modules = src.array(src.member(root, "", "modules"), "modules");
    for (size_t i = 0; i < modules.size(); ++i) {
        const std::string where = "modules[" + std::to_string(i) + "]";
        const json& m = modules[i];
        src.onlyKeys(m, where, {"name", "element", "x", "y", "width", "height", "grid"});
        NamedModule entry;
        entry.name = src.text(src.member(m, where, "name"), where + ".name");
        if (entry.name.empty()) src.fail(where + ".name", "a module needs a name");
        for (const NamedModule& other : named) {
            if (other.name == entry.name) src.fail(where + ".name", "a second module named \"" + entry.name + "\"");
        }
        std::vector<Cut> made;
        if (const json* element = src.optional(m, "element")) {
            const std::string id = src.text(*element, where + ".element");
            if (!picture.hasElement(id)) src.fail(where + ".element", "no element \"" + id + "\" in " + svgFile);
            const PixelBox box = picture.inkBox(id);
            // Without ink there is no box to cut, and the module would have no pixels.
            if (box.width == 0) src.fail(where + ".element", "element \"" + id + "\" draws nothing");
            made.push_back({box, id});
        } else if (const json* grid = src.optional(m, "grid")) {
            const std::string g = where + ".grid";
            src.onlyKeys(*grid, g, {"x", "y", "width", "height", "columns", "rows"});
            const int x = src.integer(src.member(*grid, g, "x"), g + ".x", 0, picture.width() - 1);
            const int y = src.integer(src.member(*grid, g, "y"), g + ".y", 0, picture.height() - 1);
            // The bound depends on x, which has been checked already, so x + w cannot pass the
            // picture's edge. The height is bounded by y in the same way.
            const int w = src.integer(src.member(*grid, g, "width"), g + ".width", 1, picture.width() - x);
            const int h = src.integer(src.member(*grid, g, "height"), g + ".height", 1, picture.height() - y);
            const int columns = src.integer(src.member(*grid, g, "columns"), g + ".columns", 1, w);
            const int rows = src.integer(src.member(*grid, g, "rows"), g + ".rows", 1, h);
            // Tiles are whole pixels and all of one size: a width of 96 in 3 columns gives tiles
            // 32 wide at x + 0, x + 32 and x + 64, while 4 rows on a height of 30 are refused.
            if (w % columns != 0 || h % rows != 0) src.fail(g, "the columns and rows must divide the width and height");
            // Row by row, so tile numbers are r * columns + c: with 3 columns, the last tile of
            // the second row is number 5.
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) made.push_back({{x + c * (w / columns), y + r * (h / rows), w / columns, h / rows}, {}});
            }
        } else {
            const int x = src.integer(src.member(m, where, "x"), where + ".x", 0, picture.width() - 1);
            const int y = src.integer(src.member(m, where, "y"), where + ".y", 0, picture.height() - 1);
            made.push_back({{x, y, src.integer(src.member(m, where, "width"), where + ".width", 1, picture.width() - x),
                             src.integer(src.member(m, where, "height"), where + ".height", 1, picture.height() - y)},
                            {}});
        }
        for (const Cut& cut : made) {
            const int64_t area = int64_t(cut.box.width) * cut.box.height;
            // The limit applies to each tile, not to the grid as a whole, which is why a large
            // picture can be used once it is divided.
            if (area > sf::kMaxModulePixels) {
                src.fail(where, std::to_string(cut.box.width) + " x " + std::to_string(cut.box.height) + " = " +
                                    std::to_string(area) + " pixels, more than " + std::to_string(sf::kMaxModulePixels) +
                                    " a module (cut it on a grid)");
            }
            // Tested before adding, so the highest number given out is 255. The sum over all parts
            // is checked once the bank is joined.
            if (cuts.size() == 256) src.fail(where, "more than 256 modules in the bank");
            entry.indices.push_back(int(cuts.size()));
            cuts.push_back(cut);
        }
        named.push_back(std::move(entry));
    }
    auto findModule = [&](const std::string& name) -> const NamedModule* {
        for (const NamedModule& n : named) {
            if (n.name == name) return &n;
        }
        return nullptr;
    };

    // Frames.
    std::vector<bool> translucent(cuts.size(), false);
    std::map<std::string, int> frameNames;
    if (const json* frames = src.optional(root, "frames")) {
        src.array(*frames, "frames");
        if (frames->size() >= 1024) src.fail("frames[1024]", "a bank has fewer than 1024 frames");
        for (size_t f = 0; f < frames->size(); ++f) {
            const std::string where = "frames[" + std::to_string(f) + "]";
            const json& frame = (*frames)[f];
            src.onlyKeys(frame, where, {"index", "name", "origin", "translucent", "modules"});
            const int index = src.index(frame, where, int(out.bank.frames.size()), kMostFrames, "frames");
            // Fills skipped numbers with empty frames. The index is never below the current size,
            // so this cannot drop a frame.
            out.bank.frames.resize(size_t(index));
            if (const json* name = src.optional(frame, "name")) {
                // The name maps to the frame's number in the bank, gaps included, so animations
                // can use it directly.
                if (!frameNames.emplace(src.text(*name, where + ".name"), index).second) src.fail(where + ".name", "a second frame of this name");
            }
            int originX = 0, originY = 0;
            if (const json* origin = src.optional(frame, "origin")) {
                if (!origin->is_array() || origin->size() != 2) src.fail(where + ".origin", "expected [x, y]");
                // The origin is the point of the picture that becomes (0, 0) of the frame. A
                // module cut at x 120 with an origin of 100 is placed at 20.
                originX = src.integer((*origin)[0], where + ".origin[0]", -32768, 32767);
                originY = src.integer((*origin)[1], where + ".origin[1]", -32768, 32767);
            }
            bool isTranslucent = false;
            if (const json* t = src.optional(frame, "translucent")) {
                if (!t->is_boolean()) src.fail(where + ".translucent", "expected true or false");
                isTranslucent = t->get<bool>();
            }
            SpriteFrame out1;
            const json& fms = src.array(src.member(frame, where, "modules"), where + ".modules");
            for (size_t k = 0; k < fms.size(); ++k) {
                const std::string at = where + ".modules[" + std::to_string(k) + "]";
                const json& fm = fms[k];
                src.onlyKeys(fm, at, {"module", "x", "y", "flags"});
                const std::string name = src.text(src.member(fm, at, "module"), at + ".module");
                std::vector<int> indices;
                // The full name is tried first, so a module that is itself called "walk.1" wins
                // over tile 1 of "walk".
                if (const NamedModule* n = findModule(name)) {
                    indices = n->indices;
                } else {
                    // One tile of a grid: "<name>.<k>".
                    const size_t dot = name.rfind('.');
                    // Cut at the last dot, so grid names may contain dots: "walk.left.2" is tile 2
                    // of "walk.left".
                    const NamedModule* grid = dot == std::string::npos ? nullptr : findModule(name.substr(0, dot));
                    int64_t tile = -1;
                    bool hex = false;
                    // The null test must come first: without a dot or a matching grid, neither the
                    // substring nor the tile count means anything. Hexadecimal tile numbers are
                    // refused.
                    if (grid == nullptr || !parseInteger(name.substr(dot + 1), tile, hex) || hex || tile < 0 ||
                        tile >= int64_t(grid->indices.size())) {
                        src.fail(at + ".module", "no module named \"" + name + "\"");
                    }
                    indices = {grid->indices[size_t(tile)]};
                }
                const bool hasX = fm.contains("x"), hasY = fm.contains("y");
                if (hasX != hasY) src.fail(at, "give both \"x\" and \"y\" or neither");
                // One position for several tiles would stack them all on the same spot.
                if (hasX && indices.size() > 1) src.fail(at, "a whole grid sits at its place; name one tile to move it");
                const int flags = fm.contains("flags") ? parseFlags(src, fm["flags"], at + ".flags") : 0;
                for (int index : indices) {
                    SpriteFrameModule placed;
                    placed.module = index;
                    placed.flags = flags;
                    // Without x and y the module keeps its place in the picture relative to the
                    // origin, so the tiles of a whole grid reassemble as drawn. The key is indexed
                    // only after contains, because the JSON library requires it to exist in a
                    // const object.
                    placed.x = hasX ? src.integer(fm["x"], at + ".x", -32768, 32767) : cuts[size_t(index)].box.x - originX;
                    placed.y = hasY ? src.integer(fm["y"], at + ".y", -32768, 32767) : cuts[size_t(index)].box.y - originY;
                    // Needed for the derived places: a box at 100 with an origin of -32768 gives
                    // 32868, although both inputs are in range.
                    if (placed.x < -32768 || placed.x > 32767 || placed.y < -32768 || placed.y > 32767) {
                        src.fail(at, "the module's place less the origin is beyond a 16-bit offset");
                    }
                    if (isTranslucent) translucent[size_t(index)] = true;
                    out1.modules.push_back(placed);
                }
                // Tested after each entry because a single entry can add a whole grid.
                if (out1.modules.size() > 255) src.fail(at, "more than 255 modules in the frame");
            }
            out.bank.frames.push_back(std::move(out1));
            // New places start as false, so skipped numbers stay undefined and only the last one,
            // the frame just read, is marked.
            out.framesDefined.resize(out.bank.frames.size());
            out.framesDefined.back() = true;
        }
    }

    // Animations.
    if (const json* anims = src.optional(root, "animations")) {
        src.array(*anims, "animations");
        for (size_t a = 0; a < anims->size(); ++a) {
            const std::string where = "animations[" + std::to_string(a) + "]";
            src.onlyKeys((*anims)[a], where, {"index", "name", "frames"});
            // Gaps are made in the same way as for frames, and resize again only grows the list.
            out.bank.animations.resize(size_t(src.index((*anims)[a], where, int(out.bank.animations.size()), kMostAnimations, "animations")));
            const json& afs = src.array(src.member((*anims)[a], where, "frames"), where + ".frames");
            if (afs.size() > 255) src.fail(where + ".frames", "more than 255 frames in an animation");
            SpriteAnimation anim;
            for (size_t k = 0; k < afs.size(); ++k) {
                const std::string at = where + ".frames[" + std::to_string(k) + "]";
                const json& af = afs[k];
                src.onlyKeys(af, at, {"frame", "time", "x", "y", "flags"});
                SpriteAFrame out1;
                const json& frame = src.member(af, at, "frame");
                if (frame.is_string()) {
                    const auto it = frameNames.find(frame.get<std::string>());
                    if (it == frameNames.end()) src.fail(at + ".frame", "no frame named \"" + frame.get<std::string>() + "\"");
                    out1.frame = it->second;
                } else {
                    // Only frames of the same source can be named, by number or by name. A skipped
                    // number below the last frame is accepted and shows an empty frame.
                    out1.frame = src.integer(frame, at + ".frame", 0, int64_t(out.bank.frames.size()) - 1);
                }
                // Time is required and starts at 1, which is stricter than checkSpriteBank, where
                // 0 passes.
                out1.time = src.integer(src.member(af, at, "time"), at + ".time", 1, 255);
                out1.x = af.contains("x") ? src.integer(af["x"], at + ".x", -32768, 32767) : 0;
                out1.y = af.contains("y") ? src.integer(af["y"], at + ".y", -32768, 32767) : 0;
                out1.flags = af.contains("flags") ? parseFlags(src, af["flags"], at + ".flags") : 0;
                anim.frames.push_back(out1);
            }
            out.bank.animations.push_back(std::move(anim));
            out.animationsDefined.resize(out.bank.animations.size());
            out.animationsDefined.back() = true;
        }
    }

    // Pixels: each module cut from the picture (or its element drawn alone)
    // in every palette, then quantised together.
    std::vector<ModuleArt> art;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const Cut& cut = cuts[i];
        ModuleArt m;
        m.width = cut.box.width;
        m.height = cut.box.height;
        m.translucent = translucent[i];
        // The same box is used for each palette, so the variants match pixel for pixel and one
        // index per pixel can serve them all.
        for (size_t p = 0; p < pictures.size(); ++p) {
            const PixelBox& b = cut.box;
            m.variants.push_back(cut.element.empty() ? wholePicture(p).cut(b.x, b.y, b.width, b.height)
                                                     : pictures[p]->render(cut.element).cut(b.x, b.y, b.width, b.height));
        }
        art.push_back(std::move(m));
    }
    QuantisedArt q = quantise(art, pictures.size(), colours);
    for (size_t p = 0; p < q.palettes.size(); ++p) {
        for (uint32_t colour : q.palettes[p]) {
            // Quantising can mix colours, so the finished palettes are tested even though the
            // recolouring targets were. Doing it before checkSpriteBank allows a message that
            // points into the picture.
            if (!becomesTransparentKey(colour)) continue;
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", colour);
            const std::string what = std::string("palette ") + std::to_string(p) + " colour " + hex +
                                     " is the transparent key 0xF81F on a 16-bit screen";
            // A line is found only when the picture itself contains such a colour; 0 means that it
            // arose by blending, and then the message names just the file.
            const int line = keyColourLine(svg);
            if (line > 0) throwAt(svgFile, line, what);
            throw DataBuildError(svgFile + ": " + what + " (a colour blended from the picture's own)");
        }
    }
    out.bank.palettes = std::move(q.palettes);
    for (size_t i = 0; i < cuts.size(); ++i) {
        SpriteModule m;
        m.width = cuts[i].box.width;
        m.height = cuts[i].box.height;
        m.sourceX = cuts[i].box.x;
        m.sourceY = cuts[i].box.y;
        m.pixels = std::move(q.indices[i]);
        out.bank.modules.push_back(std::move(m));
    }
    try {
        // Checks the source on its own before joining, so that a fault is reported against the
        // file that caused it.
        checkSpriteBank(out.bank);
    } catch (const DataBuildError& e) {
        src.fail("", e.what());
    }
    return out;
}

// Part `from` joins the bank: its modules after the bank's, its colours after
// the bank's (index 0, the key, is shared), its frames and animations at their
// own numbers, which no earlier source may define.
void join(BankPart& bank, BankPart&& part, const JsonSource& src, const std::string& where) {
    // Both bases are taken before anything is added. Colour 0 is shared, hence the -1: if the bank
    // has 32 colours the base is 31, and the part's colour 1 becomes 32, the first free place.
    const size_t moduleBase = bank.bank.modules.size();
    const size_t colourBase = bank.bank.palettes[0].size() - 1;
    // A pixel index is used with every palette, so a part must bring its colours for each palette
    // of the bank.
    if (part.bank.palettes.size() != bank.bank.palettes.size()) {
        src.fail(where, std::to_string(part.bank.palettes.size()) + " palettes, the bank " + std::to_string(bank.bank.palettes.size()));
    }
    for (SpriteModule& m : part.bank.modules) {
        for (uint8_t& index : m.pixels) {
            // The key stays 0 in each source. The sum fits in a byte because readSpriteSource
            // limits the colour shares to 255 in total.
            if (index != 0) index = uint8_t(index + colourBase);
        }
        bank.bank.modules.push_back(std::move(m));
    }
    for (size_t p = 0; p < part.bank.palettes.size(); ++p) {
        // Leaves out the part's own key; this must match the base above, or all of the part's
        // pixels would be off by one colour.
        bank.bank.palettes[p].insert(bank.bank.palettes[p].end(), part.bank.palettes[p].begin() + 1, part.bank.palettes[p].end());
    }
    // Moves only defined entries and keeps their numbers, so a part may skip numbers that other
    // sources fill. If the main source defines frames 0 to 9, a part can start at index 10; frame
    // 9 in both is an error.
    auto place = [&](auto& into, std::vector<bool>& intoDefined, auto& from, const std::vector<bool>& fromDefined, const char* what) {
        if (into.size() < from.size()) into.resize(from.size());
        if (intoDefined.size() < from.size()) intoDefined.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            if (i >= fromDefined.size() || !fromDefined[i]) continue;
            if (intoDefined[i]) src.fail(where, std::string(what) + " " + std::to_string(i) + " is defined by an earlier source of the bank");
            into[i] = std::move(from[i]);
            intoDefined[i] = true;
        }
    };
    // Done before the frames are moved out of the part. Animations need no such shift, because
    // frames keep their numbers.
    for (SpriteFrame& f : part.bank.frames) {
        for (SpriteFrameModule& fm : f.modules) fm.module += int(moduleBase);
    }
    place(bank.bank.frames, bank.framesDefined, part.bank.frames, part.framesDefined, "frame");
    place(bank.bank.animations, bank.animationsDefined, part.bank.animations, part.animationsDefined, "animation");
}

}  // namespace

// Settles the keys and colour shares of all sources before reading any picture, so a wrong share
// is reported before the costly drawing and quantising begin.
SpriteSource readSpriteSource(const std::string& relative, const std::filesystem::path& dataDir) {
    const SourceFile main = readJson(relative, dataDir);
    const JsonSource src(main.file);
    const json& root = main.root;
    src.onlyKeys(root, "", {"picture", "pixels", "palettes", "modules", "frames", "animations", "colours", "parts"});
    const std::string pixels = root.contains("pixels") ? src.text(root["pixels"], "pixels") : "auto";
    if (pixels != "auto" && pixels != "bytes" && pixels != "runs") src.fail("pixels", "expected \"auto\", \"bytes\" or \"runs\"");

    // Each source takes its own share of the palette, so art added to one
    // part never shifts the colours of another.
    std::vector<SourceFile> parts;
    if (const json* list = src.optional(root, "parts")) {
        for (size_t i = 0; i < src.array(*list, "parts").size(); ++i) {
            const std::string where = "parts[" + std::to_string(i) + "]";
            parts.push_back(readJson(src.text((*list)[i], where), dataDir));
            const JsonSource part(parts.back().file);
            // Parts may have neither "pixels" nor "parts": the pixel format holds for the whole
            // bank, and parts do not nest.
            part.onlyKeys(parts.back().root, "", {"picture", "palettes", "modules", "frames", "animations", "colours"});
            if (!parts.back().root.contains("colours")) part.fail("", "a part of a bank needs \"colours\"");
        }
    }
    // One entry of the palette is the shared key, which no share counts.
    const int most = sf::kMaxColors - 1;
    // A source without parts gets all the colours by default. With parts that default would leave
    // nothing for them, so the share must be stated.
    if (!parts.empty() && !root.contains("colours")) src.fail("", "a bank of parts needs \"colours\" for its own art");
    const int colours = root.contains("colours") ? src.integer(root["colours"], "colours", 2, most) : most;
    std::vector<int> partColours;
    int total = colours;
    for (const SourceFile& part : parts) {
        partColours.push_back(JsonSource(part.file).integer(part.root["colours"], "colours", 2, most));
        total += partColours.back();
    }
    // It is the stated shares that are added, not the colours used: 120, 80 and 55 fill the
    // palette exactly, and one more is refused.
    if (total > most) src.fail("colours", "the bank's sources take " + std::to_string(total) + " colours, more than " + std::to_string(most));

    BankPart bank = readPart(main, dataDir, colours);
    // The order of the list decides the module numbers and the colour places, so reordering parts
    // renumbers both.
    for (size_t i = 0; i < parts.size(); ++i) join(bank, readPart(parts[i], dataDir, partColours[i]), src, "parts[" + std::to_string(i) + "]");

    SpriteSource out;
    out.bank = std::move(bank.bank);
    try {
        // Repeated on the joined bank because totals can pass a limit that each source kept, such
        // as 200 and 100 modules.
        checkSpriteBank(out.bank);
    } catch (const DataBuildError& e) {
        src.fail("", e.what());
    }
    // Measured on the joined bank, since the number of index bits depends on the full palette. A
    // stated "bytes" or "runs" then replaces only the pixel format and keeps the flags, and "auto"
    // keeps the smaller one.
    out.encoding = robustEncoding(out.bank);
    if (pixels == "bytes") out.encoding.pixelFormat = sf::kPixels8Bit;
    if (pixels == "runs") out.encoding.pixelFormat = sf::kPixelsPackedRuns;
    return out;
}

}  // namespace databuild
