// The promotion data resource read by the module: resources the data
// builder's writer made, and damaged copies of them, each of which leaves
// the game without a promotion (logged) and never reads past its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/online/PromotionFixture.h"
#include "tests/platform/PixelsFixture.h"

namespace {

namespace pf = promoformat;
using promo_fixture::picture;
using promo_fixture::sample;

// Checks the promotion module against resources built in memory: intact ones must come back as the
// texts, glyph fields and images that went in, absent parts must stay null, and damaged bytes must
// end with the promotion unavailable. Typically a test changes a sample, before or after
// writePromotion turns it into bytes, installs the result and calls initialize, which reads the
// header; enterAndLoad then runs the loading stages for one language. That order counts, because
// loading needs an available promotion. Results are read from the module's static fields. The
// small byte helpers find and overwrite fields inside the written resource.
class PromotionDataTest : public PromotionFixture {};

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) { return pf::u32At(b.data() + at); }
// Stores the low 16 bits of v, low byte first: 60000 (0xEA60) becomes 60 EA. Both bytes must
// already exist, since nothing here grows the vector.
void putU16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Low byte first, as in the offset table: k = 0 stores bits 0 to 7 and k = 3 stores bits 24 to 31.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}
// Where chunk k starts in the resource.
size_t chunkAt(const std::vector<uint8_t>& b, int k) {
    // The resource opens with a u16 count of offsets, then the u32 offsets themselves, each
    // counted from the data start. Offset k is at byte 2 + 4k, so chunk 3's is at byte 14. Neither
    // k nor the table is checked, so this must run while the bytes are still whole.
    const size_t count = pf::u16At(b.data());
    return pf::dataStart(count) + u32At(b, 2 + 4 * size_t(k));
}

// Loads language 1 rather than 0, so a reader that took the first language's block or image would
// be caught.
TEST_F(PromotionDataTest, ReadsWhatTheWriterMadeForTheSelectedLanguage) {
    install(sample());
    initialize();
    ASSERT_TRUE(Pomarq::s_isAvailable);
    EXPECT_EQ(text(P::s_label), "sample");
    EXPECT_EQ(P::s_entryCount, 2);
    EXPECT_FALSE(P::s_altStyle);
    EXPECT_EQ(P::s_chunkCount, 0) << "the header's reading closes the resource again";

    enterAndLoad(1);
    ASSERT_EQ(P::s_state, State::BROWSING);
    // Language 1's texts; every text slot of the block.
    EXPECT_EQ(text(P::getText(0)), "de 0");
    EXPECT_EQ(text(P::getText(39)), "de 39");
    // An index below or beyond the slots gives an empty string, so the caller gets no null.
    EXPECT_EQ(text(P::getText(-1)), "");
    EXPECT_EQ(text(P::getText(100000)), "");
    // The font: the blank's height 13 gives no character spacing.
    EXPECT_EQ(P::s_lineHeight, promo_fixture::kCellHeight);
    EXPECT_EQ(P::s_charSpacing, 0);
    // The font image is a grid with 16 characters to a row: 'A' is 65, so its column is 65 % 16 =
    // 1 and its row 65 / 16 = 4. Fields 0, 1 and 2 of a glyph are its x, y and width.
    EXPECT_EQ(P::glyphField('A', 0), ('A' % 16) * promo_fixture::kCellWidth);
    EXPECT_EQ(P::glyphField('A', 1), ('A' / 16) * promo_fixture::kCellHeight);
    EXPECT_EQ(P::glyphField('A', 2), promo_fixture::kCellWidth);
    EXPECT_EQ(P::advanceOf(200), 0) << "a character beyond the font takes no width";
    // The images of every stage.
    for (int k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(P::sharedImage(k), nullptr);
        EXPECT_EQ(P::sharedImage(k)->getWidth(), promo_fixture::kSharedSize[k][0]);
    }
    EXPECT_EQ(P::itemImage(0)->getWidth(), 100);
    EXPECT_EQ(P::itemImage(1)->getWidth(), 101);
    EXPECT_EQ(P::itemImage(P::s_keyedItem)->getWidth(), 160);
    EXPECT_EQ(P::s_languageImage->getWidth(), 31) << "language 0's image decoded and dropped";
    // Both list items show the very same object, so pointers are compared here and not widths.
    EXPECT_EQ(P::itemImage(P::s_listItem), P::sharedImage(10));
    EXPECT_EQ(P::itemImage(P::s_listItem + 1), P::sharedImage(10));
    auto* icons0 = static_cast<ObjectArray*>(P::s_listIcons->data()[0]);
    EXPECT_EQ(icons0->m_length, 3);
    EXPECT_EQ(icons0->data()[2], P::sharedImage(11)) << "the last name's icon is shared image 11";
    EXPECT_EQ(P::itemImage(P::s_baseLinkItem)->getWidth(), 200);
    EXPECT_EQ(P::s_baseLinkImage, nullptr) << "the second image is only for the codes of entries 92 and 93";
    EXPECT_EQ(P::s_chunkCount, 0) << "the close stage ran";
}

