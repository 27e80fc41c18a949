// The LZMA decoder of packed pack entries: the one-call decoder that decodes a
// whole stream from one input array into one output array, the output being
// its own dictionary. It trusts nothing: every input read, dictionary read and
// output write is bounded, and a stream that would step outside is a data
// error that leaves s_lzmaOut null. A full output must be followed by the
// stream's end: its end marker where it has one, and no byte more.
#include <cstring>

#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "runtime/Exceptions.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/System.h"

namespace {

constexpr int32_t kHeaderSize = packformat::kLzmaHeaderSize;

constexpr int kBitModelBits = 11;
// A model is the chance that the next bit is 0, in parts of 2048. lzmaDecode starts them all at
// 1024, an even chance.
constexpr uint32_t kBitModelTotal = 1u << kBitModelBits;
constexpr int kMoveBits = 5;
// Below 2^24 normalize shifts in a byte, which leaves enough bits in range for the split by 2048
// in bit.
constexpr uint32_t kTopValue = 1u << 24;

constexpr uint32_t kStates = 12;
// States 0 to 6 follow a literal and 7 to 11 a match or repeat. This border decides how the next
// literal is coded and which state comes next.
constexpr uint32_t kLiteralStates = 7;
constexpr uint32_t kPosStatesMax = 16;
// Slots 4 to 13 cover distances 4 to 127 with modelled bits throughout. From slot 14 on, the
// middle bits are read without models.
constexpr uint32_t kEndPosModelIndex = 14;
constexpr uint32_t kFullDistances = 128;
constexpr uint32_t kAlignBits = 4;

// The length coder: choice, choice 2, a 3-bit low and mid tree per position
// state, one 8-bit high tree.
constexpr uint32_t kLenChoice = 0;
constexpr uint32_t kLenChoice2 = 1;
constexpr uint32_t kLenLow = 2;
// 16 position states of 8 models take 128 places, so mid starts at 130, high at 258, and the whole
// coder is 514 models long.
constexpr uint32_t kLenMid = kLenLow + (kPosStatesMax << 3);
constexpr uint32_t kLenHigh = kLenMid + (kPosStatesMax << 3);
constexpr uint32_t kLenProbs = kLenHigh + 256;

// The standard layout of the probability array.
constexpr uint32_t kIsMatch = 0;
constexpr uint32_t kIsRep = kIsMatch + (kStates << 4);
constexpr uint32_t kIsRepG0 = kIsRep + kStates;
constexpr uint32_t kIsRepG1 = kIsRepG0 + kStates;
constexpr uint32_t kIsRepG2 = kIsRepG1 + kStates;
constexpr uint32_t kIsRep0Long = kIsRepG2 + kStates;
constexpr uint32_t kPosSlot = kIsRep0Long + (kStates << 4);
constexpr uint32_t kSpecPos = kPosSlot + (4 << 6);
constexpr uint32_t kAlign = kSpecPos + kFullDistances - kEndPosModelIndex;
constexpr uint32_t kLenCoder = kAlign + (1 << kAlignBits);
constexpr uint32_t kRepLenCoder = kLenCoder + kLenProbs;
constexpr uint32_t kLiteral = kRepLenCoder + kLenProbs;
// A change to a constant above that moves the literal models stops the build here instead of
// spoiling the decoding.
static_assert(kLiteral == 1846);

// The fixed models plus 768 for each literal context: lc 3 and lp 0 give 1846 + 768 * 8 = 7990.
// The largest values that lzmaDecode accepts, 8 and 4, give 3147574, which still fits.
int32_t probabilityCount(int32_t lc, int32_t lp) { return int32_t(kLiteral + (768u << (lc + lp))); }

#define TV_INLINE inline __attribute__((always_inline))

// The range decoder's state in locals; the statics are loaded and stored only
// around a whole decode or a single member call.
struct RangeDecoder {
    const uint8_t* next;
    const uint8_t* end;
    uint32_t range;
    uint32_t code;
    bool extra;

