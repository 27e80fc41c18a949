// The engine's half of the game canvas: every static member the engine gives
// cGame. The game's cGame derives from cGameEngine, so cGame::openPack and
// cGame::s_lzmaOut name these members.
//
// The statics live in one run (cGameEngineStatics, class id cGame, cleared at
// start-up); cGameEngine names each field with a static reference member.
// Every reference field is listed with the run in GameEngine.cpp so that the
// collector roots it. Each source file keeps its own section below.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class String;
class java_io_InputStream;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class java_util_Random;
class javax_microedition_lcdui_Display;
class ASprite;
class Object;
class TNLibPlayer;

struct cGameEngineStatics {
    // ---- data packs and typed arrays (Pack.cpp) ---------------------------------
    String* s_packName;                 // the current pack; null when none
    java_io_InputStream* s_packStream;  // the open part; null when closed
    int32_t s_packPos;                  // bytes the stream has given since it opened
    int16_t s_packEntryCount;
    int16_t s_packPartCount;
    ShortArray* s_packPartFirst;        // first entry of each part
    int32_t s_packPart;                 // the part of s_packOffsets and the stream
    IntArray* s_packOffsets;            // that part's offset table
    int32_t s_packEntryType;            // type of the entry last sought
    bool s_packEntryPacked;
    ByteArray* s_skipBuffer;            // 256 bytes, made on first use
    int32_t s_bytesRead;                // bytes taken by readByte and readFully

    // ---- text packs and text ids (TextPack.cpp) -----------------------------------
    ObjectArray* s_textData;         // per table its string bytes (byte[])
    ObjectArray* s_textOffsets;      // per table count + 1 offsets (int[])
    IntArray* s_textCount;           // per table its number of strings
    IntArray* s_textTableOfEntry;    // per text-pack entry the table it filled, -1
    String* s_textEncoding;          // string-pool entry 18

    // ---- LZMA decoder (Lzma.cpp) ----------------------------------------------
    ByteArray* s_lzmaIn;       // the compressed stream
    int32_t s_lzmaInLength;
    int32_t s_lzmaInPos;       // next input byte of the range decoder
    uint32_t s_lzmaRange;
    uint32_t s_lzmaCode;
    int32_t s_lzmaExtraBytes;  // 1 once the range decoder read past the input
    ShortArray* s_lzmaProbs;   // the probability models
    ByteArray* s_lzmaOut;      // the output, also the dictionary
    const char* s_lzmaError;   // why the last decode failed (a literal), or null

    // ---- fixed-point math, angles and random numbers (FixedMath.cpp) -----------
    IntArray* s_cosTable;    // cosine of angles 0 to 64, 8.8
    IntArray* s_mathTable2;  // entry 1 of the tables pack
    int32_t s_bezierX;
    int32_t s_bezierY;
    // Set by the game shell: the shared generator and the back-buffer size.
    java_util_Random* s_random;
    int32_t s_screenWidth;
    int32_t s_screenHeight;

    // ---- drawing routines (Drawing.cpp) ----------------------------------------
    javax_microedition_lcdui_Graphics* s_graphics;  // set by the game shell
    IntArray* s_overlayTile;                        // 16 x 16 of one colour
    int32_t s_tileColor;                            // colour of s_tileImage
    IntArray* s_tileBuffer;                         // the pixels it was made from
    javax_microedition_lcdui_Image* s_tileImage;    // 40 x 40 translucent tile
    // ---- statics of the game that the engine reads ------------------------------
    // The game shell and the journey own their meaning and set them; they
    // start zero (null) until then.
    IntArray* s_gameState;          // the 84 game-state words; null before a journey
    ObjectArray* s_partyNames;      // String[5], by entity type - 13
    ASprite* s_portraitSprite;      // the conversation screen's speaker bank
    Object* s_camera;               // the scene's camera entity
    int32_t s_musicCheckTime;       // ms since channel 0 was last started
    int32_t s_options;              // OptionBit set
    bool s_paused;
    bool s_menuMoved;
    bool s_pointerPressed;
    bool s_pointerDragged;
    int64_t s_frameClock;           // currentTimeMillis at the start of the frame
    int32_t s_frameTime;            // ms since the previous frame, 0 to 1000
    javax_microedition_lcdui_Display* s_display;

    // ---- sprite table (SpriteTable.cpp) -----------------------------------------
    ObjectArray* s_sprites;        // ASprite[124]: the bank of each slot, null when empty
    ByteArray* s_spriteState;      // per slot: request bits, SPRITE_LOADED, SPRITE_PENDING
    ByteArray* s_spritePalettes;   // per slot: palettes asked for << 4 | palettes made ready
    int32_t s_spriteLoading;       // slot of the running batch; -1 when idle
    ObjectArray* s_fonts;          // ASprite[3]
    Array* s_fontCharMap;          // the fonts' character map (short[]), as read

    // ---- sprite fonts and text boxes (ASpriteFont.cpp, TextBoxes.cpp) -----------
    ObjectArray* s_textBoxes;      // int[11] per slot: the TextBox records
    ObjectArray* s_textBoxLines;   // short[] per slot: its own line table
    ObjectArray* s_textBoxTexts;   // String per slot, parameters expanded; null = free
    String* s_formatBuffer;        // the last text formatText built

    // ---- tile layers (TileLayers.cpp) --------------------------------------------
    ByteArray* s_tileMapA;   // the tile map of the loaded layer
    ByteArray* s_tileMapB;   // its second map
    ByteArray* s_tileProps;  // 4 bits a tile number, the even one high

    // ---- game sound control (SoundControl.cpp) -----------------------------------
    int32_t s_soundVolume;        // volume sent with every play; 100
    int32_t s_musicOverride;      // -1, or a sound playPhaseMusic plays once instead
    int32_t s_soundFlags;         // SOUND_FLAG_* bits
    int64_t s_musicMoodTime;      // currentTimeMillis of the last tempo change
    ObjectArray* s_soundTypes;    // the content-type names, byte[] each
    ObjectArray* s_channelWatch;  // long[5][2]: the frame's watch of channels 0 to 4
    int64_t s_nextVibrateTime;    // frame clock the next vibration must pass