// Language 0 keeps the second base-link image that the load with language 1 leaves null. The
// widths 30 and 31 of the language images tell which language's image was kept.
TEST_F(PromotionDataTest, TheSecondBaseLinkImageComesWithTheEnglishCodes) {
    install(sample());
    initialize();
    enterAndLoad(0);
    ASSERT_NE(P::s_baseLinkImage, nullptr);
    EXPECT_EQ(P::s_baseLinkImage->getWidth(), 50);
    EXPECT_EQ(P::s_languageImage->getWidth(), 30);
}

// A resource with one chunk, or a base-link chunk without its second image,
// is not damaged: absent chunks and optional images just stay absent.
TEST_F(PromotionDataTest, AbsentChunksLoadNothing) {
    databuild::PromotionData d = sample();
    // This one chunk feeds both the keyed item's image and the language image, so both are
    // expected to be null after loading.
    d.keyedImages.clear();
    d.listIcons[1].clear();
    // Only the first base-link image is left, so language 0, which would otherwise take the
    // second, ends with null.
    d.baseImages.resize(1);
    d.alternateImage = picture(10, 10);  // the last chunk, read by nothing without the alternate style
    install(d);
    initialize();
    enterAndLoad(0);
    ASSERT_TRUE(Pomarq::s_isAvailable);
    EXPECT_EQ(P::itemImage(P::s_keyedItem), nullptr);
    EXPECT_EQ(P::s_languageImage, nullptr);
    EXPECT_EQ(P::s_baseLinkImage, nullptr);

    // Loading closed the resource and set the chunk count back to 0, so it is opened again before
    // chunks are read directly.
    P::openDataFile();
    const int32_t count = P::s_chunkCount;
    // Eleven offsets bound ten chunks, 0 to 9: a chunk runs from its own offset to the next one,
    // and the last offset only marks the end.
    EXPECT_EQ(count, 11);
    EXPECT_NE(P::readChunk(count - 2), nullptr) << "chunk count - 2 is the last one";
    EXPECT_EQ(P::readChunk(count - 1), nullptr);
    EXPECT_EQ(P::readChunk(-1), nullptr);
    EXPECT_EQ(P::readChunk(pf::kChunkKeyed), nullptr) << "an empty chunk";
    P::closeDataFile();
}

