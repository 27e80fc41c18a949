// Sprite-bank sources: an SVG picture (drawn at the game's 640 x 480 scale)
// and a JSON file beside it that cuts it into modules and puts frames,
// animations and palettes together.
//
//   {"picture": "art/logo.svg",          path under the data folder
//    "pixels": "auto",                    "auto", "bytes" (one a pixel) or "runs"
//    "palettes": [{"name": "green"},      palette 0: the picture's own colours
//                 {"name": "red", "colours": {"#3c8a3c": "#a83232"}}],
//    "modules": [
//      {"name": "crest", "element": "crest"},       the SVG element's inked box
//      {"name": "band", "x": 0, "y": 0, "width": 64, "height": 32},
//      {"name": "sky", "grid": {"x": 0, "y": 0, "width": 640, "height": 480,
//                               "columns": 4, "rows": 4}}],   "sky.0" .. row by row
//    "frames": [
//      {"name": "whole", "origin": [320, 240], "translucent": false,
//       "modules": [{"module": "crest"},            at its place in the picture
//                   {"module": "band", "x": -32, "y": 0, "flags": ["flip-x", "turn"]},
//                   {"module": "sky"}]}],           every tile of a grid
//    "animations": [                     "name" optional, as for frames
//      {"frames": [{"frame": "whole", "time": 2, "x": 0, "y": 0, "flags": []}]}]}
//
// Frames and animations take the indices 0, 1, 2 ... in order; one with
// "index" (above the one before it; a bank holds at most 1023 frames and
// 32767 animations) takes that index, and the indices it skips are empty
// frames or animations without frames:
//      {"index": 124, "name": "panel", "modules": [...]}
// A frame-module without "x" and "y" sits where its module is in the picture,
// less the frame's origin. Flags: "flip-x", "flip-y", "turn" (a quarter turn
// clockwise after the flips). Times are in 66 ms units. A palette's
// "colours" replace #rrggbb colours of the SVG text; the picture is drawn
// once per palette and the extra palettes are colour maps over palette 0's
// indices. Modules drawn only by frames without "translucent" are opaque
// (alpha below 128 becomes the transparent key).
//
// A bank may be put together from several sources, each with its own
// picture: the first lists the others under "parts" (paths under the data
// folder), and every source gives "colours", the most palette colours its art
// takes (2 to 255; all of them together at most 255). Each source is
// quantised on its own, so art added to one part never shifts the colours of
// another. The parts' modules follow the bank's own; frames and animations
// keep their numbers, and no two sources may define the same one. A part has
// the keys of a bank but "pixels" and "parts", and as many palettes.
//      {"picture": "art/ui.svg", "colours": 128, "parts": ["art/ui-hud.json"], ...}
#pragma once

#include <filesystem>
#include <string>

#include "tools/databuild/SpriteBankWriter.h"

namespace databuild {

struct SpriteSource {
    SpriteBank bank;
    SpriteEncoding encoding;
};

// Reads the JSON source at relative (under dataDir) and its picture.
// DataBuildError naming the JSON file and the element path
// ("frames[2].modules[0].module"), the JSON file and line of a syntax error,
// or the SVG file (and the line of the colour) for faults of the picture.
SpriteSource readSpriteSource(const std::string& relative, const std::filesystem::path& dataDir);

}  // namespace databuild