    // ---- loading steps (LoadingSteps.cpp) ----------------------------------------
    int32_t s_loadStep;     // step number given to the step function (0 first)
    int32_t s_loadSteps;    // number of steps of the target screen
    bool s_loadDone;        // set by the step function when its step is finished
    int32_t s_loadMissing;  // things the steps could not read since step 0
    char s_loadProblem[160];  // what was missing or failed last; "" when nothing
    // The tables the steps fill; their owners give them meaning.
    javax_microedition_lcdui_Image* s_newBadgeImage;  // the front end's "new" badge
    ObjectArray* s_menuItems;        // short[] lists of item text ids
    ShortArray* s_nameList0;         // name text ids of companion look 0
    ShortArray* s_nameList1;
    ShortArray* s_nameList2;
    ShortArray* s_phaseLengths;      // day, night, status-change ms
    ObjectArray* s_scripts;          // short[316]: a script per script id
    ByteArray* s_opcodeLengths;      // by opcode
    ObjectArray* s_eventConditions;  // short[] per event
    ObjectArray* s_weatherTables;    // byte[] per weather - 1
    IntArray* s_weatherColors;       // per weather - 1
    ObjectArray* s_speedBands;       // byte[] rows: the start choice's row
    ObjectArray* s_stockRates;       // byte[] rows: the start choice's row
    ByteArray* s_reserveRates;       // the start choice's row
    ByteArray* s_conditionRates;     // the start choice's row
    ObjectArray* s_actorKinds;       // int[] rows
    ObjectArray* s_pathSteps;        // short[] per path
    ObjectArray* s_pathConditions;   // short[] per path
    ObjectArray* s_objectiveDefs;    // short[] per objective
    ObjectArray* s_skyColorTable;    // int[] per sky phase
    ObjectArray* s_itemTable;        // int[] per item id
    IntArray* s_catalogueSurcharge;  // per place
    ObjectArray* s_catalogueGroups;  // int[] of item ids per place
    ObjectArray* s_mapMarkerTable;   // int[] per route location
    ShortArray* s_mapPanelItems;     // frame numbers of the map strip
    ByteArray* s_chanceTable;        // percent by chance index
    ObjectArray* s_legs;             // short[] per route location; read once
    ObjectArray* s_locationTexts;    // short[] rows; read once
    ObjectArray* s_legEventFilter;   // short[] per route location; read once
    ObjectArray* s_legEntries;       // Object[] of short[7] per route location
    ObjectArray* s_addedLegEntries;  // short[44][5][7], saved; owned by the journey
    IntArray* s_conversation;        // int[5]
    ObjectArray* s_choices;          // int[10][8]
    ObjectArray* s_minigameParams;   // int[] rows of the running minigame
    IntArray* s_pipeLayouts;         // 38 words per level
    Array* s_panningTable;           // the panning minigame's table
};
extern cGameEngineStatics cGameEngine_statics;

class cGameEngine {
public:
    // ---- data packs and typed arrays (Pack.cpp) ---------------------------------
    //
    // One current pack for the whole game, game thread only: openPack, any
    // number of readPackEntry and readPackArray calls in any order, closePack.
    // The stream only moves forward: a backward seek reopens the part file
    // and reads up to the position. A pack or entry that cannot be read is
    // logged (naming the pack and entry) and reads as null; nothing loops
    // on a stream that has ended.

    // String-pool entries of the pack names.
    static constexpr int32_t PACK_LOCATIONS = 176;
    static constexpr int32_t PACK_SPRITES = 178;
    static constexpr int32_t PACK_MODULE_MAPS = 179;
    static constexpr int32_t PACK_FONTS = 180;
    static constexpr int32_t PACK_PORTRAITS = 182;
    static constexpr int32_t PACK_GAMEDATA = 183;
    static constexpr int32_t RES_SOUND_TYPES = 185;
    static constexpr int32_t PACK_SOUNDS = 186;
    static constexpr int32_t PACK_TEXTS = 196;
    static constexpr int32_t PACK_MENU_IMAGE = 198;
    static constexpr int32_t PACK_TABLES = 199;
    static constexpr int32_t STR_PACK_PART_SUFFIX = 243;

    // Makes the pack current: nothing when it already is (also after
    // closePack); otherwise closes the current one and reads the header and
    // part 0's offset table. A missing or malformed pack is logged and
    // leaves no pack current.
    static void openPack(String* name);
    // Positions the stream at the entry's payload and sets its type and
    // packed flag; answers the payload length, 0 for an empty entry, -1
    // (logged) when the entry cannot be reached.
    static int32_t seekPackEntry(int32_t entry);
    // The payload, unpacked when packed; byte[0] for an empty entry; null
    // (logged) when it cannot be read or unpacked.
    static ByteArray* readPackEntry(int32_t entry);
    // The entry as a typed array (byte[], short[], int[] or Object[]); null
    // (logged) for an empty or unreadable entry and for a stored array that
    // runs past its entry.
    static Array* readPackArray(int32_t entry);
    // Closes the stream (the pack stays current), then asks for a collection.
    static void closePack();
    // The next byte (0 to 255), -1 at the end of the data.
    static int32_t readPackByte();
    // Fills dst[offset ..] with length bytes; answers how many arrived (fewer
    // when the stream ended or failed first).
    static int32_t readPackBytes(ByteArray* dst, int32_t offset, int32_t length);
    // Consumes count bytes; false when the stream ended first.
    static bool skipPackBytes(int32_t count);
    // Moves to an absolute position of the current part's file; false when
    // the part cannot be reopened or ends before it.
    static bool seekPack(int32_t position);
    // Reads the offset table of s_packPart at the stream's position; false
    // (logged, table null) when it is cut short or not ascending.
    static bool readPartOffsets();
    static java_io_InputStream* getResourceAsStream(String* name);

