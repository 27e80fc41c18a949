// The sprite table: requests per slot carried out in batches from the sprite
// pack, the module-mapping sets refilled after every batch, released banks,
// and the fonts.
#include "engine/ASprite.h"
#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

namespace {

using E = cGameEngine;
using engine_support::usable;

// Module-mapping sets filled after every batch: slot, number of sets (from
// set 0), first entry of the module-maps pack.
struct MappingSets {
    int32_t slot, sets, firstEntry;
};
// The rows cover entries 0 to 15 without overlap: {17, 3, 13} fills sets 0, 1 and 2 of slot 17
// from entries 13, 14 and 15.
constexpr MappingSets kMappingSets[] = {{10, 4, 0}, {17, 3, 13}, {1, 3, 4}, {13, 3, 7}, {41, 3, 10}};

// The three arrays must have exactly SPRITE_SLOT_COUNT elements, so a slot number that passed the
// range check can index each of them without a further test. A failure is logged here, and the
// callers just give up.
bool tableReady(const char* operation) {
    if (usable(E::s_sprites) && usable(E::s_spriteState) && usable(E::s_spritePalettes) &&
        E::s_sprites->m_length == E::SPRITE_SLOT_COUNT && E::s_spriteState->m_length == E::SPRITE_SLOT_COUNT &&
        E::s_spritePalettes->m_length == E::SPRITE_SLOT_COUNT)
        return true;
    DebugPrintf("%s: there is no sprite table", operation);
    return false;
}

bool slotInTable(int32_t slot, const char* operation) {
    if (slot >= 0 && slot < E::SPRITE_SLOT_COUNT) return tableReady(operation);
    DebugPrintf("%s: slot %d is outside the sprite table", operation, int(slot));
    return false;
}

}  // namespace

void cGameEngine::initSpriteTable() {
    s_sprites = newObjectArray(SPRITE_SLOT_COUNT);
    s_spriteState = newByteArray(SPRITE_SLOT_COUNT);
    s_spritePalettes = newByteArray(SPRITE_SLOT_COUNT);
    s_fonts = newObjectArray(FONT_COUNT);
    // -1 means that no slot is being processed; processSpriteRequests puts it back after a batch.
    s_spriteLoading = -1;
    // The cache arrays are made before initModuleCache is called for their slots: CACHE_SPRITES
    // serves the banks of the table, CACHE_FONTS the fonts of loadFonts.
    ASprite::s_cacheKeys = newObjectArray(ASprite::kCacheSlots);
    ASprite::s_cacheImages = newObjectArray(ASprite::kCacheSlots);
    ASprite::s_cacheNext = newIntArray(ASprite::kCacheSlots);
    ASprite::s_cacheSize = newIntArray(ASprite::kCacheSlots);
    ASprite::initModuleCache(CACHE_SPRITES, CACHE_SPRITES_SIZE);
    ASprite::initModuleCache(CACHE_FONTS, CACHE_FONTS_SIZE);
}

// Only records the request in the slot's two bytes; nothing is read or freed until
// processSpriteSlot runs. A slot holds one request, so a newly accepted one replaces a waiting one
// together with its palettes: loads with mask 1 and then mask 2 leave only palette 1 asked for.
void cGameEngine::requestSprite(int32_t slot, int32_t request, int32_t, int32_t mask) {
    if (!slotInTable(slot, "cGame.requestSprite")) return;
    // A stray bit would be merged into the state byte below, where it could pass for another mark.
    if (request & ~SPRITE_REQ_MASK) {
        DebugPrintf("cGame.requestSprite: request %d for slot %d is not a request", int(request), int(slot));
        return;
    }
    mask &= (1 << SPRITE_PALETTES) - 1;
    // The bytes are signed; without the uint8_t cast a set top bit would spread into the upper
    // bits of the int.
    const int32_t state = uint8_t(s_spriteState->data()[slot]);
    const int32_t palettes = uint8_t(s_spritePalettes->data()[slot]);
    const bool loaded = state & SPRITE_LOADED;
    // A load is dropped only when the bank is in and the whole mask is ready: with palettes 0 and
    // 1 ready, mask 3 returns here, but mask 4 is queued.
    if (request == SPRITE_REQ_LOAD && loaded && (palettes & mask) == mask) return;
    if (request == SPRITE_REQ_UNLOAD && !loaded) return;
    s_spriteState->data()[slot] = int8_t((state & SPRITE_LOADED) | request | SPRITE_PENDING);
    // Ready palettes are the low SPRITE_PALETTES bits, asked ones the bits above. The shift leaves
    // the low bits 0, so a queued request also forgets which palettes were ready.
    s_spritePalettes->data()[slot] = int8_t(mask << SPRITE_PALETTES);
}

