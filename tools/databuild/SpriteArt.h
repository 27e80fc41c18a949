// The art steps of the sprite-bank builder: SVG pictures rasterised with
// librsvg at their own pixel size, and module pixels quantised with
// libimagequant into one shared set of palette indices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace databuild {

// Straight (not premultiplied) ARGB pixels, row by row.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // The block at (x, y) of w x h; parts outside the image are transparent.
    std::vector<uint32_t> cut(int x, int y, int w, int h) const;
};

struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// One SVG document. DataBuildError naming the file when it does not parse
// or has no size in pixels.
class SvgPicture {
public:
    SvgPicture(const std::string& svgText, const std::string& file);
    ~SvgPicture();
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasElement(const std::string& id) const;
    // The whole picture, or only the element of that id (with the transforms
    // of its ancestors), at the picture's size.
    ArgbImage render(const std::string& id = {}) const;
    // The box of the pixels the element draws (alpha above 0) inside the
    // picture; empty for an element that draws nothing.
    PixelBox inkBox(const std::string& id) const;
    // The whole picture as a PNG file (8-bit RGBA).
    std::vector<uint8_t> renderPng() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    std::string m_file;
    int m_width = 0;
    int m_height = 0;
};

// The module pixels to quantise: one block per palette (the picture drawn in
// that palette's colours, same geometry), and whether the module keeps
// translucent pixels; otherwise alpha below 128 is transparent and the rest
// opaque.
struct ModuleArt {
    int width = 0;
    int height = 0;
    bool translucent = false;
    std::vector<std::vector<uint32_t>> variants;
};

struct QuantisedArt {
    // Per palette the ARGB colours; index 0 is 0x00FF00FF, the transparent key.
    std::vector<std::vector<uint32_t>> palettes;
    std::vector<std::vector<uint8_t>> indices;  // per module
};

// At most maxColours colours besides the key (255 at most). libimagequant picks the palette; each
// visible pixel of palette 0 takes its nearest colour; an index's colour in
// each palette is the mean of that palette's pixels where the index is used,
// so flat colours stay exact and the extra palettes follow their colour maps.
QuantisedArt quantise(const std::vector<ModuleArt>& modules, size_t paletteCount, int maxColours = 255);

}  // namespace databuild