// The bytes are a count of 1 and a single offset of 0. The table is whole, so opening succeeds,
// but without a second offset chunk 0 has no end and cannot be read.
TEST_F(PromotionDataTest, AResourceOfOneOffsetHasNoChunks) {
    install(std::vector<uint8_t>{1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(P::openDataFile());
    EXPECT_EQ(P::s_chunkCount, 1);
    EXPECT_EQ(P::readChunk(0), nullptr);
    initialize();
    EXPECT_FALSE(Pomarq::s_isAvailable) << "no header";
}

// Damaged copies of the sample: every row leaves no promotion, and says why.
struct Damage {
    const char* name;
    // Changes the written bytes in place. Each row gets freshly written ones, so rows do not
    // affect one another.
    std::function<void(std::vector<uint8_t>&)> damage;
    bool availableAfterInitialising;  // the fault shows only while loading
    // A part of the expected message; the test searches the log for it and does not compare the
    // whole log.
    const char* logged;
};

class PromotionDamageTest : public PromotionDataTest, public ::testing::WithParamInterface<Damage> {};

// Damage to the offset table or the header is seen by initialize; damage in a later chunk shows
// only when a loading stage reads that chunk. For such rows the module is entered and loaded here,
// and the promotion must become unavailable on the way. Both paths run inside logOf, so the
// message is caught whichever step writes it.
TEST_P(PromotionDamageTest, ShowsNoPromotionAndSaysWhy) {
    std::vector<uint8_t> bytes = databuild::writePromotion(sample());
    GetParam().damage(bytes);
    install(bytes);
    const std::string log = logOf([this] {
        initialize();
        // Checks when the fault shows, not only that it does: a row noticed too early or too late
        // fails here.
        EXPECT_EQ(Pomarq::s_isAvailable, GetParam().availableAfterInitialising);
        if (Pomarq::s_isAvailable) {
            P::enter(newStringFromCString("Loading..."), 0);
            loadAll();
            EXPECT_FALSE(Pomarq::s_isAvailable);
        }
    });
    EXPECT_TRUE(P::handleAction(Action::NONE)) << "the screen leaves at once";
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
}

// The rows go from the front of the resource inwards: count, offset table, header, texts, font,
// images. With eleven offsets the table ends at byte 2 + 44 = 46, so a cut to 20 bytes falls
// inside it. Dropping one byte at the end leaves the last offset one past the resource. The places
// written to follow the sample's layout, so a change to the sample's label or to the order of
// fields moves them.
const Damage kDamages[] = {
    {"NoResource", [](std::vector<uint8_t>& b) { b.clear(); }, false, "no promotion data resource"},
    {"EndsInsideTheCount", [](std::vector<uint8_t>& b) { b.resize(1); }, false, "ends before its chunk count"},
    {"EndsInsideTheTable", [](std::vector<uint8_t>& b) { b.resize(20); }, false, "ends inside its offset table"},
    {"OffsetsDescend", [](std::vector<uint8_t>& b) { putU32(b, 2 + 4 * 3, u32At(b, 2 + 4 * 2) - 1); }, false,
     "not ascending"},
    {"LastChunkBeyondTheEnd", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, false, "beyond the resource"},
    {"HeaderListPastItsChunk",
     [](std::vector<uint8_t>& b) {
         // The language list's count: after the u16 and the label "sample".
         putU16(b, chunkAt(b, pf::kChunkHeader) + 2 + 2 + 6, 5000);
     },
     false, "header of the promotion data is damaged"},
    {"TextBlockPastItsChunk",
     [](std::vector<uint8_t>& b) { putU16(b, chunkAt(b, pf::kChunkTexts), 60000); },
     true, "a text block ends beyond its chunk"},
    {"MoreTextsThanSlots",
     [](std::vector<uint8_t>& b) {
         // The 2 skips the length of the chunk's first block. The block holds a u16 n, n text
         // bytes, two u16 fields and then a u16 end for each text. The text count is the second
         // field, hence 2 + n + 2 below.
         const size_t block = chunkAt(b, pf::kChunkTexts) + 2;
         const size_t n = pf::u16At(b.data() + block);
         putU16(b, block + 2 + n + 2, uint32_t(n + 1));
     },
     true, "more texts than slots"},
    {"TextEndsOutOfOrder",
     [](std::vector<uint8_t>& b) {
         const size_t block = chunkAt(b, pf::kChunkTexts) + 2;
         const size_t n = pf::u16At(b.data() + block);
         // The ends start 2 + n + 4 into the block, and 2 more reaches the one of text 1. An end
         // of 1 lies below that of text 0, which is longer than one byte.
         putU16(b, block + 2 + n + 4 + 2, 1);  // text 1 ends before text 0
     },
     true, "ends before the one ahead of it"},
    {"TextEndPastTheBytes",
     [](std::vector<uint8_t>& b) {
         const size_t block = chunkAt(b, pf::kChunkTexts) + 2;
         const size_t n = pf::u16At(b.data() + block);
         // Text 5's end, 10 bytes into the ends, becomes one more than the number of text bytes.
         putU16(b, block + 2 + n + 4 + 10, uint32_t(n + 1));
     },
     true, "past the text bytes"},
    {"FontRecordsPastTheChunk",
     [](std::vector<uint8_t>& b) {
         const size_t font = chunkAt(b, pf::kChunkFont);
         // The font chunk begins with a block that carries its own length; the u16 right after
         // that block is the field raised to 60000.
         putU16(b, font + 2 + pf::u16At(b.data() + font), 60000);
     },
     true, "font chunk ends inside its fields"},
    {"SharedImagePastItsChunk",
     [](std::vector<uint8_t>& b) { putU16(b, chunkAt(b, pf::kChunkShared), 60000); },
     true, "a byte block reads past its chunk"},
    {"LanguageImageMissing",
     [](std::vector<uint8_t>& b) {
         // Chunk 5 without its language images: the stage reads past it.
         const size_t keyed = chunkAt(b, pf::kChunkKeyed);
         const size_t first = 2 + pf::u16At(b.data() + keyed);
         // Everything behind the first image goes: in a chunk of 100 bytes whose first image takes
         // 2 + 38, shorter is 60. It is worked out before the offsets change, since chunkAt reads
         // them.
         const uint32_t shorter = uint32_t(chunkAt(b, pf::kChunkKeyed + 1) - keyed - first);
         // The later offsets, the end mark included, move down by the same amount. Without this
         // the last offset would lie beyond the shortened resource, and the table check would
         // reject it before any stage ran.
         for (int k = pf::kChunkKeyed + 1; k <= pf::kChunkCount; ++k) putU32(b, 2 + 4 * size_t(k), u32At(b, 2 + 4 * size_t(k)) - shorter);
         // The offset table lies in front of the erased range, so its own position does not
         // change.
         b.erase(b.begin() + long(keyed + first), b.begin() + long(keyed + first + shorter));
     },
     true, "a byte block reads past its chunk"},
};

INSTANTIATE_TEST_SUITE_P(Rows, PromotionDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// The style word sets the alternate style only with 1; the data kind of
// string-pool entry 73 selects six-byte glyph records.
struct HeaderCase {
    const char* name;
    uint32_t style;
    const char* kind;
    bool alternate;
    int32_t glyphExtra;
};

class PromotionHeaderTest : public PromotionDataTest, public ::testing::WithParamInterface<HeaderCase> {};

// Patches the style into the written bytes, so a row can hold a value such as 2. The header ends
// with the style word, the kind's u16 length and its characters: for "G6" the style is 2 + 2 + 2 =
// 6 bytes before the texts chunk, for an empty kind 4.
TEST_P(PromotionHeaderTest, StyleAndGlyphLayout) {
    const HeaderCase& c = GetParam();
    databuild::PromotionData d = sample();
    // The glyph records are written in the size that the kind makes the reader expect; otherwise
    // the two would disagree about the font chunk.
    d.recordSize = c.glyphExtra == 2 ? 6 : 4;
    d.dataKind = c.kind;
    d.alternateImage = picture(10, 10);
    std::vector<uint8_t> bytes = databuild::writePromotion(d);
    // The style word sits just before the data kind, the header's last field.
    putU16(bytes, chunkAt(bytes, pf::kChunkTexts) - 2 - std::strlen(c.kind) - 2, c.style);
    install(bytes);
    initialize();
    EXPECT_EQ(P::s_altStyle, c.alternate);
    EXPECT_EQ(P::s_glyphExtra, c.glyphExtra);
    // Two entries and four further items; the alternate style adds a fifth.
    EXPECT_EQ(P::s_itemCount, c.alternate ? 2 + 5 : 2 + 4);
}

const HeaderCase kHeaders[] = {
    {"Style1", 1, "", true, 0},
    {"Style2", 2, "", false, 0},
    {"SixByteKind", 0, "G6", false, 2},
    {"OtherKind", 0, "G7", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, PromotionHeaderTest, ::testing::ValuesIn(kHeaders),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Line height 13 gives character spacing 0, any other -1; a record past the
// highest character is skipped; six-byte records carry wide coordinates.
struct FontCase {
    const char* name;
    int recordSize;
    int cellHeight;
    int32_t spacing;
};

class PromotionFontTest : public PromotionDataTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(PromotionFontTest, GlyphTableAndSpacing) {
    const FontCase& c = GetParam();
    databuild::PromotionData d = sample();
    promo_fixture::addFont(d, promo_fixture::kHighest, c.cellHeight);
    d.recordSize = c.recordSize;
    d.dataKind = c.recordSize == 6 ? "G6" : "";
    d.glyphs.push_back({300, 1, 1, 5, 5});  // beyond the highest character
    const std::vector<uint8_t> bytes = databuild::writePromotion(d);
    const size_t font = chunkAt(bytes, pf::kChunkFont);
    size_t at = 0, length = 0;
    pf::GlyphTable table;
    // Reads the font straight from the bytes first, apart from the module. The chunk's length is
    // the distance to the start of the next chunk.
    ASSERT_TRUE(pf::readFont(bytes.data() + font, chunkAt(bytes, pf::kChunkFont + 1) - font, c.recordSize, at, length,
                             table));
    // The table has one record for each code from 0 to kHighest, so a code is its own index. The
    // record for 300 finds no place there, and looking it up gives a width of 0.
    EXPECT_EQ(table.bytes.size(), size_t(c.recordSize) * (promo_fixture::kHighest + 1));
    EXPECT_EQ(pf::glyphOf(table.bytes.data(), table.bytes.size(), c.recordSize, 300).width, 0u);
    install(bytes);
    initialize();
    enterAndLoad(0);
    EXPECT_EQ(P::s_lineHeight, c.cellHeight);
    EXPECT_EQ(P::s_charSpacing, c.spacing);
    // 'q' is 113, so its row is 7; with a cell height of 14 its y is 98.
    EXPECT_EQ(P::glyphField('q', 1), ('q' / 16) * c.cellHeight);
}

const FontCase kFonts[] = {{"FourByte13", 4, 13, 0}, {"FourByte12", 4, 12, -1}, {"SixByte14", 6, 14, -1}};
INSTANTIATE_TEST_SUITE_P(Rows, PromotionFontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST_F(PromotionDataTest, AnEmptyTextStaysAbsentAndItsNeighboursKeepTheirSlots) {
    databuild::PromotionData d = sample();
    // The empty text still takes up its slot: the slot is null, getText turns that into an empty
    // string, and texts 4 and 6 are not shifted.
    d.texts[0][5] = "";
    install(d);
    initialize();
    enterAndLoad(0);
    EXPECT_EQ(P::s_texts->data()[5], nullptr);
    EXPECT_EQ(text(P::getText(5)), "");
    EXPECT_EQ(text(P::getText(4)), "en 4");
    EXPECT_EQ(text(P::getText(6)), "en 6");
}

// recolorPng writes the palette entry and the chunk's CRC; when the palette
// chunk is not whole inside the range, or lacks the entry, the picture is
// decoded with its own colours.
TEST_F(PromotionDataTest, RecolouringChecksItsBounds) {
    // A palette picture whose pixel at (1, 1) uses entry 1. plte will point at the chunk's type;
    // the four bytes before it are the length field, and after the type come two palette entries
    // of three bytes and a four-byte CRC.
    const std::vector<uint8_t> png = picture(4, 2, 0x102030);
    size_t plte = 0;
    while (std::memcmp(png.data() + plte, "PLTE", 4) != 0) ++plte;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&, int32_t&, int32_t&)> setUp;
        int32_t entry;
        // A 0 marks the cases in which nothing may be written.
        uint16_t expected;  // the decoded pixel
    };
    // 0x102030 packed into 5, 6 and 5 bits is 2 << 11, 8 << 5 and 6, together 0x1106; the new
    // colour 0xFF0000 becomes 0xF800.
    const uint16_t recoloured = 0xF800, stored = uint16_t(((0x10 >> 3) << 11) | ((0x20 >> 2) << 5) | (0x30 >> 3));
    // Entries count from 0, so 2 is the first one beyond a palette of two. The last row ends the
    // range after the type (4), the palette (6) and half of the CRC (2).
    const std::vector<Case> cases = {
        {"inside", [](std::vector<uint8_t>&, int32_t&, int32_t&) {}, 1, recoloured},
        {"entry beyond the palette", [](std::vector<uint8_t>&, int32_t&, int32_t&) {}, 2, stored},
        {"no palette chunk", [&](std::vector<uint8_t>& b, int32_t&, int32_t&) { b[plte] = 'X'; }, 1, 0},
        {"length field before the range",
         [&](std::vector<uint8_t>& b, int32_t& offset, int32_t& length) {
             // The range starts in the middle of the four-byte length field but still ends with
             // the array, so only its front is at fault.
             offset = int32_t(plte) - 2;
             length = int32_t(b.size()) - offset;
         },
         1, 0},
        {"CRC beyond the range",
         [&](std::vector<uint8_t>&, int32_t&, int32_t& length) { length = int32_t(plte) + 4 + 6 + 2; }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = png;
        int32_t offset = 0, length = int32_t(bytes.size());
        c.setUp(bytes, offset, length);
        ByteArray* data = newByteArray(int32_t(bytes.size()));
        std::memcpy(data->data(), bytes.data(), bytes.size());
        Image* image = P::recolorPng(data, offset, length, c.entry, 0xFF0000);
        // The array must equal the bytes it was filled with, after setUp's change; the returned
        // image is not looked at in these cases.
        if (c.expected == 0) {
            EXPECT_EQ(std::memcmp(data->data(), bytes.data(), bytes.size()), 0) << "nothing written";
            continue;
        }
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->getWidth(), 4) << "a PNG with a sound CRC";
        EXPECT_EQ(PixelsFixture::pixel(image, 1, 1), c.expected);
    }
}

}  // namespace