// Carries out the request waiting on one slot. For a load the sprite pack must already be open,
// because the slot number serves as the entry number.
void cGameEngine::processSpriteSlot(int32_t slot) {
    if (!slotInTable(slot, "cGame.processSpriteSlot")) return;
    const int32_t state = uint8_t(s_spriteState->data()[slot]);
    const int32_t request = state & SPRITE_REQ_MASK;
    int32_t palettes = uint8_t(s_spritePalettes->data()[slot]);
    auto* sprite = static_cast<ASprite*>(s_sprites->data()[slot]);
    if (request == SPRITE_REQ_LOAD) {
        if (sprite == nullptr) {
            sprite = newObject<ASprite>();
            // Returning here leaves the request bits set, so the next batch tries the slot again.
            if (sprite == nullptr) {
                DebugPrintf("cGame.processSpriteSlot: no memory for the bank of slot %d", int(slot));
                return;
            }
            s_sprites->data()[slot] = sprite;
        }
        // A bank that already has image data is not read again; the request then only works on its
        // palettes.
        if (sprite->imageData == nullptr) {
            ByteArray* data = readPackEntry(slot);
            // An empty entry is a slot the data leaves unfilled: it loads
            // as an empty bank without a word; only a missing entry is told.
            if (data == nullptr) DebugPrintf("cGame.processSpriteSlot: slot %d has no bank", int(slot));
            else if (data->m_length == 0) data = nullptr;
            sprite->load(data, 0, 0xFFFFFF, true);
        }
        sprite->allocImageCache(CACHE_SPRITES);
        // Each asked palette is selected once and its bit moves from asked to ready. Mask 5
        // selects palettes 0 and 2 in turn, and palette 2 stays the current one.
        for (int32_t p = 0; p < SPRITE_PALETTES; ++p) {
            const int32_t asked = 1 << (SPRITE_PALETTES + p), ready = 1 << p;
            if (!(palettes & asked) || (palettes & ready)) continue;
            sprite->setCurrentPalette(p);
            palettes = (palettes | ready) & ~asked;
        }
        s_spritePalettes->data()[slot] = int8_t(palettes);
        // With the request bits cleared, the next batch does not repeat the load.
        s_spriteState->data()[slot] = int8_t((state & ~SPRITE_REQ_MASK) | SPRITE_LOADED);
    } else if (request == SPRITE_REQ_UNLOAD) {
        // The request cleared the ready palettes, so the bank goes whole
        // (freeImages also clears its entries of the global cache slot).
        if (sprite != nullptr) sprite->freeImages();
        // Both bytes return to 0 along with the reference, so a later load starts with a new
        // ASprite.
        s_sprites->data()[slot] = nullptr;
        s_spritePalettes->data()[slot] = 0;
        s_spriteState->data()[slot] = 0;
    }
}

void cGameEngine::processSpriteRequests() {
    if (!tableReady("cGame.processSpriteRequests")) {
        s_spriteLoading = -1;
        return;
    }
    // Opening the current pack again costs nothing.
    openPack(getStringConstant(PACK_SPRITES));
    for (int32_t slot = 0; slot < SPRITE_SLOT_COUNT; ++slot) {
        s_spriteLoading = slot;
        processSpriteSlot(slot);
    }
    closePack();
    // Entry numbers count within the open pack, so the packs are switched before the mapping sets
    // are read.
    openPack(getStringConstant(PACK_MODULE_MAPS));
    for (const MappingSets& m : kMappingSets) {
        ASprite* sprite = spriteAt(m.slot);
        // A slot without a bank is passed over; the batch that loads it fills its sets, since the
        // slots are processed first.
        if (sprite == nullptr) continue;
        for (int32_t set = 0; set < m.sets; ++set) sprite->setModuleMapping(set, readPackEntry(m.firstEntry + set));
    }
    closePack();
    s_spriteLoading = -1;
}

// The banks of the table are only queued here and go in the next batch, while the portrait, held
// outside the table, is freed at once.
void cGameEngine::unloadAllSprites() {
    for (int32_t slot = 0; slot < SPRITE_SLOT_COUNT; ++slot) {
        if (slot != SPRITE_UI && slot != SPRITE_COMMON) requestSprite(slot, SPRITE_REQ_UNLOAD, 0, 15);
    }
    s_portraitSprite = releaseSprite(s_portraitSprite);
}

// The result is null in every case, so a caller can free the sprite and clear its own reference in
// one assignment.
ASprite* cGameEngine::releaseSprite(ASprite* sprite) {
    if (sprite == nullptr) return nullptr;
    const int32_t palette = gameStateWord(GameState::CHARACTER);
    // The character word indexes the cache directly, so it is checked against the length first.
    if (sprite->imageCache != nullptr && palette >= 0 && palette < sprite->imageCache->m_length)
        sprite->imageCache->data()[palette] = nullptr;
    sprite->freeImages();
    return nullptr;
}

// Entry 0 of the pack is the character map and font f is entry f + 1, so font 2 comes from entry
// 3. A repeated call keeps the array and replaces its fonts.
void cGameEngine::loadFonts() {
    if (!usable(s_fonts) || s_fonts->m_length < FONT_COUNT) s_fonts = newObjectArray(FONT_COUNT);
    if (!usable(s_fonts)) return;
    openPack(getStringConstant(PACK_FONTS));
    s_fontCharMap = readPackArray(0);
    if (s_fontCharMap != nullptr && s_fontCharMap->m_classId != ClassId::ShortArray)
        DebugPrintf("cGame.loadFonts: the character map is not a short array");
    for (int32_t f = 0; f < FONT_COUNT; ++f) {
        ASprite* font = newObject<ASprite>();
        s_fonts->data()[f] = font;
        // A font that could not be allocated stays a null element, which the later passes skip.
        if (font == nullptr) continue;
        ByteArray* data = readPackEntry(f + 1);
        if (data == nullptr) DebugPrintf("cGame.loadFonts: font %d has no bank", int(f));
        font->load(data, 0, 0xFFFFFF, true);
        font->allocImageCache(CACHE_FONTS);
    }
    // The fonts get the one character map before any of their module images is built.
    for (int32_t f = 0; f < FONT_COUNT; ++f) {
        if (auto* font = static_cast<ASprite*>(s_fonts->data()[f])) font->setCharMap(s_fontCharMap);
    }
    if (auto* titles = static_cast<ASprite*>(s_fonts->data()[2])) titles->lineSpacing = 2;
    for (int32_t f = 0; f < FONT_COUNT; ++f) {
        auto* font = static_cast<ASprite*>(s_fonts->data()[f]);
        if (font == nullptr) continue;
        for (int32_t p = 0; p < font->paletteCount; ++p) font->buildModuleImage(p, 0, -1, -1);
    }
    closePack();
}
