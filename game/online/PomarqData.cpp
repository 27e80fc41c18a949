// The promotion data resource: its chunk table, chunk and element reads, the
// recoloured font images and the loading stages.
#include <cstdint>
#include <vector>

#include "game/online/PomarqModule.h"
#include "game/online/PromotionFormat.h"
#include "game/shell/Pomarq.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/storage/ResourceInputStream.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/System.h"

namespace pf = promoformat;

namespace {

using P = PomarqModule;
using Image = javax_microedition_lcdui_Image;
using Command = javax_microedition_lcdui_Command;

// Reads the promotion resource chunk by chunk and turns it into texts, font images, pictures and
// list icons. loadPage does one stage per call: stage -1 makes the arrays, stage 0 checks and
// keeps the chunk offsets, later stages fill the arrays, and the close stage drops the offsets.
// Each chunk read opens the stream anew and copies the chunk; the readers then walk that copy
// through the shared cursor s_readPos. A field that reaches past its chunk goes to markDamaged,
// which clears Pomarq::s_isAvailable, and the image loops test that flag before reading on.
constexpr int32_t kBlueFont = 0x00B4EF;
constexpr int32_t kRedFont = 0xFF0000;
constexpr int32_t kRecolouredEntry = 1;
constexpr int32_t kOkLabel = 7;          // text slots b + 7 and b + 8
constexpr int32_t kBackLabel = 8;
constexpr int32_t kCommandOk = 4;
constexpr int32_t kCommandBack = 2;
constexpr int32_t kPoolSecondImageCodes[] = {92, 93};

// A pending Exception is caught (cleared) and answers true; an Error stays
// pending and answers true too; false when nothing is pending.
bool failed() {
    // Exceptions here are a pending state, not C++ unwinding, so this test has to follow each call
    // that may raise one, before its result is used.
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return false;
    if (instanceOf(e, ClassId::java_lang_Exception)) clearPendingException();
    return true;
}

// Null means either no name constant or a failed open. The caller owns the stream and has to close
// it on every path.
java_io_InputStream* openResource() {
    String* name = getStringConstant(pf::kPoolResourceName);
    java_io_InputStream* in = name != nullptr ? java_lang_Class::getResourceAsStream(name) : nullptr;
    if (failed()) return nullptr;
    return in;
}

void closeQuietly(java_io_InputStream* in) {
    if (in == nullptr) return;
    in->close();
    // Called for its side effect: an Exception left pending by close would be taken for a failure
    // of the next call that is tested.
    failed();
}

// Skips exactly n bytes; false when the stream ends first.
bool skipExactly(java_io_InputStream* in, int64_t n) {
    while (n > 0) {
        // skip may pass over fewer bytes than asked, so the loop goes on with the rest; no
        // progress counts as the end of the stream.
        const int64_t k = in->skip(n);
        if (failed() || k <= 0) return false;
        n -= k;
    }
    return true;
}

// What is left of the stream, counted by skipping it.
int64_t remaining(java_io_InputStream* in) {
    int64_t total = 0;
    for (;;) {
        const int64_t k = in->skip(1 << 20);
        if (failed() || k <= 0) return total;
        total += k;
    }
}

// Answers null for a missing array, an index outside it and an empty slot alike, so callers need a
// single null test.
Image* imageAt(ObjectArray* images, int32_t n) {
    return images != nullptr && n >= 0 && n < images->m_length ? static_cast<Image*>(images->data()[n]) : nullptr;
}

void put(ObjectArray* array, int32_t n, Object* value) {
    if (array != nullptr && n >= 0 && n < array->m_length) array->data()[n] = value;
}

// Keeps the sizes apart from the images, with 0 for an image that is absent; prepareTexts takes
// the arrow width from here.
void keepSharedSizes() {
    for (int32_t k = 0; k < pf::kSharedImages; ++k) {
        Image* image = imageAt(P::s_sharedImages, k);
        PomarqModule_statics.s_sharedWidth[k] = image != nullptr ? image->getWidth() : 0;
        PomarqModule_statics.s_sharedHeight[k] = image != nullptr ? image->getHeight() : 0;
    }
}

// ---- stages ---------------------------------------------------------------------

void loadTexts() {
    ByteArray* chunk = P::readChunk(pf::kChunkTexts);
    if (chunk == nullptr) return;
    pf::TextBlock block;
    const pf::TextFault fault = pf::readTextBlock(reinterpret_cast<const uint8_t*>(chunk->data()),
                                                  size_t(chunk->m_length), size_t(P::s_language), block);
    if (fault != pf::TextFault::NONE) {
        P::markDamaged(pf::faultText(fault));
        return;
    }
    ObjectArray* texts = newObjectArray(int32_t(block.byteCount));
    if (texts == nullptr) return;
    // Set before the slots are filled, so a failure below leaves a partly filled array. getText
    // and prepareTexts both accept null slots.
    P::s_texts = texts;
    String* encoding = getStringConstant(pf::kPoolTextEncoding);
    for (size_t k = 0; k < block.ends.size(); ++k) {
        const uint32_t begin = block.begin(k);
        const uint32_t length = block.ends[k] - begin;
        if (length == 0) continue;  // an empty text stays absent
        // begin counts from the start of the text bytes, so bytesAt is added to get the place
        // inside the chunk.
        texts->data()[k] = newObject<String>(chunk, int32_t(block.bytesAt + begin), int32_t(length), encoding);
        if (failed()) return;
    }
    // The commands come after the texts because their labels are read through getText, which gives
    // a fallback string for an absent label.
    if (P::s_commandMode) {
        P::s_okCommand = newObject<Command>(P::getText(P::s_textBase + kOkLabel), kCommandOk, 1);
        P::s_backCommand = newObject<Command>(P::getText(P::s_textBase + kBackLabel), kCommandBack, 1);
        failed();
    }
}

void loadFont() {
    ByteArray* chunk = P::readChunk(pf::kChunkFont);
    if (chunk == nullptr) return;
    size_t imageAt = 0, imageLength = 0;
    pf::GlyphTable table;
    // glyphField computes the same record size when it looks a glyph up; the two must change
    // together.
    const int recordSize = pf::kFourByteRecord + P::s_glyphExtra;
    if (!pf::readFont(reinterpret_cast<const uint8_t*>(chunk->data()), size_t(chunk->m_length), recordSize, imageAt,
                      imageLength, table)) {
        P::markDamaged("the font chunk ends inside its fields");
        return;
    }
    ObjectArray* images = newObjectArray(3);
    if (images == nullptr) return;
    // The slot order is the font colour number the drawing code uses: 0 as stored, 1 blue, 2 red.
    // Slot 0 is also its fallback when a recoloured image is missing.
    P::s_fontImages = images;
    images->data()[0] = Image::createImage(chunk, int32_t(imageAt), int32_t(imageLength));
    if (failed()) return;
    // Both recoloured images come from one copy; the second patch overwrites
    // the first after it has been decoded.
    ByteArray* copy = newByteArray(chunk->m_length);
    if (copy == nullptr) return;
    for (int32_t i = 0; i < chunk->m_length; ++i) copy->data()[i] = chunk->data()[i];
    images->data()[1] = P::recolorPng(copy, int32_t(imageAt), int32_t(imageLength), kRecolouredEntry, kBlueFont);
    if (failed()) return;
    images->data()[2] = P::recolorPng(copy, int32_t(imageAt), int32_t(imageLength), kRecolouredEntry, kRedFont);
    if (failed()) return;
    ByteArray* glyphs = newByteArray(int32_t(table.bytes.size()));
    if (glyphs == nullptr) return;
    for (size_t i = 0; i < table.bytes.size(); ++i) glyphs->data()[i] = int8_t(table.bytes[i]);
    P::s_glyphs = glyphs;
    // The blank's height serves as the line height of the whole font. s_glyphs has to be set
    // first, since glyphField answers 0 without it.
    P::s_lineHeight = P::glyphField(int32_t(pf::kBlank), 3);
    // The spacing is added to each glyph's advance: with -1, a glyph 6 pixels wide moves the pen
    // by 5.
    P::s_charSpacing = P::s_lineHeight == int32_t(pf::kSpacingFreeLineHeight) ? 0 : -1;
    // Has to wait until here, because breaking the notice into lines needs the glyph widths.
    P::prepareNotice();
}

// count images of a chunk into slots first, first + 1, ... of images.
ByteArray* readImagesInto(int32_t chunkIndex, ObjectArray* images, int32_t first, int32_t count) {
    ByteArray* chunk = P::readChunk(chunkIndex);
    if (chunk == nullptr) return nullptr;
    // Stops at the first damaged block; the slots after it keep what they held.
    for (int32_t k = 0; k < count && Pomarq::s_isAvailable; ++k) put(images, first + k, P::readImage(chunk));
    return chunk;
}

// Needs the shared images already loaded, since two of them are reused here. With five slots, the
// chunk fills 0 to 3 and slot 4 takes shared image 11; shared image 10 becomes the picture of the
// list's page.
void loadListIcons(int32_t list) {
    ObjectArray* icons = P::s_listIcons != nullptr ? static_cast<ObjectArray*>(P::s_listIcons->data()[list]) : nullptr;
    const int32_t length = icons != nullptr ? icons->m_length : 0;
    // A list without slots gives a count of -1, and the read loop then does nothing.
    readImagesInto(pf::kChunkList0Icons + list, icons, 0, length - 1);
    if (length > 0) put(icons, length - 1, P::sharedImage(11));
    put(P::s_itemImages, P::s_listItem + list, P::sharedImage(10));
    Image* first = imageAt(icons, 0);
    PomarqModule_statics.s_firstIconWidth[list] = first != nullptr ? first->getWidth() : 0;
}

void loadBaseLink() {
    ByteArray* chunk = P::readChunk(pf::kChunkBaseLink);
    if (chunk == nullptr) return;
    put(P::s_itemImages, P::s_baseLinkItem, P::readImage(chunk));
    String* code = P::languageCode();
    bool second = false;
    // The second image is wanted for just two language codes; with no known language code, second
    // stays false.
    for (int32_t entry : kPoolSecondImageCodes) second |= code != nullptr && code->equals(getStringConstant(entry));
    // The second image is optional: a chunk that ends after the first has none.
    if (second && P::s_baseLinkImage == nullptr && Pomarq::s_isAvailable && P::s_readPos < chunk->m_length) {
        P::s_baseLinkImage = P::readImage(chunk);
    }
}

}  // namespace