    // Past the end this hands out 0xFF and sets extra instead of reading on. extra stays set, so
    // callers can test it after a run of reads rather than at each byte.
    TV_INLINE uint32_t readByte() {
        if (next < end) return *next++;
        extra = true;
        return 0xFF;
    }
    // One byte is enough. Models stay between 31 and 2017, so a split leaves at least 8192 * 31 =
    // 253952, and 256 times that is above 2^24 again. A direct bit merely halves the range.
    TV_INLINE void normalize() {
        if (range < kTopValue) {
            range <<= 8;
            code = (code << 8) | readByte();
        }
    }
    TV_INLINE uint32_t bit(uint16_t* p) {
        normalize();
        // Splits the range in proportion to the model; a code below bound is a 0. From 1024 a 0
        // moves the model up to 1056 and a 1 moves it down to 992. The shift by 5 stops it at 2017
        // and 31, so neither side of the split becomes empty.
        uint32_t bound = (range >> kBitModelBits) * *p;
        if (code < bound) {
            range = bound;
            *p = uint16_t(*p + ((kBitModelTotal - *p) >> kMoveBits));
            return 0;
        }
        range -= bound;
        code -= bound;
        *p = uint16_t(*p - (*p >> kMoveBits));
        return 1;
    }
    // m carries a leading 1 that marks the node, so the models used are 1 to 2^bits - 1 and place
    // 0 stays free. Bits come highest first: 1, 0, 1 takes m through 3, 6 and 13, and 13 - 8 gives
    // 5.
    TV_INLINE uint32_t bitTree(uint16_t* probs, int bits) {
        uint32_t m = 1;
        for (int i = 0; i < bits; ++i) m = (m << 1) | bit(probs + m);
        return m - (1u << bits);
    }
    // Walks the tree as bitTree does but puts the first bit lowest: 1, 1, 0 gives 3, where bitTree
    // would give 6.
    TV_INLINE uint32_t reverseBitTree(uint16_t* probs, int bits) {
        uint32_t m = 1;
        uint32_t symbol = 0;
        for (int i = 0; i < bits; ++i) {
            uint32_t b = bit(probs + m);
            m = (m << 1) | b;
            symbol |= b << i;
        }
        return symbol;
    }
    TV_INLINE uint32_t directBits(int bits) {
        uint32_t result = 0;
        for (int i = 0; i < bits; ++i) {
            normalize();
            range >>= 1;
            uint32_t b = code >= range ? 1 : 0;
            // 0u - b is all ones for a 1 and zero for a 0, so the range is subtracted, or not,
            // without a branch.
            code -= range & (0u - b);
            result = (result << 1) | b;
        }
        return result;
    }
    // The leading 1 reaches bit 8 after eight bits, so the result lies between 0x100 and 0x1FF,
    // and lzmaDecode masks it to a byte.
    TV_INLINE uint32_t literal(uint16_t* probs) {
        uint32_t symbol = 1;
        do symbol = (symbol << 1) | bit(probs + symbol);
        while (symbol < 0x100);
        return symbol;
    }
    // While the bits agree with those of matchByte, the models come from the second or third block
    // of 256, chosen by the match bit. After the first difference the rest uses the plain models
    // of the first block. Hence the 0x300 models of a literal context.
    TV_INLINE uint32_t literalMatched(uint16_t* probs, uint32_t matchByte) {
        uint32_t symbol = 1;
        do {
            uint32_t matchBit = (matchByte >> 7) & 1;
            matchByte <<= 1;
            uint32_t b = bit(probs + ((1 + matchBit) << 8) + symbol);
            symbol = (symbol << 1) | b;
            if (matchBit != b) {
                while (symbol < 0x100) symbol = (symbol << 1) | bit(probs + symbol);
                break;
            }
        } while (symbol < 0x100);
        return symbol;
    }
    // Gives the length less 2: 0 to 7 from the low tree, 8 to 15 from mid, 16 to 271 from high.
    // lzmaDecode adds the 2, which makes 2 to 273.
    TV_INLINE uint32_t length(uint16_t* probs, uint32_t posState) {
        if (bit(probs + kLenChoice) == 0) return bitTree(probs + kLenLow + (posState << 3), 3);
        if (bit(probs + kLenChoice2) == 0)
            return 8 + bitTree(probs + kLenMid + (posState << 3), 3);
        return 16 + bitTree(probs + kLenHigh, 8);
    }
};

// The distance of a match (0 is the byte before; 0xFFFFFFFF the end marker)
// after its length.
TV_INLINE uint32_t matchDistance(RangeDecoder& rc, uint16_t* probs, uint32_t len) {
    // len is still the length less 2 here. Lengths 2, 3 and 4 have a slot tree each, and all
    // longer ones share the fourth.
    const uint32_t posSlot = rc.bitTree(probs + kPosSlot + ((len < 3 ? len : 3) << 6), 6);
    if (posSlot < 4) return posSlot;
    const uint32_t directBits = (posSlot >> 1) - 1;
    // The slot gives the top two bits and the number of bits below them. Slot 10 has 4 more bits
    // and starts at 2 << 4 = 32, so it covers 32 to 47; slot 11 goes on from 48.
    uint32_t distance = (2 | (posSlot & 1)) << directBits;
    // The offset distance - posSlot - 1 in the next line packs the trees of slots 4 to 13 end to
    // end into the 114 places before kAlign.
    if (posSlot < kEndPosModelIndex)
        return distance + rc.reverseBitTree(probs + kSpecPos + distance - posSlot - 1, int(directBits));
    // The low 4 bits are modelled and those above them direct. Slot 63 with all bits set gives
    // 0xC0000000 + 0x3FFFFFF0 + 15 = 0xFFFFFFFF, the end marker.
    distance += rc.directBits(int(directBits - kAlignBits)) << kAlignBits;
    return distance + rc.reverseBitTree(probs + kAlign, kAlignBits);
}

// The end of a stream whose output is full: the builder writes the end
// marker there (a match of distance 2^32), and the range coder's code is 0
// once the marker is read; a stream without the marker has its code at 0
// at once. The stream's bytes are used up either way. Null, or why the
// stream is damaged.
const char* checkStreamEnd(RangeDecoder& rc, uint16_t* probs, uint32_t state, uint32_t posState) {
    // A bit leaves its normalizing to the next read, so it has to be done here before the code can
    // be compared with 0.
    rc.normalize();
    if (rc.code != 0) {
        if (rc.bit(probs + kIsMatch + (state << 4) + posState) == 0 || rc.bit(probs + kIsRep + state) != 0)
            return "no end marker after the output";
        const uint32_t len = rc.length(probs + kLenCoder, posState);
        if (matchDistance(rc, probs, len) != 0xFFFFFFFFu) return "no end marker after the output";
        rc.normalize();
        if (rc.extra) return "stream ends inside its end marker";
        if (rc.code != 0) return "damaged end marker";
    }
    if (rc.extra) return "stream ends before its end";
    if (rc.next != rc.end) return "bytes after the end of the stream";
    return nullptr;
}

using E = cGameEngine;

// The statics' range decoder, for the single-step members.
struct StaticsDecoder {
    RangeDecoder rc{};
    const uint8_t* begin = nullptr;

