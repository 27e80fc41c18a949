// Tile layers: maps of one byte a tile with a clamped scroll origin, and the
// loading of a layer from the locations pack.
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "engine/ObjectEngine.h"
#include "engine/TNLibPlayer.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

TNLibPlayerLayerStatics TNLibPlayer_layers;
TV_STATIC_RUN(ClassId::TNLibPlayer, TNLibPlayer_layers, &TNLibPlayerLayerStatics::s_layerView,
              &TNLibPlayerLayerStatics::s_layerParams, &TNLibPlayerLayerStatics::s_layerMaps);

namespace {

using Graphics = javax_microedition_lcdui_Graphics;

constexpr int32_t kViewWords = 8;
constexpr int32_t kHeaderBytes = 4;

// Reads 0 when there is no view table, so sizes computed from it come out as 0.
int32_t viewWord(int32_t i) {
    IntArray* view = TNLibPlayer::s_layerView;
    return view != nullptr && i < view->m_length ? view->data()[i] : 0;
}

ObjectArray* layerMaps(int32_t layer) {
    ObjectArray* maps = TNLibPlayer::s_layerMaps;
    if (maps == nullptr || layer < 0 || layer >= maps->m_length) return nullptr;
    return static_cast<ObjectArray*>(maps->data()[layer]);
}

// Low byte first, signed result: bytes 0x2C 0x01 give 300 and 0xFF 0xFF give -1. The casts to
// uint8_t stop a low byte above 127 from spreading its sign over the high byte. The caller checks
// that i + 1 is inside the array.
int32_t int16At(ByteArray* a, int32_t i) {
    return int16_t(uint16_t(uint8_t(a->data()[i]) | uint8_t(a->data()[i + 1]) << 8));
}

// An origin coordinate kept inside [0, layer - view]; a negative request
// stays 0 even where the layer is smaller than the view.
int32_t clampOrigin(int32_t v, int32_t view, int32_t layer) {
    // With a view of 240 and a layer of 400, a request of 200 becomes 160. With a layer of 100, a
    // request of 0 becomes -140 while -5 becomes 0. The 64-bit sum keeps a very large request from
    // overflowing.
    if (v < 0) return 0;
    if (int64_t(view) + v > layer) return int32_t(int64_t(layer) - view);
    return v;
}

}  // namespace

// Every access to a layer goes through this test: it gives null until initLayers has completed, so
// a half-built set of tables is never used.
IntArray* TNLibPlayer::layerParams(int32_t layer) {
    ObjectArray* params = s_layerParams;
    if (!s_layersReady || params == nullptr || layer < 0 || layer >= params->m_length) return nullptr;
    return static_cast<IntArray*>(params->data()[layer]);
}

void TNLibPlayer::initLayers(int32_t viewWidth, int32_t viewHeight, int32_t tileWidth, int32_t tileHeight) {
    // Stays false until everything exists. The tables are rebuilt for all layers, so a call drops
    // every layer set up before it and needs setupLayer again.
    s_layersReady = false;
    s_layerView = newIntArray(kViewWords);
    s_layerParams = newObjectArray(s_layerCount);
    s_layerMaps = newObjectArray(s_layerCount);
    bool complete = s_layerView != nullptr && s_layerParams != nullptr && s_layerMaps != nullptr;
    for (int32_t n = 0; complete && n < s_layerCount; ++n) {
        s_layerParams->data()[n] = newIntArray(kLayerParamCount);
        s_layerMaps->data()[n] = newObjectArray(2);
        complete = s_layerParams->data()[n] != nullptr && s_layerMaps->data()[n] != nullptr;
    }
    if (!complete) {
        DebugPrintf("TNLibPlayer.initLayers: no memory for the layer tables");
        return;
    }
    int32_t* view = s_layerView->data();
    view[kViewWidth] = viewWidth;
    view[kViewHeight] = viewHeight;
    view[kViewTileWidth] = tileWidth;
    view[kViewTileHeight] = tileHeight;
    s_layersReady = true;
}

void TNLibPlayer::resetLayer(int32_t layer, bool) {
    if (layerParams(layer) == nullptr) return;
    // Both arrays are made before either is stored, so running out of memory keeps the old layer
    // whole. The new parameters are zeros: a layer of 0 by 0 tiles, for which getLayerTile answers
    // 0 everywhere.
    IntArray* params = newIntArray(kLayerParamCount);
    ObjectArray* maps = newObjectArray(2);
    if (params == nullptr || maps == nullptr) {
        DebugPrintf("TNLibPlayer.resetLayer: no memory for layer %d", int(layer));
        return;
    }
    s_layerParams->data()[layer] = params;
    s_layerMaps->data()[layer] = maps;
}