// The statics are set only after every check has passed, and the old table is dropped first, so a
// failed open leaves no table and readChunk then answers null.
bool PomarqModule::openDataFile() {
    closeDataFile();
    java_io_InputStream* in = openResource();
    if (in == nullptr) {
        DebugPrintf("Pomarq.openDataFile: no promotion data resource");
        return false;
    }
    const int32_t low = in->read();
    const int32_t high = failed() ? -1 : in->read();
    if (failed() || low < 0 || high < 0) {
        DebugPrintf("Pomarq.openDataFile: the promotion data resource ends before its chunk count");
        closeQuietly(in);
        return false;
    }
    // The count is stored low byte first: the bytes 0x2C 0x01 give 44 + 256 = 300.
    const int32_t count = low | high << 8;
    IntArray* offsets = newIntArray(count);
    if (offsets == nullptr) {
        closeQuietly(in);
        return false;
    }
    std::vector<uint32_t> table(size_t(count), 0);
    for (int32_t k = 0; k < count; ++k) {
        uint32_t value = 0;
        for (int32_t b = 0; b < 4; ++b) {
            const int32_t v = in->read();
            if (failed() || v < 0) {
                DebugPrintf("Pomarq.openDataFile: %s", pf::faultText(pf::TableFault::SHORT));
                closeQuietly(in);
                return false;
            }
            // Offsets are four bytes, low byte first: 0x10 0x02 0x00 0x00 gives 0x210 = 528.
            value |= uint32_t(v) << (8 * b);
        }
        table[size_t(k)] = value;
    }
    // The size is the header just read plus what can still be skipped, so this has to run before
    // the stream is closed.
    const uint64_t size = pf::dataStart(size_t(count)) + uint64_t(remaining(in));
    closeQuietly(in);
    const pf::TableFault fault = pf::checkOffsets(table.data(), table.size(), size);
    if (fault != pf::TableFault::NONE) {
        DebugPrintf("Pomarq.openDataFile: %s", pf::faultText(fault));
        return false;
    }
    // Inside the resource, so every offset fits a 32-bit int.
    for (int32_t k = 0; k < count; ++k) offsets->data()[k] = int32_t(table[size_t(k)]);
    s_chunkOffsets = offsets;
    s_chunkCount = count;
    s_resourceSize = int32_t(size);
    return true;
}

