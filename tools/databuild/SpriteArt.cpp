/*
 * Makes the pixels and palettes of a sprite bank in two separate stages. SvgPicture parses a
 * document once, then draws it or one element onto a fresh cairo surface at each call and hands
 * back straight ARGB pixels. quantise takes blocks of such pixels, drawn once per palette, and
 * lets palette 0 alone decide which index each pixel gets. The other palettes only supply colours
 * for those indices, so one set of index data serves them all.
 */
#include "tools/databuild/SpriteArt.h"

#include <cairo.h>
#include <libimagequant.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "engine/SpriteFormat.h"
#include "tools/databuild/DataBuildError.h"

namespace databuild {

namespace {

constexpr int kMaxPictureSide = 4096;

// Takes ownership of the error: the message is copied before the free, and a null error gives a
// stand-by text.
std::string takeError(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
}

// Makes a C library's destroy function the deleter of a unique_ptr, so the quantiser's objects are
// released when an exception leaves quantise.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const {
        if (p != nullptr) Free(p);
    }
};
using LiqAttr = std::unique_ptr<liq_attr, Freer<liq_attr, liq_attr_destroy>>;
using LiqHistogram = std::unique_ptr<liq_histogram, Freer<liq_histogram, liq_histogram_destroy>>;
using LiqImage = std::unique_ptr<liq_image, Freer<liq_image, liq_image_destroy>>;
using LiqResult = std::unique_ptr<liq_result, Freer<liq_result, liq_result_destroy>>;

// The pixel as it goes into the bank: transparent pixels are 0.
uint32_t settle(uint32_t argb, bool translucent) {
    // The value 0 serves as the test for transparency in quantise, so a pixel with alpha 0 loses
    // any colour left in it. Without translucency, alpha 127 becomes 0 and alpha 128 becomes fully
    // opaque.
    const uint32_t a = argb >> 24;
    if (translucent) return a == 0 ? 0 : argb;
    return a < 128 ? 0 : (argb | 0xFF000000u);
}

// libimagequant reads bytes in the order R, G, B, A, so the channels are picked out by shifts,
// whatever the byte order of the machine.
std::vector<uint8_t> rgbaBytes(const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> out(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        out[4 * i] = uint8_t(argb[i] >> 16);
        out[4 * i + 1] = uint8_t(argb[i] >> 8);
        out[4 * i + 2] = uint8_t(argb[i]);
        out[4 * i + 3] = uint8_t(argb[i] >> 24);
    }
    return out;
}

}  // namespace

// The block starts out transparent and only pixels inside the image are copied: with x = -2 and w
// = 4, the first two columns stay 0. A negative size gives an empty block.
std::vector<uint32_t> ArgbImage::cut(int x, int y, int w, int h) const {
    std::vector<uint32_t> out(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    for (int row = 0; row < h; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= height) continue;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            if (sx >= 0 && sx < width) out[size_t(row) * size_t(w) + size_t(col)] = pixels[size_t(sy) * size_t(width) + size_t(sx)];
        }
    }
    return out;
}

// Defined here so that the header needs no librsvg types. It owns one reference to the handle.
struct SvgPicture::Handle {
    RsvgHandle* handle = nullptr;
    ~Handle() {
        if (handle != nullptr) g_object_unref(handle);
    }
};

// The handle is stored in a member at once, so a throw further down still releases it.
SvgPicture::SvgPicture(const std::string& svgText, const std::string& file) : m_handle(new Handle), m_file(file) {
    GError* error = nullptr;
    m_handle->handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error);
    if (m_handle->handle == nullptr) throw DataBuildError(file + ": not an SVG picture: " + takeError(error));
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(m_handle->handle, &w, &h)) {
        throw DataBuildError(file + ": the picture needs a width and a height in pixels");
    }
    // Rounds up so that a fractional edge keeps its pixels: a width of 31.2 becomes 32.
    m_width = int(std::ceil(w));
    m_height = int(std::ceil(h));
    if (m_width < 1 || m_height < 1 || m_width > kMaxPictureSide || m_height > kMaxPictureSide) {
        throw DataBuildError(file + ": picture size " + std::to_string(m_width) + " x " + std::to_string(m_height) +
                             " is outside 1 to " + std::to_string(kMaxPictureSide));
    }
}

// Must stand after Handle's definition, because the unique_ptr needs the complete type to delete
// it.
SvgPicture::~SvgPicture() = default;

bool SvgPicture::hasElement(const std::string& id) const {
    // An empty id is no element here, whereas render takes it to mean the whole picture. librsvg
    // wants ids with a leading "#".
    return !id.empty() && rsvg_handle_has_sub(m_handle->handle, ("#" + id).c_str());
}

