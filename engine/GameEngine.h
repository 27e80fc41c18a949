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

class java_io_InputStream;
class java_util_Random;

struct cGameEngineStatics {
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
};
extern cGameEngineStatics cGameEngine_statics;

class cGameEngine {
public:
    // ---- data packs and typed arrays (Pack.cpp) ---------------------------------
    //
    // NOTE for Pack.cpp: declared here by the LZMA decoder, which reads its
    // input with it; Pack.cpp defines it. The decoder takes an answer other
    // than length (or a pending exception) as a failed read.
    // Reads until length bytes are in dst[offset ..]; adds them to s_bytesRead.
    static int32_t readFully(java_io_InputStream* in, ByteArray* dst, int32_t offset,
                             int32_t length);

    // ---- LZMA decoder (Lzma.cpp) ----------------------------------------------
    //
    // One decoder for the whole game, game thread only. A packed entry is the
    // 13-byte header (properties, dictionary size, 64-bit output size) and
    // the stream, which has no end code: decoding stops when the output is
    // full. The decoder trusts nothing: properties above 224, an output size
    // of 2^31 or more, a distance beyond the bytes produced and a stream that
    // ends before the output is full are data errors.

    // Reads length bytes from in with readFully and decodes them into
    // s_lzmaOut. On any failure s_lzmaOut is null and s_lzmaError says why
    // (the caller logs it with the pack and entry); a stream exception stays
    // pending for the caller.
    static void lzmaDecompress(java_io_InputStream* in, int32_t length);
    // The decode loop over s_lzmaProbs (probBytes bytes) into s_lzmaOut
    // (outSize bytes); false, with s_lzmaError set, on a data error.
    static bool lzmaDecode(int32_t probBytes, int32_t lc, int32_t lp, int32_t pb,
                           ByteArray* input, int32_t outSize);
    // The range decoder over s_lzmaIn's first length bytes.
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
};