// No stream is held between reads, so closing means forgetting the offsets; from then on readChunk
// answers null.
void PomarqModule::closeDataFile() {
    s_chunkCount = 0;
    s_chunkOffsets = nullptr;
    java_lang_System::gc();
}

// A chunk runs from its own offset to the next one, so the last offset is only an end mark.
// Offsets 0, 120, 120, 300 describe three chunks: 120 bytes, an empty one, for which null is
// returned, and 180 bytes.
ByteArray* PomarqModule::readChunk(int32_t k) {
    if (s_chunkOffsets == nullptr || k < 0 || k >= s_chunkCount - 1) return nullptr;
    const int32_t begin = s_chunkOffsets->data()[k];
    const int32_t end = s_chunkOffsets->data()[k + 1];
    if (begin == end) return nullptr;
    java_io_InputStream* in = openResource();
    if (in == nullptr) return nullptr;
    // Offsets count from the end of the table, hence dataStart is added.
    if (!skipExactly(in, int64_t(pf::dataStart(size_t(s_chunkCount))) + begin)) {
        closeQuietly(in);
        return nullptr;
    }
    ByteArray* bytes = newByteArray(end - begin);
    if (bytes == nullptr) {
        closeQuietly(in);
        return nullptr;
    }
    for (int32_t filled = 0; filled < bytes->m_length;) {
        // One read may deliver part of the chunk, so the loop continues at filled until the array
        // is full or the stream gives nothing more.
        const int32_t n = in->read(bytes, filled, bytes->m_length - filled);
        if (failed() || n <= 0) break;
        filled += n;
    }
    closeQuietly(in);
    return bytes;
}