ArgbImage SvgPicture::render(const std::string& id) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(m_width), double(m_height)};
    GError* error = nullptr;
    const std::string sub = "#" + id;
    const bool ok = id.empty() ? rsvg_handle_render_document(m_handle->handle, cr, &viewport, &error)
                               : rsvg_handle_render_layer(m_handle->handle, cr, sub.c_str(), &viewport, &error);
    // Drawing ends and the surface is flushed before its memory is read directly, as cairo may
    // still hold pending work. Failures are thrown only after the surface is destroyed, so that it
    // does not leak.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    ArgbImage image;
    if (ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        image.width = m_width;
        image.height = m_height;
        image.pixels.resize(size_t(m_width) * size_t(m_height));
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < m_height; ++y) {
            // Rows are stride bytes apart, which may be more than four times the width.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < m_width; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                uint32_t out = 0;
                if (a != 0) {
                    // Cairo stores colours multiplied by alpha; this divides it out again,
                    // rounding to nearest. With alpha 128 a stored 64 gives (16320 + 64) / 128 =
                    // 128. Alpha 0 is skipped above, as there is nothing to divide by.
                    auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                    out = a << 24 | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 | straight(p & 0xFF);
                }
                image.pixels[size_t(y) * size_t(m_width) + size_t(x)] = out;
            }
        }
    }
    cairo_surface_destroy(surface);
    if (!ok) throw DataBuildError(m_file + ": cannot draw " + (id.empty() ? "the picture" : "element \"" + id + "\"") + ": " + takeError(error));
    // Drawing went well here but the surface was in an error state, so there is no GError to
    // quote.
    if (image.pixels.empty()) throw DataBuildError(m_file + ": cannot draw the picture");
    return image;
}