    // Little-endian readers on any stream. readByte answers -1 at the end;
    // the others make java_io_EOFException pending when the stream ends
    // inside them. Exceptions of the stream stay pending for the caller.
    static int32_t readByte(java_io_InputStream* in);
    // 0 to 65535.
    static int32_t readShortLE(java_io_InputStream* in);
    static int32_t readIntLE(java_io_InputStream* in);
    // Reads until length bytes are in dst[offset ..]; answers the count, which
    // is below length (with java_io_EOFException pending) when a read answers
    // 0 or -1 first. Every byte read is added to s_bytesRead.
    static int32_t readFully(java_io_InputStream* in, ByteArray* dst, int32_t offset,
                             int32_t length);
    // A typed array; null when the stream ends anywhere inside it, when it
    // nests deeper than packformat::kMaxDepth or when no memory is left. An
    // element whose read raises another exception is null and its list reads
    // on. Clears the stream's exceptions; the stream stays right after the
    // bytes read.
    static Array* readArray(java_io_InputStream* in);

    static inline String*& s_packName = cGameEngine_statics.s_packName;
    static inline java_io_InputStream*& s_packStream = cGameEngine_statics.s_packStream;
    static inline int32_t& s_packPos = cGameEngine_statics.s_packPos;
    static inline int16_t& s_packEntryCount = cGameEngine_statics.s_packEntryCount;
    static inline int16_t& s_packPartCount = cGameEngine_statics.s_packPartCount;
    static inline ShortArray*& s_packPartFirst = cGameEngine_statics.s_packPartFirst;
    static inline int32_t& s_packPart = cGameEngine_statics.s_packPart;
    static inline IntArray*& s_packOffsets = cGameEngine_statics.s_packOffsets;
    static inline int32_t& s_packEntryType = cGameEngine_statics.s_packEntryType;
    static inline bool& s_packEntryPacked = cGameEngine_statics.s_packEntryPacked;
    static inline ByteArray*& s_skipBuffer = cGameEngine_statics.s_skipBuffer;
    static inline int32_t& s_bytesRead = cGameEngine_statics.s_bytesRead;

    // ---- text packs and text ids (TextPack.cpp) -----------------------------------
    //
    // A text id is table << 11 | index (16 tables of at most 2048 strings).
    // Texts stay encoded and are decoded by getString. Game thread only.

    // A new String decoded with s_textEncoding; null for an empty text, a
    // table that is not loaded or an index beyond its count.
    static String* getString(int32_t textId);
    // Frees the table the entry loaded before, then loads the entry's text
    // pack (making the tables on first use). Entries 0 to 15 only.
    static void loadTextPack(String* pack, int32_t entry);
    // The same into tables that exist already (nothing is freed first);
    // nothing before the first loadTextPack.
    static void reloadTextPack(String* pack, int32_t entry);
    // Parses one text pack into its table and answers the table, or -1 when
    // the table byte, count or offsets cannot be read or are malformed (the
    // table is then left as it was). A count above 2048 keeps the first 2048
    // strings and skips the other offsets. limit: the most bytes the pack
    // may take (its entry's size); a pack claiming more is malformed.
    static int32_t readTextPack(java_io_InputStream* in, int32_t limit = 0x7FFFFFFF);
    // Frees the table the entry loaded.
    static void unloadTextPack(int32_t entry);

    static inline ObjectArray*& s_textData = cGameEngine_statics.s_textData;
    static inline ObjectArray*& s_textOffsets = cGameEngine_statics.s_textOffsets;
    static inline IntArray*& s_textCount = cGameEngine_statics.s_textCount;
    static inline IntArray*& s_textTableOfEntry = cGameEngine_statics.s_textTableOfEntry;
    static inline String*& s_textEncoding = cGameEngine_statics.s_textEncoding;

    // ---- LZMA decoder (Lzma.cpp) ----------------------------------------------
    //
    // One decoder for the whole game, game thread only. A packed entry is the
    // 13-byte header (properties, dictionary size, 64-bit output size) and
    // the stream, which has no end code: decoding stops when the output is
    // full. The decoder trusts nothing: properties above 224, an output size
    // of 2^31 or more, a distance beyond the bytes produced and a stream that
    // ends before the output is full are data errors.

    // Reads length bytes from in with readFully (all of them, also for an
    // entry it then refuses, unless there is no memory for them) and decodes
    // them into s_lzmaOut; then drops the input and models and asks for a
    // collection. On any failure s_lzmaOut
    // is null and s_lzmaError says why (the caller logs it with the pack and
    // entry); a stream exception stays pending for the caller.
    static void lzmaDecompress(java_io_InputStream* in, int32_t length);
    // The decode loop over s_lzmaProbs (probBytes bytes) into s_lzmaOut
    // (outSize bytes); false, with s_lzmaError set, on a data error.
    static bool lzmaDecode(int32_t probBytes, int32_t lc, int32_t lp, int32_t pb,
                           ByteArray* input, int32_t outSize);
    // Starts the range decoder on input's first length bytes (s_lzmaIn).
    static void rcInit(ByteArray* input, int32_t length);
    // The next input byte; past the end 0xFF and s_lzmaExtraBytes = 1.
    static int32_t rcReadByte();
    static int32_t rcDecodeBit(int32_t probIndex);
    static int32_t rcBitTreeDecode(int32_t base, int32_t bits);
    static int32_t rcReverseBitTreeDecode(int32_t base, int32_t bits);
    static int32_t rcDecodeDirectBits(int32_t bits);
    // 256 to 511; the caller keeps the low 8 bits.
    static int32_t lzmaLiteralDecode(int32_t base);
    static int32_t lzmaLiteralDecodeMatch(int32_t base, int32_t matchByte);
    // 0 to 271.
    static int32_t lzmaLenDecode(int32_t base, int32_t posState);