    // Copies the statics into locals, and the destructor stores them back, so a member's reads
    // belong inside the life of one such object. The input ends at the smaller of the array's
    // length and s_lzmaInLength. A position outside it counts as the end, where the next read
    // gives 0xFF and sets extra.
    StaticsDecoder() {
        ByteArray* in = E::s_lzmaIn;
        int32_t length = 0;
        if (in != nullptr && in->data() != nullptr)
            length = in->m_length < E::s_lzmaInLength ? in->m_length : E::s_lzmaInLength;
        if (length < 0) length = 0;
        int32_t pos = E::s_lzmaInPos;
        if (pos < 0 || pos > length) pos = length;
        begin = reinterpret_cast<const uint8_t*>(length > 0 ? in->data() : nullptr);
        rc.next = begin + pos;
        rc.end = begin + length;
        rc.range = E::s_lzmaRange;
        rc.code = E::s_lzmaCode;
        rc.extra = false;
    }
    ~StaticsDecoder() {
        E::s_lzmaInPos = int32_t(rc.next - begin);
        E::s_lzmaRange = rc.range;
        E::s_lzmaCode = rc.code;
        // Set here but not cleared, so an overrun in one call remains visible after later ones
        // until rcInit resets it.
        if (rc.extra) E::s_lzmaExtraBytes = 1;
    }
};

// The probabilities from base on, or null (reported) when fewer than count
// lie inside s_lzmaProbs.
uint16_t* probsAt(int32_t base, int32_t count) {
    ShortArray* probs = E::s_lzmaProbs;
    // The sum is made in 64 bits, so a large base cannot overflow and slip under the length.
    if (probs == nullptr || probs->data() == nullptr || base < 0 || count < 0 ||
        int64_t(base) + count > probs->m_length) {
        reportRuntimeError("lzma probability index");
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(probs->data()) + base;
}

// Returns false so that lzmaDecode can record the reason and leave in one statement.
bool fail(const char* why) {
    E::s_lzmaError = why;
    return false;
}

}  // namespace

void cGameEngine::rcInit(ByteArray* input, int32_t length) {
    s_lzmaIn = input;
    s_lzmaInLength = length;
    s_lzmaInPos = 0;
    s_lzmaExtraBytes = 0;
    s_lzmaCode = 0;
    s_lzmaRange = 0xFFFFFFFFu;
    // Made after the statics are set, because its constructor copies them; its destructor stores
    // the result at the closing brace. Five bytes pass through the 32 bits of code, so the first
    // is shifted out and the last four remain.
    StaticsDecoder d;
    for (int i = 0; i < 5; ++i) d.rc.code = (d.rc.code << 8) | d.rc.readByte();
}

int32_t cGameEngine::rcReadByte() {
    StaticsDecoder d;
    return int32_t(d.rc.readByte());
}

int32_t cGameEngine::rcDecodeBit(int32_t probIndex) {
    // The index is checked before the decoder is loaded, so a bad one uses up no input. The 0
    // returned then looks like a decoded 0; the reported error tells them apart.
    uint16_t* p = probsAt(probIndex, 1);
    if (p == nullptr) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.bit(p));
}