void TNLibPlayer::setupLayer(int32_t layer, ByteArray* header, ByteArray* map, ByteArray* secondMap, ASprite*,
                             int32_t, int32_t anchor, bool wrapX, bool wrapY) {
    if (!s_layersReady) return;
    if (layerParams(layer) == nullptr) {
        DebugPrintf("TNLibPlayer.setupLayer: no layer %d", int(layer));
        return;
    }
    // The reset comes before the checks, so a refused header or map leaves an empty layer and not
    // the previous one.
    resetLayer(layer, false);
    IntArray* params = layerParams(layer);
    ObjectArray* maps = layerMaps(layer);
    if (!isLive(header) || header->m_length < kHeaderBytes) {
        DebugPrintf("TNLibPlayer.setupLayer: layer %d has no 4-byte header", int(layer));
        return;
    }
    // A header of 40 by 30 with 16-pixel tiles needs 1200 bytes in each map and gives 640 by 480
    // pixels. The products are 64-bit so that the range test below sees the true pixel size.
    const int32_t width = int16At(header, 0), height = int16At(header, 2);
    const int64_t cells = int64_t(width) * height;
    const int64_t pixelWidth = int64_t(viewWord(kViewTileWidth)) * width;
    const int64_t pixelHeight = int64_t(viewWord(kViewTileHeight)) * height;
    // Tested on its own because two negative sizes multiply to a positive cell count that the map
    // test would accept.
    if (width < 0 || height < 0) {
        DebugPrintf("TNLibPlayer.setupLayer: layer %d has a size of %d x %d tiles", int(layer), int(width),
                    int(height));
        return;
    }
    if (!isLive(map) || map->m_length < cells || !isLive(secondMap) || secondMap->m_length < cells) {
        DebugPrintf("TNLibPlayer.setupLayer: the maps of layer %d are shorter than %d x %d tiles", int(layer),
                    int(width), int(height));
        return;
    }
    if (pixelWidth > INT32_MAX || pixelHeight > INT32_MAX || pixelWidth < 0 || pixelHeight < 0) {
        DebugPrintf("TNLibPlayer.setupLayer: layer %d is too large in pixels", int(layer));
        return;
    }
    // Reached only when all checks have passed, so a layer with a size also has maps that cover
    // it.
    maps->data()[0] = map;
    maps->data()[1] = secondMap;
    int32_t* p = params->data();
    p[kLayerTilesWide] = width;
    p[kLayerTilesHigh] = height;
    p[kLayerWidth] = int32_t(pixelWidth);
    p[kLayerHeight] = int32_t(pixelHeight);
    p[kLayerOriginX] = 0;
    p[kLayerOriginY] = 0;
    // Wrapping is stored as the absence of a clamp bit: a wrapped axis takes any origin in
    // setLayerOrigin.
    p[kLayerFlags] = (wrapX ? 0 : kLayerClampX) | (wrapY ? 0 : kLayerClampY) |
                     (anchor == Graphics::BOTTOM ? kLayerAnchorBottom : 0);
}

void TNLibPlayer::setLayerOrigin(int32_t layer, int32_t x, int32_t y) {
    IntArray* params = layerParams(layer);
    if (params == nullptr) {
        DebugPrintf("TNLibPlayer.setLayerOrigin: no layer %d", int(layer));
        return;
    }
    int32_t* p = params->data();
    // The flip must come before the clamp, because the clamp limits and the stored origin are
    // measured from the top of the layer.
    y = flipLayerY(layer, y);
    if (p[kLayerFlags] & kLayerClampX) x = clampOrigin(x, viewWord(kViewWidth), p[kLayerWidth]);
    if (p[kLayerFlags] & kLayerClampY) y = clampOrigin(y, viewWord(kViewHeight), p[kLayerHeight]);
    p[kLayerOriginX] = x;
    p[kLayerOriginY] = y;
}