void PomarqModule::markDamaged(const char* what) {
    // Tested before the flag is cleared, so that one damaged resource is logged once, with its
    // first cause.
    if (Pomarq::s_isAvailable) DebugPrintf("Pomarq: the promotion data resource is damaged (%s); no promotion", what);
    Pomarq::s_isAvailable = false;
}

// A stored number lies between 0 and 65535, so -1 cannot be mistaken for one. A null chunk also
// gives -1, but does not mark the resource damaged.
int32_t PomarqModule::readShort(ByteArray* chunk) {
    if (chunk == nullptr) return -1;
    pf::Reader r(reinterpret_cast<const uint8_t*>(chunk->data()), size_t(chunk->m_length), size_t(s_readPos));
    uint32_t value = 0;
    if (s_readPos < 0 || !r.u16(value)) {
        markDamaged("a number reads past its chunk");
        return -1;
    }
    // The cursor moves only after a successful read.
    s_readPos = int32_t(r.pos());
    return int32_t(value);
}

namespace {

// The next byte block of the chunk: its place; false (the resource marked
// damaged) when it reaches past the chunk.
bool nextBlock(ByteArray* chunk, int32_t& offset, int32_t& length) {
    if (chunk == nullptr) return false;
    pf::Reader r(reinterpret_cast<const uint8_t*>(chunk->data()), size_t(chunk->m_length), size_t(P::s_readPos));
    size_t at = 0, n = 0;
    if (P::s_readPos < 0 || !r.block(at, n)) {
        P::markDamaged("a byte block reads past its chunk");
        return false;
    }
    P::s_readPos = int32_t(r.pos());
    offset = int32_t(at);
    length = int32_t(n);
    return true;
}

}  // namespace

ByteArray* PomarqModule::readBytes(ByteArray* chunk) {
    int32_t offset = 0, length = 0;
    if (!nextBlock(chunk, offset, length)) return nullptr;
    ByteArray* bytes = newByteArray(length);
    if (bytes == nullptr) return nullptr;
    // The copy is independent of the chunk, unlike the place nextBlock reports, which points into
    // it.
    for (int32_t i = 0; i < length; ++i) bytes->data()[i] = chunk->data()[offset + i];
    return bytes;
}

Image* PomarqModule::readImage(ByteArray* chunk) {
    int32_t offset = 0, length = 0;
    if (!nextBlock(chunk, offset, length)) return nullptr;
    // Decodes straight from the chunk without a copy. The cursor is already past the block, so a
    // picture that fails to decode gives null and the next block can still be read.
    Image* image = Image::createImage(chunk, offset, length);
    if (failed()) return nullptr;
    return image;
}

// Reads a count and then that many byte blocks. A failure at any element gives null for the whole
// array, not a shorter one.
ObjectArray* PomarqModule::readStringArray(ByteArray* chunk) {
    const int32_t count = readShort(chunk);
    if (count < 0) return nullptr;
    ObjectArray* texts = newObjectArray(count);
    if (texts == nullptr) return nullptr;
    for (int32_t k = 0; k < count; ++k) {
        int32_t offset = 0, length = 0;
        if (!nextBlock(chunk, offset, length)) return nullptr;
        texts->data()[k] = newObject<String>(chunk, offset, length);
        if (failed()) return nullptr;
    }
    return texts;
}