std::vector<uint8_t> SvgPicture::renderPng() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(m_width), double(m_height)};
    GError* error = nullptr;
    const bool ok = rsvg_handle_render_document(m_handle->handle, cr, &viewport, &error);
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_status_t status = CAIRO_STATUS_WRITE_ERROR;
    if (ok) {
        // Cairo hands over the PNG in pieces, and the callback appends each to the vector passed
        // through the void pointer. It captures nothing, as it has to convert to a plain C
        // function pointer.
        status = cairo_surface_write_to_png_stream(
            surface,
            [](void* out, const unsigned char* data, unsigned int length) {
                auto* bytes = static_cast<std::vector<uint8_t>*>(out);
                bytes->insert(bytes->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
    }
    cairo_surface_destroy(surface);
    if (!ok) throw DataBuildError(m_file + ": cannot draw the picture: " + takeError(error));
    if (status != CAIRO_STATUS_SUCCESS) throw DataBuildError(m_file + ": cannot write the picture as PNG");
    return png;
}

PixelBox SvgPicture::inkBox(const std::string& id) const {
    // From the drawn pixels: librsvg's own ink rectangle ignores clipping.
    const ArgbImage image = render(id);
    // The box starts inside out, so the first visible pixel sets all four edges, and x1 still at
    // -1 means that nothing was drawn. Both edges are inclusive: columns 3 to 7 give a width of 5.
    int x0 = m_width, y0 = m_height, x1 = -1, y1 = -1;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (image.pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24 == 0) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Works in three passes: settle palette 0's pixels and build a histogram over all modules, give
// each visible pixel an index, then average the colours per palette. paletteCount must be at least
// 1, and a module's variants must all have the same number of pixels, since they are read at the
// same positions.
QuantisedArt quantise(const std::vector<ModuleArt>& modules, size_t paletteCount, int maxColours) {
    QuantisedArt art;
    // Each palette starts with the transparent key, so real colours begin at index 1.
    art.palettes.assign(paletteCount, {spriteformat::kTransparentARGB});
    art.indices.resize(modules.size());

    // Palette 0's pixels as they go into the bank.
    std::vector<std::vector<uint32_t>> settled(modules.size());
    bool anyVisible = false;
    for (size_t m = 0; m < modules.size(); ++m) {
        const ModuleArt& mod = modules[m];
        if (mod.variants.size() != paletteCount) throw DataBuildError("module " + std::to_string(m) + ": one picture a palette");
        settled[m].reserve(mod.variants[0].size());
        for (uint32_t p : mod.variants[0]) {
            settled[m].push_back(settle(p, mod.translucent));
            anyVisible = anyVisible || settled[m].back() != 0;
        }
        // Index 0 is the key, so pixels that the later passes skip are already right.
        art.indices[m].assign(settled[m].size(), 0);
    }
    // With nothing visible there is no colour to choose: each palette keeps just the key.
    if (!anyVisible) return art;

    LiqAttr attr(liq_attr_create());
    // One place is kept back for the key, and libimagequant accepts no fewer than 2 colours.
    liq_set_max_colors(attr.get(), std::clamp(maxColours, 2, spriteformat::kMaxColors - 1));
    liq_set_speed(attr.get(), 3);
    LiqHistogram histogram(liq_histogram_create(attr.get()));
    // The quantiser's images refer to these bytes without copying them, so the buffers are
    // declared before the images and destroyed after them.
    std::vector<std::vector<uint8_t>> rgba(modules.size());
    std::vector<LiqImage> images(modules.size());
    for (size_t m = 0; m < modules.size(); ++m) {
        if (settled[m].empty()) continue;
        rgba[m] = rgbaBytes(settled[m]);
        images[m].reset(liq_image_create_rgba(attr.get(), rgba[m].data(), modules[m].width, modules[m].height, 0));
        if (!images[m] || liq_histogram_add_image(histogram.get(), attr.get(), images[m].get()) != LIQ_OK) {
            throw DataBuildError("module " + std::to_string(m) + ": the quantiser refused its pixels");
        }
    }
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK) throw DataBuildError("the quantiser found no palette");
    // Also owns the palette read below, so it has to live until the last lookup.
    LiqResult result(raw);

    // Each visible pixel goes to the nearest colour of the quantiser's
    // palette (found here, not by the quantiser's own remapping, which
    // refines the palette image by image); unused colours are dropped and
    // index 0 is left to the transparent pixels.
    const liq_palette* liqPalette = liq_get_palette(result.get());
    std::vector<int> ours(liqPalette->count, -1);  // liq index -> bank index
    // Remembers the answer for each colour, so the search through the palette runs once per
    // distinct colour and not once per pixel.
    std::unordered_map<uint32_t, unsigned> nearest;
    auto nearestOf = [&](uint32_t argb) {
        const auto found = nearest.find(argb);
        if (found != nearest.end()) return found->second;
        unsigned best = 0;
        int64_t bestDistance = INT64_MAX;
        for (unsigned k = 0; k < liqPalette->count; ++k) {
            const liq_color& c = liqPalette->entries[k];
            const int64_t d[4] = {int64_t(c.r) - (argb >> 16 & 0xFF), int64_t(c.g) - (argb >> 8 & 0xFF), int64_t(c.b) - (argb & 0xFF),
                                  int64_t(c.a) - (argb >> 24)};
            const int64_t distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
            // On equal distances the earlier entry wins, which keeps the choice the same from
            // build to build.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        nearest.emplace(argb, best);
        return best;
    };
    for (size_t m = 0; m < modules.size(); ++m) {
        for (size_t i = 0; i < settled[m].size(); ++i) {
            if (settled[m][i] == 0) continue;
            // A reference into the table, so that the first pixel to need a colour records its new
            // index for those that follow. Indices are thus handed out in order of first use: the
            // first colour met gets 1, the next new one 2.
            int& index = ours[nearestOf(settled[m][i])];
            if (index < 0) {
                index = int(art.palettes[0].size());
                art.palettes[0].push_back(0);
            }
            art.indices[m][i] = uint8_t(index);
            // Until the averages are made, the alpha in palette 0 is a mark that an opaque module
            // uses this index. It keeps the mean opaque below even where translucent pixels share
            // the index.
            if (!modules[m].translucent) art.palettes[0][size_t(index)] = 0xFF000000u;
        }
    }
    const size_t colors = art.palettes[0].size();

    // Each index's colour in each palette: the mean of the pixels it stands
    // for, so a flat colour comes out exact.
    for (size_t p = 0; p < paletteCount; ++p) {
        art.palettes[p].resize(colors);
        std::vector<std::array<int64_t, 4>> sum(colors, {0, 0, 0, 0});
        std::vector<int64_t> count(colors, 0);
        for (size_t m = 0; m < modules.size(); ++m) {
            for (size_t i = 0; i < art.indices[m].size(); ++i) {
                const uint8_t index = art.indices[m][i];
                if (index == 0) continue;
                // The index comes from palette 0 but the colour from palette p at the same
                // position, so two pixels sharing an index are averaged together in each palette
                // even if their colours differ there.
                const uint32_t pixel = p == 0 ? settled[m][i] : settle(modules[m].variants[p][i], modules[m].translucent);
                for (size_t c = 0; c < 4; ++c) sum[index][c] += (pixel >> (8 * c)) & 0xFF;
                ++count[index];
            }
        }
        // Starts after the key. The count cannot be 0, because each index was created for a
        // visible pixel and is counted again for each palette.
        for (size_t index = 1; index < colors; ++index) {
            uint32_t colour = 0;
            // Each channel is averaged by itself and rounded to nearest: 10 and 11 give (21 + 1) /
            // 2 = 11.
            for (size_t c = 0; c < 4; ++c) colour |= uint32_t((sum[index][c] + count[index] / 2) / count[index]) << (8 * c);
            // A colour that an opaque module uses stays opaque.
            art.palettes[p][index] = colour | (art.palettes[0][index] & 0xFF000000u);
        }
    }
    return art;
}

}  // namespace databuild