int32_t TNLibPlayer::flipLayerY(int32_t layer, int32_t y) {
    IntArray* params = layerParams(layer);
    if (params == nullptr || !(params->data()[kLayerFlags] & kLayerAnchorBottom)) return y;
    // For a layer 480 high and a view of 320, a y of 0 becomes 160, which shows the bottom of the
    // layer. Flipping 160 gives 0 again, so the same call converts both ways.
    return int32_t(int64_t(params->data()[kLayerHeight]) - y - viewWord(kViewHeight));
}

int32_t TNLibPlayer::getLayerTile(int32_t layer, int32_t column, int32_t row) {
    IntArray* params = layerParams(layer);
    ObjectArray* maps = layerMaps(layer);
    if (params == nullptr || maps == nullptr) return 0;
    const int32_t* p = params->data();
    const int32_t width = p[kLayerTilesWide], height = p[kLayerTilesHigh];
    // Outside the layer the answer is 0, which a caller cannot tell from a stored tile 0.
    if (column < 0 || column >= width || row < 0 || row >= height) return 0;
    // In a bottom-anchored layer rows count upwards. With 40 by 30 tiles, row 0 is map row 29, and
    // column 5 there is byte 40 * 29 + 5 = 1165.
    if (p[kLayerFlags] & kLayerAnchorBottom) row = height - 1 - row;
    auto* map = static_cast<ByteArray*>(maps->data()[0]);
    const int64_t index = int64_t(width) * row + column;
    if (map == nullptr || index >= map->m_length) return 0;
    // Map bytes are signed; without the cast tile 200 would come back as -56.
    return uint8_t(map->data()[index]);
}

void TNLibPlayer::setLayerFlag(int32_t layer, int32_t mask, bool on) {
    IntArray* params = layerParams(layer);
    if (params == nullptr) return;
    // The stored origin is not recomputed, so a clamp or anchor bit changed here takes effect on
    // it at the next setLayerOrigin.
    if (on) params->data()[kLayerFlags] |= mask;
    else params->data()[kLayerFlags] &= ~mask;
}

// ---- cGame ----------------------------------------------------------------------

void cGameEngine::loadTileLayer(int32_t layer, int32_t firstEntry, int32_t propsEntry, int32_t spriteSlot) {
    ASprite* tiles = spriteAt(spriteSlot);
    // Loading goes on without the sprite: the tile size is then 0, so the layer measures 0 pixels,
    // but getLayerTile still works from the maps.
    if (tiles == nullptr) DebugPrintf("cGame.loadTileLayer: sprite slot %d is empty", int(spriteSlot));
    TNLibPlayer::initLayers(s_screenWidth, s_screenHeight, tiles != nullptr ? tiles->getFrameWidth(0) : 0,
                            tiles != nullptr ? tiles->getFrameHeight(0) : 0);
    // The header and the two maps are three entries in a row. No pack is opened here, so the
    // caller must have it open already.
    ByteArray* header = readPackEntry(firstEntry);
    s_tileMapA = readPackEntry(firstEntry + 1);
    s_tileMapB = readPackEntry(firstEntry + 2);
    s_tileProps = readPackEntry(propsEntry);
    // Neither axis wraps, so the origin is clamped on both, and the top anchor means rows and y
    // are not flipped.
    TNLibPlayer::setupLayer(layer, header, s_tileMapA, s_tileMapB, tiles, layer, Graphics::TOP, false, false);

    IntArray* params = TNLibPlayer::layerParams(layer);
    cObjectEngine::s_sceneX = 0;
    cObjectEngine::s_sceneY = 0;
    // The scene takes its size from the layer in pixels; a layer that was refused gives a scene of
    // 0 by 0.
    cObjectEngine::s_sceneWidth = params != nullptr ? params->data()[TNLibPlayer::kLayerWidth] : 0;
    cObjectEngine::s_sceneHeight = params != nullptr ? params->data()[TNLibPlayer::kLayerHeight] : 0;

    int32_t cameraX = 0, cameraY = 0;
    if (s_cameraOrigin == nullptr) DebugPrintf("cGame.loadTileLayer: no camera hook; origin 0, 0");
    else if (isLive(s_camera)) s_cameraOrigin(s_camera, cameraX, cameraY);
    // Camera positions carry 8 fraction bits, so 2560 is pixel 10. This has to follow setupLayer,
    // whose sizes the clamp needs.
    TNLibPlayer::setLayerOrigin(layer, cameraX >> 8, cameraY >> 8);
}