    static inline ByteArray*& s_lzmaIn = cGameEngine_statics.s_lzmaIn;
    static inline int32_t& s_lzmaInLength = cGameEngine_statics.s_lzmaInLength;
    static inline int32_t& s_lzmaInPos = cGameEngine_statics.s_lzmaInPos;
    static inline uint32_t& s_lzmaRange = cGameEngine_statics.s_lzmaRange;
    static inline uint32_t& s_lzmaCode = cGameEngine_statics.s_lzmaCode;
    static inline int32_t& s_lzmaExtraBytes = cGameEngine_statics.s_lzmaExtraBytes;
    static inline ShortArray*& s_lzmaProbs = cGameEngine_statics.s_lzmaProbs;
    static inline ByteArray*& s_lzmaOut = cGameEngine_statics.s_lzmaOut;
    static inline const char*& s_lzmaError = cGameEngine_statics.s_lzmaError;

    // ---- fixed-point math, angles and random numbers (FixedMath.cpp) -----------
    //
    // 8.8 fixed point, 256 angle units per circle. Results wrap like 32-bit
    // ints. Game thread, except getRandom.

    static constexpr int32_t s_scale = 256;
    static constexpr int32_t s_angleUnits = 256;
    static constexpr int32_t s_angle90 = 64;
    static constexpr int32_t s_angle180 = 128;
    static constexpr int32_t s_angle270 = 192;
    static constexpr int32_t s_angle360 = 256;

    // The engine's division: a divisor of 0 (it comes from data) is reported
    // as a runtime error naming the operation and answers 0; otherwise the
    // quotient truncated toward zero.
    static int64_t checkedDiv(int64_t a, int64_t b, const char* operation);