int32_t cGameEngine::rcBitTreeDecode(int32_t base, int32_t bits) {
    // The limit also bounds the shift below: 8 bits ask probsAt for 256 models, with the free
    // place 0 included.
    if (bits < 0 || bits > 8) return 0;
    uint16_t* p = probsAt(base, 1 << bits);
    if (p == nullptr) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.bitTree(p, bits));
}

int32_t cGameEngine::rcReverseBitTreeDecode(int32_t base, int32_t bits) {
    if (bits < 0 || bits > 8) return 0;
    uint16_t* p = probsAt(base, 1 << bits);
    if (p == nullptr) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.reverseBitTree(p, bits));
}

int32_t cGameEngine::rcDecodeDirectBits(int32_t bits) {
    // No models are involved, so the bit count is the one thing to check; 32 is what the result
    // can hold.
    if (bits < 0 || bits > 32) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.directBits(bits));
}

int32_t cGameEngine::lzmaLiteralDecode(int32_t base) {
    uint16_t* p = probsAt(base, 0x300);
    if (p == nullptr) return 0;
    StaticsDecoder d;
    // The value keeps its leading 1, so the byte is in the low 8 bits.
    return int32_t(d.rc.literal(p));
}

int32_t cGameEngine::lzmaLiteralDecodeMatch(int32_t base, int32_t matchByte) {
    uint16_t* p = probsAt(base, 0x300);
    if (p == nullptr) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.literalMatched(p, uint32_t(matchByte) & 0xFF));
}

int32_t cGameEngine::lzmaLenDecode(int32_t base, int32_t posState) {
    if (posState < 0 || uint32_t(posState) >= kPosStatesMax) return 0;
    uint16_t* p = probsAt(base, int32_t(kLenProbs));
    if (p == nullptr) return 0;
    StaticsDecoder d;
    return int32_t(d.rc.length(p, uint32_t(posState)));
}