Image* PomarqModule::recolorPng(ByteArray* data, int32_t offset, int32_t length, int32_t paletteIndex, int32_t rgb) {
    // The bound is written as a subtraction so that offset + length cannot overflow: with 100
    // bytes and a length of 40, offsets up to 60 pass.
    if (data == nullptr || offset < 0 || length < 0 || offset > data->m_length - length || paletteIndex < 0) return nullptr;
    // Patches the caller's bytes in place, so a caller that still needs the old colours has to
    // pass a copy.
    if (!pf::recolourPalette(reinterpret_cast<uint8_t*>(data->data()) + offset, size_t(length), uint32_t(paletteIndex),
                             uint32_t(rgb))) {
        DebugPrintf("Pomarq.recolorPng: no palette entry %d inside the picture; its colours are kept", int(paletteIndex));
    }
    java_lang_System::gc();
    // An exception raised by decoding is left pending here; loadFont tests for it after each call.
    return Image::createImage(data, offset, length);
}

String* PomarqModule::getText(int32_t id) {
    String* text = s_texts != nullptr && id >= 0 && id < s_texts->m_length ? static_cast<String*>(s_texts->data()[id])
                                                                           : nullptr;
    // An absent text is replaced by a constant string, whereas drawTextId hands null on and draws
    // nothing.
    return text != nullptr ? text : getStringConstant(14);
}

// f selects x, y, width or height, from 0 to 3. Anything outside gives 0, as does a font that is
// not loaded yet.
int32_t PomarqModule::glyphField(int32_t c, int32_t f) {
    if (s_glyphs == nullptr || c < 0 || f < 0 || f > 3) return 0;
    const pf::Glyph g = pf::glyphOf(reinterpret_cast<const uint8_t*>(s_glyphs->data()), size_t(s_glyphs->m_length),
                                    pf::kFourByteRecord + s_glyphExtra, uint32_t(c));
    const uint32_t fields[] = {g.x, g.y, g.width, g.height};
    return int32_t(fields[f]);
}

String* PomarqModule::languageCode() {
    ObjectArray* codes = s_languages;
    const int32_t n = s_language;
    return codes != nullptr && n >= 0 && n < codes->m_length ? static_cast<String*>(codes->data()[n]) : nullptr;
}

Image* PomarqModule::sharedImage(int32_t n) { return imageAt(s_sharedImages, n); }
Image* PomarqModule::itemImage(int32_t item) { return imageAt(s_itemImages, item); }

void PomarqModule::loadPage(int32_t stage) {
    // Each stage reads its chunk from the beginning; a position left over from the previous chunk
    // would misread the new one.
    s_readPos = 0;
    if (stage == -1) {
        s_sharedImages = newObjectArray(pf::kSharedImages);
        s_itemImages = newObjectArray(s_itemCount > 0 ? s_itemCount : 0);
        ObjectArray* icons = newObjectArray(pf::kNameLists);
        s_listIcons = icons;
        for (int32_t l = 0; icons != nullptr && l < pf::kNameLists; ++l) {
            auto* names = s_listNames != nullptr ? static_cast<ObjectArray*>(s_listNames->data()[l]) : nullptr;
            // One icon slot per name of the list; loadListIcons and the drawing code rely on the
            // two lengths being equal.
            icons->data()[l] = newObjectArray(names != nullptr ? names->m_length : 0);
        }
    } else if (stage == 0) {
        if (!openDataFile()) markDamaged("the resource cannot be opened again");
    } else if (stage == 1) {
        loadTexts();
    } else if (stage == 2) {
        loadFont();
    } else if (stage == 3) {
        readImagesInto(pf::kChunkShared, s_sharedImages, 0, pf::kSharedImages);
        keepSharedSizes();
    } else if (stage == 4) {
        readImagesInto(pf::kChunkEntries, s_itemImages, 0, s_entryCount);
    } else if (stage == 5) {
        ByteArray* chunk = readImagesInto(pf::kChunkKeyed, s_itemImages, s_keyedItem, 1);
        // The language images follow one another, and each has to be read to get past it. For
        // language 2, two images are read and dropped and the third is kept.
        for (int32_t l = 0; chunk != nullptr && l < s_language && Pomarq::s_isAvailable; ++l) readImage(chunk);
        if (chunk != nullptr && Pomarq::s_isAvailable) s_languageImage = readImage(chunk);
    } else if (stage == 6 || stage == 7) {
        loadListIcons(stage - 6);
    } else if (stage == 8) {
        loadBaseLink();
    } else if (stage == s_altStage) {
        // This stage number and the closing one are variables tested after the fixed numbers, so
        // they must differ from -1 to 8 to be reached.
        readImagesInto(pf::kChunkAlternate, s_itemImages, s_altItem, 1);
    } else if (stage == s_closeStage) {
        closeDataFile();
    }
}
