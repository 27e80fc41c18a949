// A PNG file read as 8-bit RGB pixels, for the tests that look at
// screenshots.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// With TV_UPDATE_EXPECTED=1 in the environment a test takes a screenshot
// that differs from its expected picture (or has none) as the new expected
// picture and counts it the same: for an intended change only, and every
// picture taken is looked at before it is committed
// (scripts/review-pictures.py shows the old and the new side by side).
inline bool updatingExpected() {
    const char* v = std::getenv("TV_UPDATE_EXPECTED");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}

// Pixels of the screenshot at shotPath that differ from the picture at
// expectedPath (-1 for another size or a picture that cannot be read);
// while updating, a difference replaces the expected picture and counts 0.
inline long differingFromExpected(const std::filesystem::path& shotPath, const std::filesystem::path& expectedPath,
                                  long (*compare)(const Picture&, const Picture&, const void*) = nullptr,
                                  const void* context = nullptr) {
    Picture shot, expected;
    if (!readPng(shotPath, shot)) return -1;
    long differing = -1;
    if (readPng(expectedPath, expected))
        differing = compare != nullptr ? compare(shot, expected, context) : differingPixels(shot, expected);
    if (differing != 0 && updatingExpected()) {
        std::error_code ec;
        std::filesystem::copy_file(shotPath, expectedPath, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) return 0;
    }
    return differing;
}