// The caller provides s_lzmaProbs and s_lzmaOut, as lzmaDecompress does; probBytes counts two
// bytes per model. During the loop the decoder's state lives in the local rc. It is written back
// before the result is given, so the statics show where the stream stopped on success and on a
// data error.
bool cGameEngine::lzmaDecode(int32_t probBytes, int32_t lc, int32_t lp, int32_t pb,
                             ByteArray* input, int32_t outSize) {
    if (lc < 0 || lc > 8 || lp < 0 || lp > 4 || pb < 0 || pb > 4) return fail("bad properties");
    int32_t probCount = probabilityCount(lc, lp);
    ShortArray* probArray = s_lzmaProbs;
    ByteArray* outArray = s_lzmaOut;
    if (probBytes < 2 * probCount || probArray == nullptr || probArray->m_length < probCount ||
        probArray->data() == nullptr)
        return fail("no probability models");
    if (outSize < 0 || outArray == nullptr || outArray->m_length < outSize ||
        (outSize > 0 && outArray->data() == nullptr))
        return fail("no output");
    int32_t inLength = input == nullptr || input->data() == nullptr ? 0 : input->m_length;

    uint16_t* probs = reinterpret_cast<uint16_t*>(probArray->data());
    for (int32_t i = 0; i < probCount; ++i) probs[i] = kBitModelTotal >> 1;

    rcInit(input, inLength);
    RangeDecoder rc;
    const uint8_t* inBegin =
        reinterpret_cast<const uint8_t*>(inLength > 0 ? input->data() : nullptr);
    rc.next = inBegin + s_lzmaInPos;
    rc.end = inBegin + inLength;
    rc.range = s_lzmaRange;
    rc.code = s_lzmaCode;
    rc.extra = s_lzmaExtraBytes != 0;

    uint8_t* out = reinterpret_cast<uint8_t*>(outArray->data());
    const uint32_t size = uint32_t(outSize);
    const uint32_t posMask = (1u << pb) - 1;
    const uint32_t literalPosMask = (1u << lp) - 1;
    uint16_t* const literalProbs = probs + kLiteral;
    uint32_t pos = 0;
    uint32_t state = 0;
    uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1;  // distances, 1 = the byte before
    uint32_t prevByte = 0;
    const char* error = nullptr;

    // A stream that has run out ends the loop: its declared size may be
    // far more than it holds.
    while (pos < size && !rc.extra) {
        uint32_t posState = pos & posMask;
        if (rc.bit(probs + kIsMatch + (state << 4) + posState) == 0) {
            // The context joins the low lp bits of the position with the top lc bits of the byte
            // before. With lp 0 and lc 3, a previous byte 0x41 gives 0x41 >> 5 = 2, so the models
            // start at 2 * 0x300.
            uint32_t context = ((pos & literalPosMask) << lc) + (prevByte >> (8 - lc));
            uint16_t* lit = literalProbs + 0x300 * context;
            // In these states a match or repeat has been written and rep0 was found to be no
            // larger than pos, so out[pos - rep0] lies inside the output.
            if (state >= kLiteralStates) {
                // Right after a match: coded against the byte at the last distance.
                prevByte = rc.literalMatched(lit, out[pos - rep0]) & 0xFF;
            } else {
                prevByte = rc.literal(lit) & 0xFF;
            }
            out[pos++] = uint8_t(prevByte);
            // Literals lead back to state 0 by stages: after a match in state 7 they give 4, 1 and
            // 0.
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }
        uint32_t len;
        if (rc.bit(probs + kIsRep + state) != 0) {
            // The distances start at 1, so a repeat with nothing written yet would read in front
            // of the output.
            if (pos == 0) {
                error = "repeated match before any byte";
                break;
            }
            if (rc.bit(probs + kIsRepG0 + state) == 0) {
                if (rc.bit(probs + kIsRep0Long + (state << 4) + posState) == 0) {
                    // Short repeat: one byte at the last distance.
                    state = state < kLiteralStates ? 9 : 11;
                    prevByte = out[pos - rep0];
                    out[pos++] = uint8_t(prevByte);
                    continue;
                }
            } else {
                // The chosen distance moves to the front and the ones ahead of it shift down. With
                // 5, 9, 12 and 20 in rep0 to rep3, choosing rep2 leaves 12, 5, 9 and 20.
                uint32_t distance;
                if (rc.bit(probs + kIsRepG1 + state) == 0) {
                    distance = rep1;
                } else {
                    if (rc.bit(probs + kIsRepG2 + state) == 0) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            len = rc.length(probs + kRepLenCoder, posState);
            state = state < kLiteralStates ? 8 : 11;
        } else {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = rc.length(probs + kLenCoder, posState);
            state = state < kLiteralStates ? 7 : 10;
            // Adding 1 turns the end marker 0xFFFFFFFF into 0 by unsigned wraparound, a value that
            // no real distance gives.
            rep0 = matchDistance(rc, probs, len) + 1;
            if (rep0 == 0) {
                error = "end marker before the output is full";
                break;
            }
        }
        // Covers new and repeated distances alike, and has to come before src is formed from rep0.
        if (rep0 > pos) {
            error = "distance beyond the bytes produced";
            break;
        }
        len += 2;
        // A match is cut to the room left in the output. Comparing with size - pos avoids a sum
        // that could pass the end.
        if (len > size - pos) len = size - pos;
        uint8_t* dst = out + pos;
        const uint8_t* src = dst - rep0;
        pos += len;
        // When the distance is shorter than the length, the copy reads bytes it has just written:
        // distance 1 and length 4 repeat the last byte four times. memcpy does not allow such an
        // overlap, so that case goes byte by byte in ascending order.
        if (rep0 >= len) {
            std::memcpy(dst, src, len);
        } else {
            for (uint32_t i = 0; i < len; ++i) dst[i] = src[i];
        }
        prevByte = out[pos - 1];
    }
    // A complete stream never needs a byte past its end; past it, a data
    // error is only the padding's.
    const bool shortStream = rc.extra;
    if (error == nullptr && !shortStream) error = checkStreamEnd(rc, probs, state, pos & posMask);

    s_lzmaInPos = int32_t(rc.next - inBegin);
    s_lzmaRange = rc.range;
    s_lzmaCode = rc.code;
    s_lzmaExtraBytes = rc.extra ? 1 : 0;
    if (shortStream) return fail("stream ends before the output is full");
    if (error != nullptr) return fail(error);
    return true;
}

// The outcome is left in the statics: s_lzmaOut holds the bytes, or is null with the reason in
// s_lzmaError. Both are cleared first, so an earlier result cannot pass for this one.
void cGameEngine::lzmaDecompress(java_io_InputStream* in, int32_t length) {
    s_lzmaOut = nullptr;
    s_lzmaError = nullptr;
    if (in == nullptr || length < 0) {
        fail(in == nullptr ? "no stream" : "negative length");
        return;
    }
    // Both arrays are read whole before anything is checked, so a refused
    // entry still consumes its length bytes.
    int32_t headerLength = length < kHeaderSize ? length : kHeaderSize;
    int32_t streamLength = length - headerLength;
    ByteArray* header = newByteArray(headerLength);
    s_lzmaIn = newByteArray(streamLength);
    bool decoded = false;
    if (header == nullptr || s_lzmaIn == nullptr ||
        (streamLength > 0 && s_lzmaIn->data() == nullptr) ||
        (headerLength > 0 && header->data() == nullptr)) {
        fail("no memory for the packed entry");
    } else if (readFully(in, header, 0, headerLength) != headerLength ||
               checkPendingException(0) ||
               readFully(in, s_lzmaIn, 0, streamLength) != streamLength ||
               checkPendingException(1)) {
        fail("packed entry ends early");
    } else if (headerLength < kHeaderSize) {
        fail("packed entry shorter than its header");
    } else {
        const uint8_t* h = reinterpret_cast<const uint8_t*>(header->data());
        int32_t properties = h[0];
        uint64_t size = 0;
        // The size is stored lowest byte first in bytes 5 to 12, so the loop runs from the top
        // down: 00 01 followed by zeros gives 256. It is kept in 64 bits until the limit has been
        // checked, before the casts to int32_t.
        for (int i = 12; i >= 5; --i) size = (size << 8) | h[i];
        if (properties > packformat::kLzmaMaxProperties) {
            fail("bad properties");
        } else if (size > uint64_t(packformat::kLzmaMaxOutput)) {
            fail("output size of 2^31 or more");
        } else {
            // The byte packs the three values as (pb * 5 + lp) * 9 + lc: 93 gives lc 3, lp 0 and
            // pb 2.
            int32_t lc = properties % 9;
            int32_t lp = properties / 9 % 5;
            int32_t pb = properties / 45;
            int32_t probCount = probabilityCount(lc, lp);
            s_lzmaOut = newByteArray(int32_t(size));
            s_lzmaProbs = newShortArray(probCount);
            if (s_lzmaOut == nullptr || (size > 0 && s_lzmaOut->data() == nullptr) ||
                s_lzmaProbs == nullptr || s_lzmaProbs->data() == nullptr) {
                fail("no memory for the output");
            } else {
                decoded = lzmaDecode(2 * probCount, lc, lp, pb, s_lzmaIn, int32_t(size));
            }
        }
    }
    // A decode that fails midway has already written part of the output, and that part must not be
    // taken for a result.
    if (!decoded) s_lzmaOut = nullptr;
    // The working arrays are let go before gc is called, so that these statics no longer hold
    // them.
    s_lzmaProbs = nullptr;
    s_lzmaIn = nullptr;
    java_lang_System::gc();
}