    // -1 for a negative a, else 1.
    static int32_t sign(int32_t a);
    // v held to the int's range (saved quantities that would pass its ends).
    static int32_t saturate(int64_t v);
    static int32_t abs(int32_t a);
    static int32_t fixedAdd(int32_t a, int32_t b);
    static int32_t fixedSub(int32_t a, int32_t b);
    // (a x b + 128) >> 8 in 64 bits.
    static int32_t fixedMul(int32_t a, int32_t b);
    // ((a x 512) / b + 1) >> 1; 0 (reported) for b = 0.
    static int32_t fixedDiv(int32_t a, int32_t b);
    // The largest r with r x r <= 256 x a; 0 for a negative a.
    static int32_t sqrt(int32_t a);
    // From the quarter-wave table; sine(a) is cos(64 - a). 0 (reported)
    // without a table.
    static int32_t cos(int32_t angle);
    // The point at t (0 to 256) of the quadratic curve, into s_bezierX and
    // s_bezierY. Coordinates must stay below 32768 in magnitude.
    static void bezierPoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t t);
    // Rectangles are int[4]: x, y, width, height, against the screen size.
    static void clampRectOrigin(IntArray* r);
    static bool isRectInsideScreen(IntArray* r);
    static bool isRectOffScreen(IntArray* r);
    // A value in min .. max - 1 from s_random (max itself when max equals
    // min, with no draw).
    static int32_t getRandom(int32_t min, int32_t max);
    // Reads the tables pack: entry 0 into s_cosTable, entry 1 into
    // s_mathTable2. A missing or malformed cosine table is logged and
    // leaves it null.
    static void loadMathTables();

    static inline IntArray*& s_cosTable = cGameEngine_statics.s_cosTable;
    static inline IntArray*& s_mathTable2 = cGameEngine_statics.s_mathTable2;
    static inline int32_t& s_bezierX = cGameEngine_statics.s_bezierX;
    static inline int32_t& s_bezierY = cGameEngine_statics.s_bezierY;
    static inline java_util_Random*& s_random = cGameEngine_statics.s_random;
    static inline int32_t& s_screenWidth = cGameEngine_statics.s_screenWidth;
    static inline int32_t& s_screenHeight = cGameEngine_statics.s_screenHeight;

    // ---- drawing routines (Drawing.cpp) ----------------------------------------
    //
    // Translucency, colour ramps and clipped or transformed image drawing
    // built on Graphics. Game thread only, inside the frame's paint.

    static constexpr int32_t kOverlayTileSize = 16;
    static constexpr int32_t kTranslucentTileSize = 40;
    static constexpr int32_t kGradientBands = 10;

    // c0 at t = 0 to c1 at t = tMax (t clamped); alpha 0xFF unless withAlpha.
    // A tMax below 1 answers c1.
    static int32_t lerpColor(int32_t c0, int32_t c1, int32_t t, int32_t tMax, bool withAlpha);
    static void setOverlayColor(int32_t colour);
    // Covers the rectangle with the overlay tile on s_graphics, inside its clip.
    static void drawOverlay(int32_t x, int32_t y, int32_t w, int32_t h);
    static void makeTranslucentTile(int32_t colour);
    // Tiles s_tileImage over the rectangle inside g's clip; the clip is restored.
    static void fillTranslucentRect(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t w,
                                    int32_t h);
    // Ten bands over the screen width from y: the first c0, the last c1;
    // the last band ends at y + h (x and w are not used). Heights below 10
    // draw one band of c0.
    static void fillGradient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c0, int32_t c1);
    static IntArray* scalePixels(IntArray* src, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH);
    static javax_microedition_lcdui_Image* scaleImage(javax_microedition_lcdui_Image* img, int32_t w, int32_t h,
                                                      int32_t newW, int32_t newH);
    // drawRegion on s_graphics with the region cut to the image.
    static void drawImageRegion(javax_microedition_lcdui_Image* img, int32_t sx, int32_t sy, int32_t w, int32_t h,
                                int32_t transform, int32_t x, int32_t y, int32_t anchor);
    // drawRGB of the w x h block after transform 0 to 7 (quarter turns draw
    // h x w). A block the transform refuses draws nothing.
    static void drawTransformedRGB(javax_microedition_lcdui_Graphics* g, IntArray* rgb, int32_t offset,
                                   int32_t scan, int32_t x, int32_t y, int32_t w, int32_t h, bool processAlpha,
                                   int32_t unused, int32_t transform);
    static int32_t prepareTransformBuffer(javax_microedition_lcdui_Graphics* g, IntArray* rgb);
    static void getImageRGB(javax_microedition_lcdui_Image* img, IntArray* rgb, int32_t offset, int32_t scan,
                            int32_t x, int32_t y, int32_t w, int32_t h);
    static void setClip(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
    static void fillRect(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
    static void drawRect(int32_t x, int32_t y, int32_t w, int32_t h);

    static inline javax_microedition_lcdui_Graphics*& s_graphics = cGameEngine_statics.s_graphics;
    static inline IntArray*& s_overlayTile = cGameEngine_statics.s_overlayTile;
    static inline int32_t& s_tileColor = cGameEngine_statics.s_tileColor;
    static inline IntArray*& s_tileBuffer = cGameEngine_statics.s_tileBuffer;
    static inline javax_microedition_lcdui_Image*& s_tileImage = cGameEngine_statics.s_tileImage;

    // ---- statics of the game that the engine reads ------------------------------
    //
    // Game-state words the engine reads, and the option bits.
    struct GameState {
        static constexpr int32_t START_CHOICE = 0;
        static constexpr int32_t PACE = 1;
        static constexpr int32_t CHARACTER = 13;
        static constexpr int32_t SCENE = 35;
        static constexpr int32_t SELECTED_MEMBER = 78;
        static constexpr int32_t COUNT = 84;
    };
    struct OptionBit {
        static constexpr int32_t SOUND = 1;
        static constexpr int32_t VIBRATION = 4;
        static constexpr int32_t COMPLETED = 8;
    };
    // Word i of s_gameState; 0 while there is no game state or i is outside it.
    static int32_t gameStateWord(int32_t i);

    static inline IntArray*& s_gameState = cGameEngine_statics.s_gameState;
    static inline ObjectArray*& s_partyNames = cGameEngine_statics.s_partyNames;
    static inline ASprite*& s_portraitSprite = cGameEngine_statics.s_portraitSprite;
    static inline Object*& s_camera = cGameEngine_statics.s_camera;
    static inline int32_t& s_musicCheckTime = cGameEngine_statics.s_musicCheckTime;
    static inline int32_t& s_options = cGameEngine_statics.s_options;
    static inline bool& s_paused = cGameEngine_statics.s_paused;
    static inline bool& s_menuMoved = cGameEngine_statics.s_menuMoved;
    static inline bool& s_pointerPressed = cGameEngine_statics.s_pointerPressed;
    static inline bool& s_pointerDragged = cGameEngine_statics.s_pointerDragged;
    static inline int64_t& s_frameClock = cGameEngine_statics.s_frameClock;
    static inline int32_t& s_frameTime = cGameEngine_statics.s_frameTime;
    static inline javax_microedition_lcdui_Display*& s_display = cGameEngine_statics.s_display;

    // ---- sprite table (SpriteTable.cpp) -----------------------------------------
    //
    // Slot n holds the bank of entry n of the sprite pack. Screens post
    // requests; processSpriteRequests carries out those of every slot in one
    // batch and then refills the module-mapping sets of five banks. Game
    // thread only. Slots outside the table and request values that would
    // spoil the state bits are refused (logged).
    static constexpr int32_t SPRITE_SLOT_COUNT = 124;
    static constexpr int32_t SPRITE_REQ_LOAD = 1;
    static constexpr int32_t SPRITE_REQ_UNLOAD = 2;
    static constexpr int32_t SPRITE_REQ_MASK = 3;
    static constexpr int32_t SPRITE_LOADED = 0x04;
    static constexpr int32_t SPRITE_PENDING = 0x80;  // requested since last emptied
    static constexpr int32_t SPRITE_DIGITS = 14;
    static constexpr int32_t SPRITE_UI = 19;
    static constexpr int32_t SPRITE_COMMON = 53;
    static constexpr int32_t SPRITE_PALETTES = 4;  // palettes a request can name
    static constexpr int32_t FONT_COUNT = 3;
    static constexpr int32_t CACHE_SPRITES = 0;    // global image-cache slot of the banks
    static constexpr int32_t CACHE_FONTS = 1;
    static constexpr int32_t CACHE_SPRITES_SIZE = 300;
    static constexpr int32_t CACHE_FONTS_SIZE = 100;

    // The bank of a sprite-table slot; null when the slot is empty, the slot
    // is outside the table or the table does not exist yet.
    static ASprite* spriteAt(int32_t slot);
    // The engine's part of the game's set-up (cGame.init): an empty table of
    // 124 slots, three font slots, the idle batch marker and the two global
    // module-image cache slots (300 entries for the banks, 100 for the fonts).
    static void initSpriteTable();
    // Posts a request (1 load, 2 unload) for the next batch; mask: palettes
    // 0 to 3 (bits 0-3). flags is not used. A load of a slot loaded with every
    // palette of the mask and an unload of a slot that is not loaded change
    // nothing; requests 0 and 3 are stored and ignored by the batch.
    static void requestSprite(int32_t slot, int32_t request, int32_t flags, int32_t mask);
    // Carries out the requests of all slots from the sprite pack, then fills
    // the module-mapping sets from the module-maps pack; ends with
    // s_spriteLoading -1.
    static void processSpriteRequests();
    // Carries out one slot's request from the current pack (the caller has
    // opened the sprite pack).
    static void processSpriteSlot(int32_t slot);
    // Unload requests for every slot but SPRITE_UI and SPRITE_COMMON, and the
    // portrait bank released.
    static void unloadAllSprites();
    // Frees a bank held outside the table; answers null for the caller to store.
    static ASprite* releaseSprite(ASprite* sprite);
    // The character map and the three fonts from the fonts pack, every
    // palette's images built at once.
    static void loadFonts();

    static inline ObjectArray*& s_sprites = cGameEngine_statics.s_sprites;
    static inline ByteArray*& s_spriteState = cGameEngine_statics.s_spriteState;
    static inline ByteArray*& s_spritePalettes = cGameEngine_statics.s_spritePalettes;
    static inline int32_t& s_spriteLoading = cGameEngine_statics.s_spriteLoading;
    static inline ObjectArray*& s_fonts = cGameEngine_statics.s_fonts;
    static inline Array*& s_fontCharMap = cGameEngine_statics.s_fontCharMap;

    // ---- sprite fonts and text boxes (ASpriteFont.cpp, TextBoxes.cpp) -----------
    //
    // Ten text-box slots, each a text with its parameters expanded and wrapped
    // for its box. Game thread only. Slots outside 0 to 9, fonts outside 0 to
    // 2 and missing tables are ignored by every operation.
    static constexpr int32_t TEXT_BOX_COUNT = 10;
    static constexpr int32_t TEXT_BOX_WORDS = 11;
    struct TextBox {
        static constexpr int32_t TEXT_ID = 0;
        static constexpr int32_t X = 1;  // centre of the box
        static constexpr int32_t Y = 2;
        static constexpr int32_t WIDTH = 3;
        static constexpr int32_t HEIGHT = 4;
        static constexpr int32_t FONT = 6;
        static constexpr int32_t FIRST_LINE = 7;  // -1 hides the box
        static constexpr int32_t PAGE_LINES = 8;
        static constexpr int32_t LENGTH = 9;
        static constexpr int32_t REVEALED = 10;   // -1: no reveal
    };
    static constexpr int32_t STR_EMPTY = 14;
    static constexpr int32_t STR_VERSION_PROPERTY = 177;  // the property %v shows

    // The font's palette selected, then the text drawn on s_graphics with the
    // palette kept, so the font ends on that palette.
    static void drawFontString(int32_t font, int32_t palette, String* text, int32_t x, int32_t y, int32_t anchor);
    // Digits, '/' and 'X' from the digits bank (frame c - 47, so '/' is 0,
    // 'X' 11, plus 12 x set), each character one frame-1 width plus 1 further; other
    // characters take their step and draw nothing. Anchor bits: 1 centres,
    // else 8 ends at x, else x is the left edge.
    static void drawNumber(int32_t set, String* digits, int32_t x, int32_t y, int32_t anchor);
    static void drawNumberAt(String* digits, int32_t x, int32_t y);

    // Makes the three slot tables with ten empty records (the game's class
    // initialiser calls it; the slot operations make them when missing).
    static void initTextBoxes();
    // The lowest free slot, -1 when all ten are in use.
    static int32_t allocTextBox();
    static void freeTextBox(int32_t slot);
    // A new record for the text id, then layoutTextBox of its text without
    // (setTextBox) or with (setTextBoxEx) the typewriter reveal.
    static void setTextBox(int32_t slot, int32_t textId, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t font, int32_t palette);
    static void setTextBoxEx(int32_t slot, int32_t textId, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t font, int32_t palette, bool reveal);
    // Stores the text (null counts as empty), expands its parameters and
    // wraps it with the font on the palette; height -1 takes every line.
    static void layoutTextBox(int32_t slot, String* text, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t font, int32_t palette, bool reveal);
    // A text that starts with '%' loses that '%' and has its codes replaced:
    // %v the version property, %0 the selected member's name (empty when
    // none is selected), %1 to %5 the party names; '%' with any other
    // character, or at the end, is dropped.
    static void formatText(int32_t slot);
    // Draws the slot's visible page on s_graphics: (dx, dy) moves the box,
    // the anchor names the box edge the lines align to.
    static void paintTextBox(int32_t slot, int32_t palette, int32_t dx, int32_t dy, int32_t anchor);

    static inline ObjectArray*& s_textBoxes = cGameEngine_statics.s_textBoxes;
    static inline ObjectArray*& s_textBoxLines = cGameEngine_statics.s_textBoxLines;
    static inline ObjectArray*& s_textBoxTexts = cGameEngine_statics.s_textBoxTexts;
    static inline String*& s_formatBuffer = cGameEngine_statics.s_formatBuffer;

    // ---- tile layers (TileLayers.cpp) --------------------------------------------
    //
    // Game thread only. The tile sizes are those of frame 0 of the tile bank.

    // Sets up TNLibPlayer layer `layer` from the current pack: entry
    // firstEntry is the header, the next two the maps (into s_tileMapA and
    // s_tileMapB), propsEntry the tile properties (s_tileProps). The tables
    // are made anew (every other layer becomes unset). The entities' scene
    // becomes the layer's pixel size at 0, 0, and the origin scrolls to the
    // camera. Unreadable entries leave no layer (size 0); an empty sprite
    // slot is logged and gives tiles of size 0.
    static void loadTileLayer(int32_t layer, int32_t firstEntry, int32_t propsEntry, int32_t spriteSlot);

    // Set by the journey: the position of a camera entity in 8.8 fixed point.
    // loadTileLayer takes 0, 0 without a camera and, logged, without a hook.
    static inline void (*s_cameraOrigin)(Object* camera, int32_t& x, int32_t& y) = nullptr;

    static inline ByteArray*& s_tileMapA = cGameEngine_statics.s_tileMapA;
    static inline ByteArray*& s_tileMapB = cGameEngine_statics.s_tileMapB;
    static inline ByteArray*& s_tileProps = cGameEngine_statics.s_tileProps;

    // ---- game sound control (SoundControl.cpp) -----------------------------------
    //
    // The game's way to the sound engine (TNLibPlayer): the sound option, no
    // restart of a playing sound, a quiet list sound while the pen drags,
    // the scene music, the travel music shaped by the pace, sounds loaded
    // from the sound pack, and vibration. Game thread only. Failures of the
    // media layer are dropped here: the game never sees one.

    static constexpr int32_t SOUND_COUNT = 38;
    static constexpr int32_t SOUND_CHANNEL_MUSIC = 0;
    static constexpr int32_t SOUND_CHANNEL_EFFECTS = 1;
    // s_soundFlags: the travel music has just started while travelling; its
    // pace tempo is still to be applied.
    static constexpr int32_t SOUND_FLAG_PACE_TEMPO = 1;
    static constexpr int32_t SOUND_VIBRATE_INTERVAL_MS = 200;

    // Plays the sound on the channel, endlessly with loop, else once; not
    // with the sound option off, not a sound that is not loaded (silently),
    // never a restart of the sound the channel plays, and the list sound 17
    // not while the pen is down or dragging unless a list moved this frame.
    // An id outside the table is refused (logged); -1 is no sound.
    static void playSound(int32_t channel, int32_t sound, bool loop);
    // Posts a stop when the channel plays (also with the option off).
    static void stopSound(int32_t channel);
    // The music of the current scene on channel 0, looping; or the override
    // once (which it clears).
    static void playPhaseMusic();
    // Applies the pace's tempo and MIDI voices to the travel music once per
    // start while travelling, at most once a second.
    static void updateMusicMood();
    static void setMusicChannelVolume(int32_t channel, int32_t midiChannel, int32_t value);
    static void setMusicTempo(int32_t channel, int32_t tempo);
    // Sound start-up: the content types, the engine for SOUND_COUNT sounds,
    // the volume, the watch table.
    static void initSound();
    // Reads the content-type table once. The pack reader (stream and
    // position) is left as it was. A missing or short resource is logged and
    // keeps only the complete entries read.
    static void loadSoundTypes(String* name);
    // The content type of a type index; "" (pool entry 14) for one outside
    // the table.
    static String* getSoundContentType(int32_t type);
    // Entry sound of the pack into the engine with its entry type.
    static void loadSoundFromPack(String* pack, int32_t sound, bool prefetch);
    // Loads the sound from PACK_SOUNDS with prefetch unless it is loaded.
    static void ensureSoundLoaded(int32_t sound);
    static void reloadSound(int32_t sound);
    // At most one vibration per 200 ms of frame clock; others are dropped.
    static void vibrate(int32_t milliseconds);
    static void vibrateIfEnabled(int32_t milliseconds);

    static inline int32_t& s_soundVolume = cGameEngine_statics.s_soundVolume;
    static inline int32_t& s_musicOverride = cGameEngine_statics.s_musicOverride;
    static inline int32_t& s_soundFlags = cGameEngine_statics.s_soundFlags;
    static inline int64_t& s_musicMoodTime = cGameEngine_statics.s_musicMoodTime;
    static inline ObjectArray*& s_soundTypes = cGameEngine_statics.s_soundTypes;
    static inline ObjectArray*& s_channelWatch = cGameEngine_statics.s_channelWatch;
    static inline int64_t& s_nextVibrateTime = cGameEngine_statics.s_nextVibrateTime;

    // ---- loading steps (LoadingSteps.cpp) ----------------------------------------
    //
    // Before a screen with heavy data opens, the loading screen calls the step
    // function of the target screen once per frame with s_loadStep, from 0 to
    // s_loadSteps - 1: it clears s_loadDone, calls the function, advances the
    // step when s_loadDone is set and opens the target after the last step.
    // Game thread only.
    //
    // Each step function also answers how its step went. LOAD_STEP_DONE: the
    // step is finished (s_loadDone set). An entry that cannot be read (or is
    // not the kind of table its owner reads) leaves its table null, is logged
    // and counted in s_loadMissing with its name in s_loadProblem; the step
    // still finishes. LOAD_STEP_FAILED: the step cannot finish (a pack it
    // reads cannot be opened, an exception is pending, a sprite batch does
    // not end); it is logged, s_loadProblem says why, s_loadDone stays clear
    // and the tables of the failed read keep what they held: the loading
    // screen shows the problem and does not open the target. LOAD_STEP_PENDING:
    // nothing was finished (a step number beyond the last does nothing).
    // s_loadMissing and s_loadProblem are cleared by step 0.

    // Target screen types that load in steps (the game shell's numbers).
    struct ScreenType {
        static constexpr int32_t ONLINE_PROMPT = 3;
        static constexpr int32_t SOUND_PROMPT = 4;
        static constexpr int32_t MAIN_MENU = 6;
        static constexpr int32_t GAME = 11;
        static constexpr int32_t MINIGAME_MENU = 24;
        static constexpr int32_t HUNTING = 25;
        static constexpr int32_t SEQUENCE = 30;
        static constexpr int32_t PIPES = 31;
        static constexpr int32_t PANNING = 32;
        static constexpr int32_t PUZZLE = 33;
        static constexpr int32_t TILE_MAP = 34;
    };
    static constexpr int32_t LOAD_STEPS_FRONT_END = 8;
    static constexpr int32_t LOAD_STEPS_MENU = 8;
    static constexpr int32_t LOAD_STEPS_GAME = 6;
    static constexpr int32_t LOAD_STEPS_MINIGAME = 5;

    static constexpr int32_t LOAD_STEP_PENDING = 0;
    static constexpr int32_t LOAD_STEP_DONE = 1;
    static constexpr int32_t LOAD_STEP_FAILED = -1;

    static constexpr int32_t SCRIPT_COUNT = 316;
    static constexpr int32_t LOCATION_COUNT = 44;

    // Targets 3 and 4.
    static int32_t loadFrontEndStep();
    // Targets 6 and 24.
    static int32_t loadMenuStep();
    // Target 11. location: the location the game screen opens on; the shell
    // passes Screen.widget of its loading screen.
    static int32_t loadGameStep(int32_t location);
    static int32_t loadHuntingStep();
    static int32_t loadSequenceStep();
    static int32_t loadPipesStep();
    static int32_t loadGoldPanningStep();
    static int32_t loadPuzzleStep();
    static int32_t loadTileMapStep();

    // The step function and step count of a target screen type; a null
    // function and 0 steps for a type that does not load in steps. The
    // location is passed on to loadGameStep and ignored by the others.
    using LoadStepFunction = int32_t (*)(int32_t location);
    struct LoadTarget {
        LoadStepFunction step;
        int32_t steps;
    };
    static LoadTarget loadTargetOf(int32_t screenType);

    // Journey and shell operations the steps call, set by the game. Unset,
    // the call is logged (naming the operation) and does nothing else.
    // clearObjects: releases every scene object and empties the display list.
    static inline void (*s_clearObjectsHook)() = nullptr;
    // loadLocation: sets GameState.SCENE and builds the location's scene
    // (location 22 also sets up its tile layer); leaves the pack closed.
    // False when the location has no data (no entity record).
    static inline bool (*s_loadLocationHook)(int32_t location) = nullptr;
    // addSceneEntry: re-adds a saved leg entry (short[7]) to a location.
    static inline void (*s_addSceneEntryHook)(int32_t location, ShortArray* entry) = nullptr;
    // createSoftKeyPlayers: the two soft-key icon players of the shell.
    static inline void (*s_createSoftKeyPlayersHook)() = nullptr;
    // minigameTablesCheck: what the tables a minigame's step 1 read lack for
    // the screen type (null when nothing); a minigame's step fails with it.
    static inline const char* (*s_minigameTablesCheck)(int32_t screenType) = nullptr;
    static void clearObjects();
    // True unset: nothing is known to be missing.
    static bool loadLocation(int32_t location);
    static void addSceneEntry(int32_t location, ShortArray* entry);
    static void createSoftKeyPlayers();

    static inline int32_t& s_loadStep = cGameEngine_statics.s_loadStep;
    static inline int32_t& s_loadSteps = cGameEngine_statics.s_loadSteps;
    static inline bool& s_loadDone = cGameEngine_statics.s_loadDone;
    static inline int32_t& s_loadMissing = cGameEngine_statics.s_loadMissing;
    static inline char (&s_loadProblem)[160] = cGameEngine_statics.s_loadProblem;
    static inline javax_microedition_lcdui_Image*& s_newBadgeImage = cGameEngine_statics.s_newBadgeImage;
    static inline ObjectArray*& s_menuItems = cGameEngine_statics.s_menuItems;
    static inline ShortArray*& s_nameList0 = cGameEngine_statics.s_nameList0;
    static inline ShortArray*& s_nameList1 = cGameEngine_statics.s_nameList1;
    static inline ShortArray*& s_nameList2 = cGameEngine_statics.s_nameList2;
    static inline ShortArray*& s_phaseLengths = cGameEngine_statics.s_phaseLengths;
    static inline ObjectArray*& s_scripts = cGameEngine_statics.s_scripts;
    static inline ByteArray*& s_opcodeLengths = cGameEngine_statics.s_opcodeLengths;
    static inline ObjectArray*& s_eventConditions = cGameEngine_statics.s_eventConditions;
    static inline ObjectArray*& s_weatherTables = cGameEngine_statics.s_weatherTables;
    static inline IntArray*& s_weatherColors = cGameEngine_statics.s_weatherColors;
    static inline ObjectArray*& s_speedBands = cGameEngine_statics.s_speedBands;
    static inline ObjectArray*& s_stockRates = cGameEngine_statics.s_stockRates;
    static inline ByteArray*& s_reserveRates = cGameEngine_statics.s_reserveRates;
    static inline ByteArray*& s_conditionRates = cGameEngine_statics.s_conditionRates;
    static inline ObjectArray*& s_actorKinds = cGameEngine_statics.s_actorKinds;
    static inline ObjectArray*& s_pathSteps = cGameEngine_statics.s_pathSteps;
    static inline ObjectArray*& s_pathConditions = cGameEngine_statics.s_pathConditions;
    static inline ObjectArray*& s_objectiveDefs = cGameEngine_statics.s_objectiveDefs;
    static inline ObjectArray*& s_skyColorTable = cGameEngine_statics.s_skyColorTable;
    static inline ObjectArray*& s_itemTable = cGameEngine_statics.s_itemTable;
    static inline IntArray*& s_catalogueSurcharge = cGameEngine_statics.s_catalogueSurcharge;
    static inline ObjectArray*& s_catalogueGroups = cGameEngine_statics.s_catalogueGroups;
    static inline ObjectArray*& s_mapMarkerTable = cGameEngine_statics.s_mapMarkerTable;
    static inline ShortArray*& s_mapPanelItems = cGameEngine_statics.s_mapPanelItems;
    static inline ByteArray*& s_chanceTable = cGameEngine_statics.s_chanceTable;
    static inline ObjectArray*& s_legs = cGameEngine_statics.s_legs;
    static inline ObjectArray*& s_locationTexts = cGameEngine_statics.s_locationTexts;
    static inline ObjectArray*& s_legEventFilter = cGameEngine_statics.s_legEventFilter;
    static inline ObjectArray*& s_legEntries = cGameEngine_statics.s_legEntries;
    static inline ObjectArray*& s_addedLegEntries = cGameEngine_statics.s_addedLegEntries;
    static inline IntArray*& s_conversation = cGameEngine_statics.s_conversation;
    static inline ObjectArray*& s_choices = cGameEngine_statics.s_choices;
    static inline ObjectArray*& s_minigameParams = cGameEngine_statics.s_minigameParams;
    static inline IntArray*& s_pipeLayouts = cGameEngine_statics.s_pipeLayouts;
    static inline Array*& s_panningTable = cGameEngine_statics.s_panningTable;

    // ---- animation players (TNLibPlayer.cpp) -------------------------------------

    // Binds the bank of a sprite-table slot (none for an empty slot), starts
    // anim from frame 0 looping forever (also when the player showed it
    // already) and moves the player to x, y.
    static void setPlayer(TNLibPlayer* player, int32_t slot, int32_t anim, int32_t x, int32_t y);
};
