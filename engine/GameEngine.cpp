/*
 * Holds the one block of storage behind the engine's static members, registers its object
 * references with the collector, and provides two guarded lookups into it. The header's reference
 * members alias the fields of this block, so code that writes s_sprites or s_gameState through the
 * class changes what the lookups read. Both tables can still be null early in a run, and the
 * lookups turn that, like an index out of range, into a neutral answer instead of a bad read.
 */
#include "engine/GameEngine.h"

#include "engine/ASprite.h"
#include "runtime/StaticClass.h"

// Static storage starts zeroed, so references are null and counters 0 before any set-up runs. A
// field added to the struct that holds a collected object also needs an entry in the list below,
// or an object held only there could be collected while in use. Plain numbers and flags stay out,
// as does s_lzmaError, which points to a literal.
cGameEngineStatics cGameEngine_statics;
// Every reference field of the run, so the collector roots it.
TV_STATIC_RUN(ClassId::cGame, cGameEngine_statics,
              // data packs
              &cGameEngineStatics::s_packName, &cGameEngineStatics::s_packStream,
              &cGameEngineStatics::s_packPartFirst, &cGameEngineStatics::s_packOffsets,
              &cGameEngineStatics::s_skipBuffer,
              // text packs
              &cGameEngineStatics::s_textData, &cGameEngineStatics::s_textOffsets,
              &cGameEngineStatics::s_textCount, &cGameEngineStatics::s_textTableOfEntry,
              &cGameEngineStatics::s_textEncoding,
              // LZMA decoder
              &cGameEngineStatics::s_lzmaIn, &cGameEngineStatics::s_lzmaProbs,
              &cGameEngineStatics::s_lzmaOut,
              // fixed-point math and random numbers
              &cGameEngineStatics::s_cosTable, &cGameEngineStatics::s_mathTable2,
              &cGameEngineStatics::s_random,
              // drawing routines
              &cGameEngineStatics::s_graphics, &cGameEngineStatics::s_overlayTile,
              &cGameEngineStatics::s_tileBuffer, &cGameEngineStatics::s_tileImage,
              // statics of the game that the engine reads
              &cGameEngineStatics::s_gameState, &cGameEngineStatics::s_partyNames,
              &cGameEngineStatics::s_portraitSprite, &cGameEngineStatics::s_camera,
              &cGameEngineStatics::s_display
              // sprite table
              , &cGameEngineStatics::s_sprites, &cGameEngineStatics::s_spriteState,
              &cGameEngineStatics::s_spritePalettes, &cGameEngineStatics::s_fonts,
              &cGameEngineStatics::s_fontCharMap
              // sprite fonts and text boxes
              , &cGameEngineStatics::s_textBoxes, &cGameEngineStatics::s_textBoxLines,
              &cGameEngineStatics::s_textBoxTexts, &cGameEngineStatics::s_formatBuffer
              // tile layers
              , &cGameEngineStatics::s_tileMapA, &cGameEngineStatics::s_tileMapB
              , &cGameEngineStatics::s_tileProps
              // game sound control
              , &cGameEngineStatics::s_soundTypes, &cGameEngineStatics::s_channelWatch
              // loading steps
              , &cGameEngineStatics::s_newBadgeImage, &cGameEngineStatics::s_menuItems
              , &cGameEngineStatics::s_nameList0, &cGameEngineStatics::s_nameList1
              , &cGameEngineStatics::s_nameList2, &cGameEngineStatics::s_phaseLengths
              , &cGameEngineStatics::s_scripts, &cGameEngineStatics::s_opcodeLengths
              , &cGameEngineStatics::s_eventConditions, &cGameEngineStatics::s_weatherTables
              , &cGameEngineStatics::s_weatherColors, &cGameEngineStatics::s_speedBands
              , &cGameEngineStatics::s_stockRates, &cGameEngineStatics::s_reserveRates
              , &cGameEngineStatics::s_conditionRates, &cGameEngineStatics::s_actorKinds
              , &cGameEngineStatics::s_pathSteps, &cGameEngineStatics::s_pathConditions
              , &cGameEngineStatics::s_objectiveDefs, &cGameEngineStatics::s_skyColorTable
              , &cGameEngineStatics::s_itemTable, &cGameEngineStatics::s_catalogueSurcharge
              , &cGameEngineStatics::s_catalogueGroups, &cGameEngineStatics::s_mapMarkerTable
              , &cGameEngineStatics::s_mapPanelItems, &cGameEngineStatics::s_chanceTable
              , &cGameEngineStatics::s_legs, &cGameEngineStatics::s_locationTexts
              , &cGameEngineStatics::s_legEventFilter, &cGameEngineStatics::s_legEntries
              , &cGameEngineStatics::s_addedLegEntries, &cGameEngineStatics::s_conversation
              , &cGameEngineStatics::s_choices, &cGameEngineStatics::s_minigameParams
              , &cGameEngineStatics::s_pipeLayouts, &cGameEngineStatics::s_panningTable
              );

// The answer 0 can mean a stored zero, an index out of range or no game state at all; a caller
// that must tell them apart has to look at s_gameState itself.
int32_t cGameEngine::gameStateWord(int32_t i) {
    IntArray* words = s_gameState;
    // The limit is the array's real length, not GameState::COUNT. With 84 words, index 83 is read
    // and 84 answers 0.
    if (words == nullptr || i < 0 || i >= words->m_length) return 0;
    return words->data()[i];
}

// Callers must test the answer, since an empty slot and a slot number outside the table both give
// null.
ASprite* cGameEngine::spriteAt(int32_t slot) {
    ObjectArray* table = s_sprites;
    // The null test comes first because the length is read from the table. With 124 slots, 123 is
    // the last one accepted.
    if (table == nullptr || slot < 0 || slot >= table->m_length) return nullptr;
    // The cast is unchecked, so the table must hold nothing but ASprite objects or null; a null
    // entry passes through as null.
    return static_cast<ASprite*>(table->data()[slot]);
}
