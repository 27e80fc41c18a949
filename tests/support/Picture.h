// A PNG file read as 8-bit RGB pixels, for the tests that look at
// screenshots.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // 0xRRGGBB.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[size_t(y * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

inline bool readPng(const std::filesystem::path& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Pixels of shot that differ from expected; -1 for another size.
inline long differingPixels(const Picture& shot, const Picture& expected) {
    if (shot.width != expected.width || shot.height != expected.height) return -1;
    long n = 0;
    for (size_t i = 0; i < shot.rgb.size(); i += 3)
        if (shot.rgb[i] != expected.rgb[i] || shot.rgb[i + 1] != expected.rgb[i + 1] ||
            shot.rgb[i + 2] != expected.rgb[i + 2])
            ++n;
    return n;
}
