// "frame" and "aframe": a sprite bank's frame or animation frame drawn by the
// engine's own painting into a 16-bit image and written as PNG. The picture is
// the drawing's measured box; pixels start as the transparent key 0xF81F,
// which the PNG shows as transparent; the others are RGB 5-6-5 widened by
// v * 255 / 31 (or 63).
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/Array.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Five digits at most keep the value below 100000, so std::stoi cannot overflow. With signs
// refused, callers only have to check the upper bound.
bool parseIndex(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "tarnvale-data: \"%s\" is not an index\n", text.c_str());
        return false;
    }
    value = std::stoi(text);
    return true;
}

// Expects rows of width x 4 bytes with no padding between them. Failures are reported here, so
// callers only pass on the exit code.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "tarnvale-data: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    // libpng reports an error by jumping back to this setjmp, which then answers non-zero and
    // leads to the else branch. Between here and png_write_end, do not create objects with
    // destructors or change locals that are read after the jump.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + size_t(y) * size_t(width) * 4);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Also correct when one of the two structs could not be made, as libpng accepts null pointers
    // here.
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the expression so that the file is closed even after an earlier error.
    // Its result counts because the last buffered bytes may only be written now.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "tarnvale-data: cannot write %s\n", path.c_str());
    return ok;
}

// Answers null, with the message already printed, when the entry is missing or empty; callers then
// just return 1.
ASprite* loadBank(const std::string& pack, int entry) {
    cGameEngine::openPack(makeString(pack));
    ByteArray* data = cGameEngine::readPackEntry(entry);
    cGameEngine::closePack();
    if (data == nullptr || data->m_length == 0) {
        std::fprintf(stderr, "tarnvale-data: %s entry %d holds no sprite bank\n", pack.c_str(), entry);
        return nullptr;
    }
    ASprite::clinit();
    ASprite* bank = newObject<ASprite>();
    bank->load(data, 0, 0xFFFFFF, true);
    return bank;
}

// Draws frame, measured at (x, y) with flags, through paint (which gets the
// Graphics and the place of (0, 0)), and writes the PNG.
template <typename Paint>
int draw(ASprite* bank, int frame, int x, int y, int flags, const std::string& out, Paint paint) {
    // A bank without modules is refused before its frame count is asked for.
    if (bank->moduleCount < 1 || frame < 0 || frame >= bank->getFrameCount()) {
        std::fprintf(stderr, "tarnvale-data: no frame %d in the bank\n", frame);
        return 2;
    }
    IntArray* rect = newIntArray(4);
    bank->computeFrameRect(rect, frame, x, y, flags);
    // The rectangle holds left, top, right and bottom, so the size comes from differences.
    int32_t left = rect->data()[0], top = rect->data()[1];
    // An empty frame measures from the largest int to the smallest.
    const int64_t wide = int64_t(rect->data()[2]) - left, high = int64_t(rect->data()[3]) - top;
    // The differences are taken in 64 bits because smallest minus largest would overflow an int.
    // Such a frame becomes a picture of 1 x 1.
    if (wide < 1 || high < 1) {
        left = top = 0;
    } else if (wide * high > 4096 * 4096) {
        std::fprintf(stderr, "tarnvale-data: frame %d measures %lld x %lld\n", frame, (long long)wide,
                     (long long)high);
        return 1;
    }
    const int32_t width = wide < 1 || high < 1 ? 1 : int32_t(wide);
    const int32_t height = wide < 1 || high < 1 ? 1 : int32_t(high);
    javax_microedition_lcdui_Image* image = javax_microedition_lcdui_Image::createImage(width, height);
    javax_microedition_lcdui_Graphics* g = image->getGraphics();
    // This colour turns into the key in 5-6-5: red 31, green 0 and blue 31 give 0xF81F. The fill
    // must come before the painting, so that whatever the frame leaves untouched ends up
    // transparent.
    g->setColor(0xFF00FF);
    g->fillRect(0, 0, width, height);
    // Moves the measured box to the image's corner: a frame whose left edge is at -12 is painted
    // with x = 12 and starts in column 0.
    paint(g, -left, -top);

    Pixels16 pixels;
    if (!image->pixels16(pixels)) return 1;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            // The stride counts pixels, not bytes, and is used in place of the width because rows
            // may be longer than the picture.
            const uint16_t p = pixels.data[col + row * pixels.stride];
            uint8_t* o = &rgba[(size_t(row) * size_t(width) + size_t(col)) * 4];
            if (p == 0xF81F) {
                o[0] = 255, o[1] = 0, o[2] = 255, o[3] = 0;
            } else {
                // Dividing by the largest value makes full intensity exactly 255, where a plain
                // shift would stop at 248. A red of 16 gives 16 * 255 / 31 = 131.
                o[0] = uint8_t((p >> 11) * 255 / 31);
                o[1] = uint8_t(((p >> 5) & 63) * 255 / 63);
                o[2] = uint8_t((p & 31) * 255 / 31);
                o[3] = 255;
            }
        }
    }
    return writePng(out, width, height, rgba) ? 0 : 1;
}

