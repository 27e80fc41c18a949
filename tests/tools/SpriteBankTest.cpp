// The sprite-bank builder: refusals that name the source, palette rules, and
// the encodings checked by the independent reader (sprite_reader.py).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/SpriteFormat.h"
#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/SpriteBankWriter.h"
#include "tools/databuild/SpriteSource.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;
namespace sf = spriteformat;

namespace {

// These paths come from the location of this source file at compile time, so the tests need the
// source tree when they run. Two steps up from the file is tests, which holds the fixtures; the
// reader script lies beside the file.
const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "fixtures";
const fs::path kReader = fs::path(__FILE__).parent_path() / "sprite_reader.py";

// The refusal cases count on these sizes: a grid over the 640 by 480 picture divides evenly, and
// the element ids box and glass are what the modules name. The half opacity of glass matters to
// the translucency test.
const char* kPicture =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\">\n"
    "  <rect id=\"box\" x=\"10\" y=\"10\" width=\"20\" height=\"10\" fill=\"#112233\"/>\n"
    "  <rect id=\"glass\" x=\"40\" y=\"10\" width=\"8\" height=\"8\" fill=\"#445566\" fill-opacity=\"0.5\"/>\n"
    "</svg>\n";

// Writes the picture and the bank source afresh, reads them back and returns the message of the
// refusal. A source that is accepted gives "(no error)", which holds none of the texts searched
// for, so the caller's check fails with a readable reason. Other exception types pass through and
// fail the test. The files stay on disk afterwards, and the pack check below relies on that.
std::string errorOf(const fs::path& dataDir, const std::string& json, const std::string& svg = kPicture) {
    writeText(dataDir / "art" / "pic.svg", svg);
    writeText(dataDir / "art" / "bank.json", json);
    try {
        readSpriteSource("art/bank.json", dataDir);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "(no error)";
}

// Pastes rest straight after the closing bracket of the module list, so a rest that is not empty
// has to begin with its own comma.
std::string withModules(const std::string& modules, const std::string& rest = "") {
    return "{\"picture\": \"art/pic.svg\", \"modules\": [" + modules + "]" + rest + "}";
}

TEST(SpriteSourceTest, RefusesWhatTheFormatCannotHoldNamingTheSource) {
    devicefmt::TempDir dir;
    const std::string box = "{\"name\": \"box\", \"element\": \"box\"}";
    std::string thousandFrames;
    // One frame more than the 1023 a bank may hold. The comma goes before each entry but the
    // first, as JSON allows none at the end.
    for (int i = 0; i < 1024; ++i) thousandFrames += std::string(i ? "," : "") + "{\"modules\": []}";
    // Each text in expected has to occur somewhere in the message. They are fragments because the
    // full message may also carry a path in front.
    struct Case {
        const char* name;
        std::string json;
        std::string svg;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"module over 40000 pixels", withModules("{\"name\": \"big\", \"x\": 0, \"y\": 0, \"width\": 201, \"height\": 200}"), kPicture,
         {"bank.json: modules[0]: 201 x 200 = 40200 pixels, more than 40000"}},
        {"257 modules", withModules("{\"name\": \"t\", \"grid\": {\"x\": 0, \"y\": 0, \"width\": 640, \"height\": 480, \"columns\": 20, \"rows\": 16}}"),
         kPicture, {"bank.json: modules[0]: more than 256 modules"}},
        {"1024 frames", withModules(box, ", \"frames\": [" + thousandFrames + "]"), kPicture, {"bank.json: frames[1024]: a bank has fewer than 1024 frames"}},
        {"grid that does not divide", withModules("{\"name\": \"t\", \"grid\": {\"x\": 0, \"y\": 0, \"width\": 100, \"height\": 100, \"columns\": 3, \"rows\": 1}}"),
         kPicture, {"modules[0].grid: the columns and rows must divide"}},
        {"unknown element", withModules("{\"name\": \"x\", \"element\": \"nothing\"}"), kPicture, {"modules[0].element: no element \"nothing\""}},
        {"unknown module", withModules(box, ", \"frames\": [{\"modules\": [{\"module\": \"boxx\"}]}]"), kPicture,
         {"frames[0].modules[0].module: no module named \"boxx\""}},
        {"unknown flag", withModules(box, ", \"frames\": [{\"modules\": [{\"module\": \"box\", \"flags\": [\"spin\"]}]}]"), kPicture,
         {"frames[0].modules[0].flags[0]: unknown flag \"spin\""}},
        {"time 0", withModules(box, ", \"frames\": [{\"modules\": []}], \"animations\": [{\"frames\": [{\"frame\": 0, \"time\": 0}]}]"), kPicture,
         {"animations[0].frames[0].time: 0 is outside 1 to 255"}},
        {"offset beyond 16 bits", withModules(box, ", \"frames\": [{\"modules\": [{\"module\": \"box\", \"x\": 40000, \"y\": 0}]}]"), kPicture,
         {"frames[0].modules[0].x: 40000 is outside"}},
        {"colour map onto the key", withModules(box, ", \"palettes\": [{}, {\"colours\": {\"#112233\": \"#ff00fe\"}}]"), kPicture,
         {"palettes[1].colours.#112233: colour #ff00fe is the transparent key"}},
        {"colour map of a colour not drawn", withModules(box, ", \"palettes\": [{}, {\"colours\": {\"#000001\": \"#101010\"}}]"), kPicture,
         {"palettes[1].colours.#000001: colour #000001 is not in"}},
        {"opaque colour that is the key on screen", withModules("{\"name\": \"m\", \"element\": \"m\"}"),
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">\n\n  <rect id=\"m\" width=\"9\" height=\"9\" fill=\"#fa02fc\"/>\n</svg>\n",
         {"pic.svg:3: palette 0 colour 0xFFFA02FC is the transparent key"}},
        {"not JSON", "{\"picture\": \"art/pic.svg\",\n \"modules\": [\n  {\"name\": \"a\",, }]}", kPicture, {"bank.json:3: not valid JSON"}},
        {"picture without a size", withModules(box), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"box\"/></svg>",
         {"pic.svg: the picture needs a width and a height in pixels"}},
        {"unknown key", "{\"picture\": \"art/pic.svg\", \"modules\": [], \"frame\": []}", kPicture, {"bank.json: unknown key \"frame\""}},
        {"key given twice", "{\"picture\": \"art/pic.svg\",\n \"frames\": [{\"modules\": []}],\n \"modules\": [],\n \"frames\": []}", kPicture,
         {"bank.json:4: key \"frames\" is given twice in one object"}},
        {"the same key in two objects", "{\"picture\": \"art/pic.svg\", \"modules\": [{\"name\": \"a\", \"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1},"
         " {\"name\": \"b\", \"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1, \"name\": \"c\"}]}", kPicture,
         {"bank.json:1: key \"name\" is given twice in one object"}},
        {"frame index going back", withModules(box, ", \"frames\": [{\"index\": 3, \"modules\": []}, {\"index\": 3, \"modules\": []}]"), kPicture,
         {"bank.json: frames[1].index: 3 does not follow the frames before it (4 or more)"}},
        {"frame index 1023", withModules(box, ", \"frames\": [{\"index\": 1023, \"modules\": []}]"), kPicture,
         {"frames[0].index: index 1023: a bank holds at most 1023 frames"}},
        {"frame after index 1022", withModules(box, ", \"frames\": [{\"index\": 1022, \"modules\": []}, {\"modules\": []}]"), kPicture,
         {"frames[1]: a bank holds at most 1023 frames"}},
        {"animation index 32767", withModules(box, ", \"animations\": [{\"index\": 32767, \"frames\": []}]"), kPicture,
         {"animations[0].index: index 32767: a bank holds at most 32767 animations"}},
        {"index not a number", withModules(box, ", \"frames\": [{\"index\": \"7\", \"modules\": []}]"), kPicture,
         {"frames[0].index: expected a whole number"}},
        {"animation of a skipped frame", withModules(box, ", \"frames\": [{\"index\": 2, \"modules\": []}], \"animations\": [{\"frames\": [{\"frame\": 3, \"time\": 1}]}]"),
         kPicture, {"animations[0].frames[0].frame: 3 is outside 0 to 2"}},
    };
    // The cases share one directory. That works because errorOf rewrites both files on each call,
    // so a picture given by one case does not reach the next.
    for (const Case& c : cases) {
        const std::string error = errorOf(dir.path(), c.json, c.svg);
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
    }

    // Inside a pack source the pack's line comes first.
    writeText(dir.path() / "packs" / "sprites.pack", "0 empty\n1 sprite art/bank.json\n");
    // Called for the files it leaves behind, a bank that names an unknown module; the returned
    // message is not needed here.
    errorOf(dir.path(), withModules(box, ", \"frames\": [{\"modules\": [{\"module\": \"boxx\"}]}]"));
    try {
        readPackSource("packs/sprites.pack", {dir.path()});
        // Without this line a pack read that throws nothing would pass, since the checks are in
        // the catch block.
        ADD_FAILURE() << "no error";
    } catch (const DataBuildError& e) {
        // The message has to hold both places: the line of the pack and, from the nested source,
        // the exact field that is wrong.
        EXPECT_NE(std::string(e.what()).find("sprites.pack:2: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("bank.json: frames[0].modules[0].module"), std::string::npos) << e.what();
    }
}

// Frames and animations placed at given indices: the skipped ones are empty,
// names and numbers reach the placed ones, and the bank is written whole.
TEST(SpriteSourceTest, IndicesLeaveEmptyEntriesBetween) {
    devicefmt::TempDir dir;
    writeText(dir.path() / "art" / "pic.svg", kPicture);
    // An entry without an index takes the place after the one before it. The frames therefore land
    // at 0, 5 and 6, and the animations at 3 and 4. The first animation reaches one frame by its
    // name and the other by its number.
    writeText(dir.path() / "art" / "bank.json",
              withModules("{\"name\": \"box\", \"element\": \"box\"}",
                          ", \"frames\": [{\"modules\": [{\"module\": \"box\"}]},"
                          " {\"index\": 5, \"name\": \"five\", \"modules\": [{\"module\": \"box\"}]},"
                          " {\"modules\": [{\"module\": \"box\"}, {\"module\": \"box\"}]}],"
                          " \"animations\": [{\"index\": 3, \"frames\": [{\"frame\": \"five\", \"time\": 2}, {\"frame\": 6, \"time\": 1}]},"
                          " {\"frames\": [{\"frame\": 0, \"time\": 1}]}]"));
    const SpriteSource s = readSpriteSource("art/bank.json", dir.path());
    // Entry sizes show where everything landed: a placed frame has one or two modules and a
    // skipped one has none, so a single comparison checks both count and position.
    std::vector<size_t> frameSizes, animationSizes;
    for (const SpriteFrame& f : s.bank.frames) frameSizes.push_back(f.modules.size());
    for (const SpriteAnimation& a : s.bank.animations) animationSizes.push_back(a.frames.size());
    EXPECT_EQ(frameSizes, (std::vector<size_t>{1, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(animationSizes, (std::vector<size_t>{0, 0, 0, 2, 1}));
    // The name "five" has to resolve to the frame's index in the bank, 5, and not to its position
    // in the JSON list, which is 1.
    EXPECT_EQ(s.bank.animations[3].frames[0].frame, 5);
    EXPECT_EQ(s.bank.animations[3].frames[1].frame, 6);
    // The empty entries also have to pass the writer, not just the source reader.
    EXPECT_NO_THROW(writeSpriteBank(s.bank, s.encoding));
}

// A bank of parts: each part's modules, frames and animations join the
// bank's, and each takes its own share of the palette, so adding a part
// leaves the colours of the rest as they were.
TEST(SpriteSourceTest, PartsJoinTheBankWithTheirOwnColours) {
    devicefmt::TempDir dir;
    // A gradient needs more colours than a share of four gives it.
    const std::string gradient =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"16\">\n"
        "  <defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#203040\"/>"
        "<stop offset=\"1\" stop-color=\"#e0c080\"/></linearGradient></defs>\n"
        "  <rect id=\"band\" width=\"64\" height=\"16\" fill=\"url(#g)\"/>\n</svg>\n";
    writeText(dir.path() / "art" / "pic.svg", kPicture);
    writeText(dir.path() / "art" / "band.svg", gradient);
    // The bank takes frame 0 and animation 0 for itself. The part below places its own at frame 2
    // and animation 1, so the two do not collide and frame 1 is left empty between them.
    const std::string mainFrames = ", \"frames\": [{\"modules\": [{\"module\": \"box\"}]}], \"animations\": [{\"frames\": [{\"frame\": 0, \"time\": 1}]}]";
    const std::string part =
        "{\"picture\": \"art/band.svg\", \"colours\": 4, \"modules\": [{\"name\": \"band\", \"element\": \"band\"}],"
        " \"frames\": [{\"index\": 2, \"name\": \"b\", \"modules\": [{\"module\": \"band\"}]}],"
        " \"animations\": [{\"index\": 1, \"frames\": [{\"frame\": \"b\", \"time\": 3}]}]}";
    writeText(dir.path() / "art" / "part.json", part);

    // The bank is first read without the part as a baseline. Its share of 8 colours is the same in
    // both readings, so the part is the one difference between them.
    writeText(dir.path() / "art" / "bank.json", withModules("{\"name\": \"box\", \"element\": \"box\"}", ", \"colours\": 8" + mainFrames));
    const SpriteSource alone = readSpriteSource("art/bank.json", dir.path());
    writeText(dir.path() / "art" / "bank.json",
              withModules("{\"name\": \"box\", \"element\": \"box\"}", ", \"colours\": 8, \"parts\": [\"art/part.json\"]" + mainFrames));
    const SpriteSource joined = readSpriteSource("art/bank.json", dir.path());

    // The size checks are ASSERTs because the lines after them index into these lists.
    ASSERT_EQ(joined.bank.modules.size(), 2u);
    ASSERT_EQ(joined.bank.frames.size(), 3u);
    EXPECT_EQ(joined.bank.frames[0].modules.at(0).module, 0);
    // In its own source the part's module is number 0. The bank's one module comes first, so the
    // reference has to move up to 1.
    EXPECT_EQ(joined.bank.frames[2].modules.at(0).module, 1);
    ASSERT_EQ(joined.bank.animations.size(), 2u);
    // The part's animation names its frame "b", which has to become the frame's index in the
    // joined bank.
    EXPECT_EQ(joined.bank.animations[1].frames.at(0).frame, 2);
    // The bank's own colours and pixels are those it has alone; the part's
    // indices follow them, at most its share.
    const auto& own = alone.bank.palettes[0];
    // This has to stop the test if it fails: std::equal reads own.size() entries from the joined
    // palette, and the subtraction further down is unsigned.
    ASSERT_GE(joined.bank.palettes[0].size(), own.size());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), joined.bank.palettes[0].begin()));
    EXPECT_EQ(joined.bank.modules[0].pixels, alone.bank.modules[0].pixels);
    const size_t partColours = joined.bank.palettes[0].size() - own.size();
    // The gradient has to use at least two colours, or the part would have added next to nothing,
    // and it may not exceed the four its source asks for.
    EXPECT_GE(partColours, 2u);
    EXPECT_LE(partColours, 4u);
    // The band fills its whole picture, so none of its pixels should show the key at index 0. Each
    // index has to lie in the part's own range, after the bank's colours and before the end of the
    // palette.
    for (uint8_t index : joined.bank.modules[1].pixels) {
        EXPECT_GE(index, own.size());
        EXPECT_LT(index, joined.bank.palettes[0].size());
    }
    EXPECT_NO_THROW(writeSpriteBank(joined.bank, joined.encoding));

    struct Case {
        const char* name;
        std::string bank;
        std::string part;
        const char* expected;
    };
    const std::string box = "{\"name\": \"box\", \"element\": \"box\"}";
    // Shares may add up to 255, as a pixel is one byte and entry 0 is the transparent key: 252 + 4
    // = 256 is one too many. The part brings frame 2 and animation 1, so the bank collides by
    // placing a frame at index 2 or by listing two animations, which take 0 and 1. The palettes
    // case sets the part's single default palette against two in the bank.
    const Case cases[] = {
        {"a bank of parts without its own share", withModules(box, ", \"parts\": [\"art/part.json\"]"), part,
         "bank.json: a bank of parts needs \"colours\""},
        {"a part without a share", withModules(box, ", \"colours\": 8, \"parts\": [\"art/part.json\"]"),
         "{\"picture\": \"art/band.svg\", \"modules\": []}", "part.json: a part of a bank needs \"colours\""},
        {"shares over 255", withModules(box, ", \"colours\": 252, \"parts\": [\"art/part.json\"]"), part,
         "bank.json: colours: the bank's sources take 256 colours, more than 255"},
        {"a frame both define", withModules(box, ", \"colours\": 8, \"parts\": [\"art/part.json\"], \"frames\": [{\"index\": 2, \"modules\": []}]"),
         part, "bank.json: parts[0]: frame 2 is defined by an earlier source of the bank"},
        {"an animation both define", withModules(box, ", \"colours\": 8, \"parts\": [\"art/part.json\"], \"frames\": [{\"modules\": []}],"
                                                      " \"animations\": [{\"frames\": []}, {\"frames\": []}]"),
         part, "bank.json: parts[0]: animation 1 is defined by an earlier source of the bank"},
        {"palettes of two counts", withModules(box, ", \"colours\": 8, \"parts\": [\"art/part.json\"], \"palettes\": [{}, {}]"), part,
         "bank.json: parts[0]: 1 palettes, the bank 2"},
        {"a part of a part", withModules(box, ", \"colours\": 8, \"parts\": [\"art/part.json\"]"),
         "{\"picture\": \"art/band.svg\", \"colours\": 4, \"modules\": [], \"parts\": []}", "part.json: unknown key \"parts\""},
    };
    // The part is rewritten for each case because some cases replace it. errorOf rewrites the bank
    // and its picture, while band.svg stays as written above.
    for (const Case& c : cases) {
        writeText(dir.path() / "art" / "part.json", c.part);
        const std::string error = errorOf(dir.path(), c.bank);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(SpriteSourceTest, WriterRefusesBanksBeyondTheLimits) {
    // The smallest bank that uses what the cases spoil: one palette of two colours and one module
    // of 2 by 1 pixels. It has to pass first, so that a later refusal can be put down to the one
    // change made.
    SpriteBank ok;
    ok.palettes = {{sf::kTransparentARGB, 0xFF102030}};
    ok.modules.push_back({2, 1, 0, 0, {0, 1}});
    EXPECT_NO_THROW(checkSpriteBank(ok));
    // change is a plain function pointer, so the lambdas in the table may not capture anything.
    struct Case {
        const char* name;
        void (*change)(SpriteBank&);
        const char* expected;
    };
    // Each change goes just beyond one limit. Index 2 is the first beyond two colours, 1024 frames
    // is one over 1023, and the bank has no frames at all when an animation asks for frame 3.
    // 0xFFFF03FF shows that the writer, like the source reader, refuses colours close to the key
    // and not just the key itself.
    const Case cases[] = {
        {"257 modules", [](SpriteBank& b) { b.modules.resize(257, b.modules[0]); }, "257 modules, more than 256"},
        {"40001 pixels", [](SpriteBank& b) { b.modules[0] = {40001, 1, 0, 0, std::vector<uint8_t>(40001)}; }, "module 0: 40001 x 1 = 40001 pixels"},
        {"1024 frames", [](SpriteBank& b) { b.frames.resize(1024); }, "1024 frames, the limit is 1023"},
        {"key colour", [](SpriteBank& b) { b.palettes[0][1] = 0xFFFF03FF; }, "palette 0: opaque colour 0xFFFF03FF (index 1) is the transparent key"},
        {"index beyond the palette", [](SpriteBank& b) { b.modules[0].pixels[1] = 2; }, "module 0: index 2 beyond the palette's 2 colours"},
        {"palettes of two lengths", [](SpriteBank& b) { b.palettes.push_back({sf::kTransparentARGB}); }, "palette 1: not as long as palette 0"},
        {"17 palettes", [](SpriteBank& b) { b.palettes.resize(17, b.palettes[0]); }, "17 palettes, more than 16"},
        {"missing frame", [](SpriteBank& b) { b.animations.push_back({{{3, 1, 0, 0, 0}}}); }, "animation 0: frame 3 does not exist"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one change from reaching the next.
        SpriteBank bank = ok;
        c.change(bank);
        try {
            checkSpriteBank(bank);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Narrow fields refuse what does not fit them.
    SpriteBank wide = ok;
    // An offset of 200 does not fit a signed byte, which ends at 127. The same bank is refused
    // with narrow offsets and accepted once kFlagOffsets16 is set, so the limit belongs to the
    // encoding and not to the bank.
    wide.frames.push_back({{{0, 200, 0, 0}}});
    EXPECT_THROW(writeSpriteBank(wide, {sf::kFlagImageData, sf::kPixels8Bit}), DataBuildError);
    EXPECT_NO_THROW(writeSpriteBank(wide, {sf::kFlagImageData | sf::kFlagOffsets16, sf::kPixels8Bit}));
}

// The colour of a pixel of the picture, as the bank stores it in a palette.
uint32_t colourAt(const SpriteSource& s, size_t palette, int module, int pictureX, int pictureY) {
    const SpriteModule& m = s.bank.modules.at(size_t(module));
    // Callers give coordinates of the whole picture, and the module's source position turns them
    // into its own. For a module 20 wide taken from (10, 10), the point (12, 11) becomes (2, 1),
    // which is pixel 1 * 20 + 2 = 22.
    const int x = pictureX - m.sourceX, y = pictureY - m.sourceY;
    // at() throws when the pixel or palette index is out of range. An x beyond the module's width
    // is not caught that way, as it falls into the next row, so callers have to pick points inside
    // the module.
    return s.bank.palettes.at(palette).at(m.pixels.at(size_t(y) * size_t(m.width) + size_t(x)));
}

TEST(SpriteSourceTest, PalettesKeepTheKeyOpaqueColoursAndTheColourMaps) {
    const SpriteSource s = readSpriteSource("art/figure_bytes.json", kFixtures);
    ASSERT_EQ(s.bank.palettes.size(), 3u);
    // The palettes have to be equally long because a pixel stores one index for all of them: a
    // recoloured version differs in the colour found there, not in the pixels.
    for (const auto& palette : s.bank.palettes) {
        ASSERT_EQ(palette.size(), s.bank.palettes[0].size());
        EXPECT_EQ(palette[0], sf::kTransparentARGB);
        // Starts at 1 because entry 0 is the key and has its own check above. The others have to
        // be fully opaque and must not turn into the key.
        for (size_t i = 1; i < palette.size(); ++i) {
            EXPECT_EQ(palette[i] >> 24, 0xFFu) << i;
            EXPECT_FALSE(becomesTransparentKey(palette[i])) << i;
        }
    }
    // The coat in its three colours; the face stays in every palette.
    EXPECT_EQ(colourAt(s, 0, 0, 12, 24), 0xFFB03A2Eu);
    EXPECT_EQ(colourAt(s, 1, 0, 12, 24), 0xFF2E4FB0u);
    EXPECT_EQ(colourAt(s, 2, 0, 12, 24), 0xFF2E9A4Au);
    EXPECT_EQ(colourAt(s, 2, 0, 14, 3), 0xFF7A2F8Au);  // the hat
    for (size_t p = 0; p < 3; ++p) EXPECT_EQ(colourAt(s, p, 0, 13, 9), 0xFFE0B890u) << p;
    // Where the picture is empty the module shows the key.
    EXPECT_EQ(s.bank.modules[0].pixels[0], 0);
    // The two fixture sources select different pixel formats; the drawing test further down
    // compares the pictures made from them.
    EXPECT_EQ(s.encoding.pixelFormat, sf::kPixels8Bit);
    EXPECT_EQ(readSpriteSource("art/figure_runs.json", kFixtures).encoding.pixelFormat, sf::kPixelsPackedRuns);

    // Half-transparent art is opaque unless a frame asks for translucency.
    devicefmt::TempDir dir;
    // The same module is read twice, and the frame's translucent setting is the one thing that
    // changes.
    for (const bool translucent : {false, true}) {
        writeText(dir.path() / "art" / "pic.svg", kPicture);
        writeText(dir.path() / "art" / "bank.json",
                  withModules("{\"name\": \"glass\", \"element\": \"glass\"}",
                              std::string(", \"frames\": [{\"translucent\": ") + (translucent ? "true" : "false") +
                                  ", \"modules\": [{\"module\": \"glass\"}]}]"));
        const SpriteSource glass = readSpriteSource("art/bank.json", dir.path());
        // In a module 8 pixels wide, pixel 20 is column 4 of row 2, well inside the rectangle and
        // away from edges that could be blended.
        const uint32_t c = glass.bank.palettes[0].at(glass.bank.modules[0].pixels.at(20));
        // An opacity of 0.5 is 127.5 of 255 and rounds to 0x80. Without the frame's request the
        // stored colour has full alpha.
        EXPECT_EQ(c >> 24, translucent ? 0x80u : 0xFFu) << std::hex << c;
        // Straight colour from premultiplied drawing: within one step.
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int(c >> shift & 0xFF), int(0x445566u >> shift & 0xFF), 1) << std::hex << c;
    }
}

// ---- the independent reader -----------------------------------------------------

struct ReaderRun {
    // The exit status of the script, or -1 when the command did not end by a normal exit, such as
    // after a signal.
    int code;
    // Normal output and error output together, so a failed run can be shown in the test's message.
    std::string out;
};

// Runs the Python reader as a separate process and gives each test a directory of its own, as
// gtest builds a new fixture object for each test.
class SpriteReader : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the bodies can call
        // python() without checking again.
        if (std::string(TV_IMAGING_PYTHON).empty()) GTEST_SKIP() << "no python3 with PIL (scripts/install-deps.sh installs python3-pil)";
    }
    // Passes the arguments to the shell unchanged, so callers have to put their own quotes around
    // paths. Another call overwrites out.txt, but the text has been copied into the result by
    // then.
    ReaderRun python(const std::string& arguments) {
        const fs::path out = dir.path() / "out.txt";
        // The order of the redirections matters: standard output goes to the file first, and 2>&1
        // then sends errors to the same place.
        const std::string command = std::string("'") + TV_IMAGING_PYTHON + "' '" + kReader.string() + "' " + arguments + " >'" +
                                    out.string() + "' 2>&1";
        // std::system returns a wait status here and not the exit code itself, hence the macros on
        // the next line.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out)};
    }
    // Wraps one bank as the single entry of a pack, since the reader works on pack files. The bank
    // is therefore entry 0 when the reader is called.
    fs::path writeOnePack(const std::vector<uint8_t>& bank, const std::string& name) {
        PackEntry e;
        e.empty = false;
        e.payload = bank;
        const fs::path path = dir.path() / name;
        const auto files = writePack({{e}});
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the reader process opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(files[0].data()), std::streamsize(files[0].size()));
        return path;
    }
    devicefmt::TempDir dir;
};

TEST_F(SpriteReader, EveryEncodingOfABankReadsAsTheSameTables) {
    // Two colours (one-bit runs: 128 pixels a byte) and 256 colours (runs of one).
    for (const size_t colours : {size_t(2), size_t(256)}) {
        SpriteBank bank;
        bank.palettes.resize(2);
        // Entry 0 is the key in both palettes. The others are spread by a multiple: for i = 255
        // the first product is 0x010100FD, whose carry lands in the alpha byte, which is already
        // 0xFF, so the colour stays opaque.
        for (size_t i = 0; i < colours; ++i) {
            bank.palettes[0].push_back(i == 0 ? sf::kTransparentARGB : 0xFF000000u | uint32_t(i * 0x010203));
            bank.palettes[1].push_back(i == 0 ? sf::kTransparentARGB : 0xFF000000u | uint32_t(i * 0x030201));
        }
        // 400 pixels of index 1, with the first set to 0 and the last to the highest index. With
        // two colours the highest index is 1, which leaves 399 equal pixels in a row across the
        // row boundary.
        SpriteModule wide{200, 2, 3, 4, std::vector<uint8_t>(400, 1)};
        wide.pixels[0] = 0;
        wide.pixels[399] = uint8_t(colours - 1);
        SpriteModule small{3, 5, 0, 0, {}};
        // With two colours the indices alternate 0, 1, 0, and with 256 colours they are 15
        // different values from 0 to 98. Either way no two neighbours are equal, which is the
        // worst case for runs.
        for (int i = 0; i < 15; ++i) small.pixels.push_back(uint8_t((i * 7) % colours));
        bank.modules = {wide, small};
        // The expected rectangle of frame 0 depends on the rotation. The wide module covers x -100
        // to 100 and y -1 to 1; the 3 by 5 module turned by 90 degrees is 5 by 3, so from (3, 4)
        // it ends at (8, 7). Together that is 200 by 8 from (-100, -1), while the unturned module
        // would make it 10 high. Frame 1 is empty, and frame 2 uses both ends of a signed byte.
        bank.frames = {{{{0, -100, -1, 0}, {1, 3, 4, sf::kFlipX | sf::kRotate90}}}, {}, {{{1, -128, 127, sf::kFlipY}}}};
        // The second animation frame goes to the ends of its fields, with time 255 and offsets
        // -128 and 127. The empty animation checks that an entry without frames survives.
        bank.animations = {{{{0, 2, 5, -6, 0}, {2, 255, -128, 127, sf::kFlipX | sf::kFlipY}}}, {}};

        const uint32_t base = sf::kFlagImageData | sf::kFlagHasImages;
        // The flags change field widths and which tables are written, but not what the bank means,
        // so the dumps have to match. Some encodings leave out the frame rectangles, and their
        // dump still has to show the same ones.
        const std::vector<SpriteEncoding> encodings = {
            robustEncoding(bank),
            {robustEncoding(bank).flags, sf::kPixelsPackedRuns},
            {robustEncoding(bank).flags, sf::kPixels8Bit},
            {base | sf::kFlagModuleSize16, sf::kPixelsPackedRuns},
            {base | sf::kFlagModuleSize16 | sf::kFlagNoFrameRects | sf::kFlagDataSize32, sf::kPixels8Bit},
            {base | sf::kFlagModuleSize16 | sf::kFlagExtraRects | sf::kFlagModuleSourceXY | sf::kFlagOffsets16, sf::kPixels8Bit},
            {base | sf::kFlagModuleSize16 | sf::kFlagExtraRects | sf::kFlagNoFrameRects | sf::kFlagAFrameOffsets16, sf::kPixelsPackedRuns},
        };
        std::string first;
        for (size_t e = 0; e < encodings.size(); ++e) {
            const std::vector<uint8_t> bytes = writeSpriteBank(bank, encodings[e]);
            const ReaderRun dump = python("dump '" + writeOnePack(bytes, "bank.pack").string() + "' 0");
            ASSERT_EQ(dump.code, 0) << dump.out;
            if (e == 0) {
                // The dump of the first encoding becomes the reference. Equal dumps alone would
                // not show that the content is right, so known values are looked for in it as
                // well.
                first = dump.out;
                // The reader sees what was written.
                EXPECT_NE(first.find("\"rect\": [-100, -1, 200, 8]"), std::string::npos) << first.substr(0, 400);
                // A frame without modules is expected as a one by one rectangle at (-1, -1).
                EXPECT_NE(first.find("\"rect\": [-1, -1, 1, 1]"), std::string::npos) << first.substr(0, 400);
            } else {
                EXPECT_EQ(dump.out, first) << "encoding " << e << " with " << colours << " colours";
            }
        }
        // One-bit runs: the 399 pixels of index 1 in a row take 4 bytes.
        if (colours == 2) {
            // Both sizes use the same flags, so just the pixel data differs. The wide module
            // shrinks from 400 bytes to 5: one for the first pixel and four for runs of 128, 128,
            // 128 and 15. The small module has no repeats and takes 15 bytes either way, so it
            // cancels out.
            const size_t raw = writeSpriteBank(bank, {base | sf::kFlagModuleSize16, sf::kPixels8Bit}).size();
            const size_t runs = writeSpriteBank(bank, {base | sf::kFlagModuleSize16, sf::kPixelsPackedRuns}).size();
            EXPECT_EQ(raw - runs, 400u - 5u);
        }
    }
}

TEST_F(SpriteReader, DrawsTheFixtureBanksAlike) {
    // The same art in both pixel formats draws the same pictures.
    const auto parts = readPackSource("art/sprites.pack", {kFixtures});
    const fs::path pack = dir.path() / "fixtures.pack";
    const auto files = writePack(parts);
    std::ofstream(pack, std::ios::binary).write(reinterpret_cast<const char*>(files[0].data()), std::streamsize(files[0].size()));
    // %e stands for the pack path and entry number. For entry 1, "frame %e 0" becomes frame, the
    // quoted path, 1 and 0, to which the output file is added.
    for (const std::string what : {"frame %e 0", "frame %e 1", "aframe %e 0 1", "aframe %e 0 2"}) {
        std::vector<fs::path> pngs;
        for (int entry = 0; entry < 2; ++entry) {
            std::string args = what;
            args.replace(args.find("%e"), 2, "'" + pack.string() + "' " + std::to_string(entry));
            pngs.push_back(dir.path() / ("out" + std::to_string(entry) + ".png"));
            const ReaderRun run = python(args + " '" + pngs.back().string() + "'");
            // Stops the test here because the comparison needs both pictures.
            ASSERT_EQ(run.code, 0) << what << ": " << run.out;
        }
        // The script reports the result of a comparison through its exit code, with 0 for pictures
        // that match.
        const ReaderRun same = python("compare '" + pngs[0].string() + "' '" + pngs[1].string() + "'");
        EXPECT_EQ(same.code, 0) << what << ": " << same.out;
    }
}

// The engine's drawing (tarnvale-data frame and aframe) against the reader's,
// pixel for pixel: the logo of the demo data and the fixture banks, whose
// frames and animation frames flip and turn their modules.
TEST_F(SpriteReader, EngineDrawsTheBanksAsTheReaderDoes) {
    // Builds a small data directory for the fixture art. The strings and the jad source come from
    // the project's own data, as the archive below lists resources generated beside the sprite
    // pack.
    const fs::path data = dir.path() / "data";
    // fs::copy does not create missing parent directories for a single file, so strings has to
    // exist first.
    fs::create_directories(data / "strings");
    fs::copy(kProjectData / "strings" / "pool.json", data / "strings" / "pool.json");
    fs::copy(kProjectData / "app.jad.json", data / "app.jad.json");
    // Without options, copying a directory creates the target and takes the files directly in it,
    // but not the contents of subdirectories.
    fs::copy(kFixtures / "art", data / "art");
    // The sprite pack gets the resource name "0", and the engine command further down passes 0
    // ahead of the entry number.
    writeText(data / "archive.json",
              "{\"resources\": [{\"name\": \"constants.bin\", \"source\": \"generated:pool\"},"
              " {\"name\": \"app.jad\", \"source\": \"generated:jad\"},"
              " {\"name\": \"0\", \"source\": \"pack:art/sprites.pack\"}]}");
    struct Root {
        fs::path root;
        fs::path pack;  // the sprite pack as the reader reads it
        // Pack entries to draw; each is combined with each of the drawings below.
        std::vector<int> entries;
        // A command name followed by its indices, in the form both programs accept once the entry
        // number is put between them.
        std::vector<std::string> drawings;
    };
    std::vector<Root> roots = {
        {dir.path() / "demo", dir.path() / "demo.pack", {0}, {"frame 0", "frame 1", "aframe 0 0", "aframe 0 1"}},
        {dir.path() / "fixtures", dir.path() / "fixtures.pack", {0, 1},
         {"frame 0", "frame 1", "frame 2", "aframe 0 0", "aframe 0 1", "aframe 0 2"}},
    };
    // Matched to roots by position, so the two lists have to keep the same order: the project data
    // first, then the fixture data.
    const fs::path sources[] = {kProjectData, data};
    for (size_t r = 0; r < roots.size(); ++r) {
        // Both sides start from the same pack source: the engine gets it through a complete device
        // root, the reader as a bare pack file. A difference in the pictures then points to
        // encoding or drawing and not to the art.
        DeviceRootBuilder(sources[r], roots[r].root).build();
        const auto parts = readPackSource(r == 0 ? "packs/sprites.pack" : "art/sprites.pack", {sources[r]});
        const auto files = writePack(parts);
        std::ofstream(roots[r].pack, std::ios::binary)
            .write(reinterpret_cast<const char*>(files[0].data()), std::streamsize(files[0].size()));
    }
    for (const Root& root : roots) {
        for (const int entry : root.entries) {
            for (const std::string& drawing : root.drawings) {
                // Splits at the first space, so "aframe 0 1" gives the kind "aframe" and the
                // indices "0 1".
                const std::string kind = drawing.substr(0, drawing.find(' '));
                const std::string indices = drawing.substr(drawing.find(' ') + 1);
                // The two file names are reused for each drawing. The ASSERTs after both programs
                // matter for that reason: if one failed to draw, the picture left from the
                // previous round could be compared instead.
                const fs::path engine = dir.path() / "engine.png", reader = dir.path() / "reader.png";
                const std::string what = root.root.filename().string() + " entry " + std::to_string(entry) + " " + drawing;
                const std::string command = std::string("'") + TARNVALE_DATA + "' --root '" + root.root.string() + "' " + kind +
                                            " 0 " + std::to_string(entry) + " " + indices + " '" + engine.string() + "' 2>&1";
                ASSERT_EQ(std::system(command.c_str()), 0) << what;
                // The arguments follow the engine's order, but the pack file takes the place of
                // the root and the resource number.
                const ReaderRun drawn = python(kind + " '" + root.pack.string() + "' " + std::to_string(entry) + " " + indices +
                                               " '" + reader.string() + "'");
                ASSERT_EQ(drawn.code, 0) << what << ": " << drawn.out;
                const ReaderRun same = python("compare '" + engine.string() + "' '" + reader.string() + "'");
                EXPECT_EQ(same.code, 0) << what << ": " << same.out;
            }
        }
    }
}

}  // namespace
