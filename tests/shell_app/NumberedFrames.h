// The pictures of shell_test_app's --numbered-frames and --square-frames,
// for the program and the tests that read its screenshots. Numbered: frame
// k (from 1) is the whole screen in one colour with a white 40 x 40 square,
// both told by k, and says it drew the whole screen; every fourth frame
// draws nothing. Squares: frame k draws only its square, in its colour, over
// what the frames before drew.
#pragma once

#include <cstdint>

// 0xRRGGBB with each channel a multiple of 8 (exact in RGB565), no two of
// frames 1 to 4095 alike, never white.
inline uint32_t numberedFrameColour(int32_t frame) {
    const uint32_t k = uint32_t(frame) & 0xFFF;
    return (k >> 8 & 0xF) << 19 | (k >> 4 & 0xF) << 11 | (k & 0xF) << 3;
}

// The square's top-left corner in device pixels.
inline void numberedFrameSquare(int32_t frame, int32_t& x, int32_t& y) {
    x = (frame * 37) % 441;
    y = (frame * 53) % 601;
}

inline bool numberedFrameDrawn(int32_t frame) { return frame % 4 != 0; }