int drawFrame(const std::vector<std::string>& arguments, std::FILE*) {
    int entry = 0, frame = 0;
    // Both numbers are parsed before the pack is opened, so a malformed one gives exit code 2
    // without loading anything.
    if (!parseEntry(arguments[1], entry) || !parseIndex(arguments[2], frame)) return 2;
    ASprite* bank = loadBank(arguments[0], entry);
    if (bank == nullptr) return 1;
    return draw(bank, frame, 0, 0, 0, arguments[3],
                [&](javax_microedition_lcdui_Graphics* g, int x, int y) { bank->paintFrame(g, frame, x, y, 0, 0, 0); });
}

int drawAFrame(const std::vector<std::string>& arguments, std::FILE*) {
    int entry = 0, anim = 0, aframe = 0;
    if (!parseEntry(arguments[1], entry) || !parseIndex(arguments[2], anim) || !parseIndex(arguments[3], aframe)) return 2;
    ASprite* bank = loadBank(arguments[0], entry);
    if (bank == nullptr) return 1;
    // The order matters: the null test guards the length, and anim must be in range before
    // getAFrames looks it up. The table reads below rely on all three tests.
    if (bank->animFrameCounts == nullptr || anim >= bank->animFrameCounts->m_length || aframe >= bank->getAFrames(anim)) {
        std::fprintf(stderr, "tarnvale-data: no animation frame %d of animation %d\n", aframe, anim);
        return 2;
    }
    // Measured as paintAFrame places it at (0, 0): its frame at its offset
    // with its flags.
    const int k = bank->animFirstFrame->data()[anim] + aframe;
    // The animation frames of all animations lie in shared tables, and k is the place in them: an
    // animation that starts at 10 has its frame 3 at 13. Only the low four flag bits go into the
    // measuring.
    return draw(bank, bank->getAnimFrame(anim, aframe), bank->aframeX->data()[k], bank->aframeY->data()[k],
                bank->aframeFlags->data()[k] & 15, arguments[4], [&](javax_microedition_lcdui_Graphics* g, int x, int y) {
                    // The offset is already part of the measured box and paintAFrame applies it
                    // itself, so it must not be added to x and y here.
                    bank->paintAFrame(g, anim, aframe, x, y, 0, 0, 0);
                });
}

}  // namespace

// The counts here and below must cover the highest argument each function reads: arguments[3] for
// a frame, arguments[4] for an animation frame.
TV_DATA_COMMAND(g_frame, "frame", "PACK ENTRY FRAME OUT.png", "a sprite bank's frame drawn to PNG", 4, drawFrame);
TV_DATA_COMMAND(g_aframe, "aframe", "PACK ENTRY ANIM AFRAME OUT.png", "an animation frame drawn to PNG", 5, drawAFrame);

}  // namespace datatool
