// The LZMA decoder against liblzma on the same payloads, and streams it must
// refuse: a bad header, truncated or corrupt data, distances beyond the bytes
// produced. A refused entry is a null output with a reason, and the input
// stream is left right after the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "runtime/Exceptions.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "tests/engine/LzmaSupport.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lzma_test::decodeAlone;
using lzma_test::encodeAlone;

// A stream of hand-picked packets: the standard range encoder and models,
// so a test can write what liblzma never would (a match reaching before the
// output, an end marker too early, lc + lp above 4).
class PacketWriter {
public:
    // The models form one flat array: 1846 fixed ones, then 768 for each of the 2^(lc + lp)
    // literal contexts. Each starts at 1024 out of 2048, an even chance, and the decoder must
    // start from the same values.
    PacketWriter(uint32_t lc, uint32_t lp, uint32_t pb)
        : m_lc(lc), m_lp(lp), m_pb(pb), m_probs(1846 + (768u << (lc + lp)), 1024) {}

    void literal(uint8_t b) {
        uint32_t posState = pos() & ((1u << m_pb) - 1);
        bit(kIsMatch + (m_state << 4) + posState, 0);
        // The literal table is chosen by the low lp bits of the position and the high lc bits of
        // the previous byte. With lc 3 and lp 0 a previous byte of 0x61 gives 0x61 >> 5 = 3, so
        // the table starts at 1846 + 3 * 0x300. An lc of 0 shifts by 8 and leaves 0.
        uint32_t base = 1846 + 0x300 * (((pos() & ((1u << m_lp) - 1)) << m_lc) + (m_prev >> (8 - m_lc)));
        uint32_t m = 1;
        bool matched = m_state >= 7;
        // From state 7 on, the last packet was a match or a repeat, and the literal is coded
        // against the byte at the last distance. That distance must lie inside the output, so no
        // literal may follow a match that reaches too far or an end marker.
        uint8_t matchByte = matched ? m_out[pos() - m_rep[0]] : 0;
        for (int i = 7; i >= 0; --i) {
            uint32_t b1 = (b >> i) & 1;
            if (matched) {
                uint32_t matchBit = (matchByte >> i) & 1;
                // While the bits agree with the match byte, the models come from the second or
                // third 0x100 block of the table, by the match bit. After the first differing bit
                // the plain block at base is used.
                bit(base + ((1 + matchBit) << 8) + m, b1);
                matched = matchBit == b1;
            } else {
                bit(base + m, b1);
            }
            m = (m << 1) | b1;
        }
        append(b);
        // States below 7 mean that a literal came last. A literal leads from 7 to 4, from 9 to 6
        // and from 11 to 5, so a few literals in a row return to 0.
        m_state = m_state < 4 ? 0 : m_state < 10 ? m_state - 3 : m_state - 6;
    }

    // A new match: distance 1 is the byte before; length 2 to 273.
    void match(uint32_t distance, uint32_t length) {
        uint32_t posState = pos() & ((1u << m_pb) - 1);
        bit(kIsMatch + (m_state << 4) + posState, 1);
        bit(kIsRep + m_state, 0);
        lengthCode(kLenCoder, length - 2, posState);
        // The older distances move down before the new one goes in front, as the repeat packets
        // read m_rep[0].
        m_rep[3] = m_rep[2];
        m_rep[2] = m_rep[1];
        m_rep[1] = m_rep[0];
        m_rep[0] = distance;
        // Distances are coded less one, so distance 0 wraps to 0xFFFFFFFF, which is the end
        // marker's code.
        uint32_t d = distance - 1;
        uint32_t slot = d;
        // From 4 on, the slot holds the place of the highest bit and the bit below it. Distance
        // 101 gives d = 100, high = 6 and slot 2 * 6 + 1 = 13.
        if (d >= 4) {
            int high = 31 - __builtin_clz(d);
            slot = uint32_t(2 * high) + ((d >> (high - 1)) & 1);
        }
        // Lengths 2, 3 and 4 have their own slot trees of 64 models; length 5 and above share the
        // fourth.
        tree(kPosSlot + (std::min(length - 2, 3u) << 6), 6, slot);
        if (slot >= 4) {
            // The footer is what the slot leaves open. For d = 100 and slot 13 the footer has 5
            // bits, base is 3 << 5 = 96 and reduced is 4.
            uint32_t footer = (slot >> 1) - 1;
            uint32_t base = (2 | (slot & 1)) << footer;
            uint32_t reduced = d - base;
            if (slot < 14) {
                // Node numbers start at 1, so the offset is one lower to pack the trees without
                // gaps: slot 4 uses model 688 and slot 5 starts at 689.
                reverseTree(kSpecPos + base - slot - 1, footer, reduced);
            } else {
                // Far distances send the upper footer bits without a model and the lowest four
                // through one tree shared by all these slots.
                direct(reduced >> 4, footer - 4);
                reverseTree(kAlign, 4, reduced & 15);
            }
        }
        m_state = m_state < 7 ? 7 : 10;
        copy(distance, length);
    }

    // The end code: a match of distance 2^32.
    void endMarker() {
        // Distance 0 makes d all ones: slot 63, then 26 direct bits and 4 align bits, all set. The
        // copy still appends two zero bytes to m_out, so after an end marker entry() needs an
        // explicit size.
        match(0, 2);
    }

    // One byte at the last distance.
    void shortRep() {
        // Coded as the four bits 1, 1, 0, 0: a match, a repeat, of the last distance, one byte
        // long. No length follows.
        uint32_t posState = pos() & ((1u << m_pb) - 1);
        bit(kIsMatch + (m_state << 4) + posState, 1);
        bit(kIsRep + m_state, 1);
        bit(kIsRepG0 + m_state, 0);
        bit(kIsRep0Long + (m_state << 4) + posState, 0);
        m_state = m_state < 7 ? 9 : 11;
        copy(m_rep[0], 1);
    }

    // A match at the last distance.
    void rep0(uint32_t length) {
        uint32_t posState = pos() & ((1u << m_pb) - 1);
        bit(kIsMatch + (m_state << 4) + posState, 1);
        bit(kIsRep + m_state, 1);
        bit(kIsRepG0 + m_state, 0);
        // This bit alone tells a repeat with a length from the single-byte one. Repeats have their
        // own length models, apart from those of new matches.
        bit(kIsRep0Long + (m_state << 4) + posState, 1);
        lengthCode(kRepLenCoder, length - 2, posState);
        m_state = m_state < 7 ? 8 : 11;
        copy(m_rep[0], length);
    }

    // What the packets produce.
    const Bytes& produced() const { return m_out; }

    // Header (declaring outSize, or what the packets produce) and the
    // flushed stream.
    Bytes entry(int64_t outSize = -1) {
        // Five shifts push out the pending bytes and the four bytes still in m_low. They change
        // the encoder's state and append to m_stream, so entry() is to be called once, after the
        // last packet.
        for (int i = 0; i < 5; ++i) shiftLow();
        uint64_t size = outSize < 0 ? m_out.size() : uint64_t(outSize);
        // The properties byte packs pb, lp and lc: 3, 0, 2 gives (2 * 5 + 0) * 9 + 3 = 0x5D, and
        // 8, 4, 4 gives 224. The next four bytes are the dictionary size, little-endian: 1 << 24,
        // or 16 MiB.
        Bytes e{uint8_t((m_pb * 5 + m_lp) * 9 + m_lc), 0, 0, 0, 1};
        for (int i = 0; i < 8; ++i) e.push_back(uint8_t(size >> (8 * i)));
        e.insert(e.end(), m_stream.begin(), m_stream.end());
        return e;
    }

private:
    // Start of each model group in m_probs. The state groups have 12 entries, times 16 position
    // states for kIsMatch and kIsRep0Long; a length coder takes 2 + 128 + 128 + 256 = 514, so the
    // literals begin at 1332 + 514 = 1846. Models 216 to 239 belong to the older repeat distances,
    // which this writer has no packets for.
    static constexpr uint32_t kIsMatch = 0, kIsRep = 192, kIsRepG0 = 204, kIsRep0Long = 240,
                              kPosSlot = 432, kSpecPos = 688, kAlign = 802, kLenCoder = 818,
                              kRepLenCoder = 1332;

    uint32_t pos() const { return uint32_t(m_out.size()); }
    void append(uint8_t b) {
        m_out.push_back(b);
        m_prev = b;
    }
    // Bytes of a reaching copy read as 0: only the decoder's refusal matters then.
    void copy(uint32_t distance, uint32_t length) {
        // Byte by byte, so that a copy longer than its distance reads what it has just written:
        // "ab" with distance 2 and length 4 becomes "ababab".
        for (uint32_t i = 0; i < length; ++i)
            append(distance >= 1 && distance <= pos() ? m_out[pos() - distance] : 0);
    }

    // Moves the top byte of m_low towards the stream. A top byte of 0xFF without a carry is held
    // back and counted, because a later carry could still run through it.
    void shiftLow() {
        if (uint32_t(m_low) < 0xFF000000u || (m_low >> 32) != 0) {
            uint8_t carry = uint8_t(m_low >> 32);
            uint8_t temp = m_cache;
            // The held bytes are settled now: the cached byte plus the carry, then the 0xFF bytes
            // plus the carry. A cache of 0x12 with m_cacheSize 3 and a carry gives 0x13, 0, 0.
            do {
                m_stream.push_back(uint8_t(temp + carry));
                temp = 0xFF;
            } while (--m_cacheSize != 0);
            m_cache = uint8_t(uint32_t(m_low) >> 24);
        }
        ++m_cacheSize;
        // The narrowing to 32 bits drops the carry and the byte just cached; without it they would
        // be added in twice.
        m_low = uint64_t(uint32_t(m_low) << 8);
    }
    // Codes one bit with an adaptive model. p is the chance of a 0 in 2048ths: from 1024, a 0
    // raises it to 1056 and a 1 lowers it to 992. The checked at() makes a wrong model index throw
    // instead of writing outside the array.
    void bit(uint32_t index, uint32_t b) {
        uint16_t& p = m_probs.at(index);
        uint32_t bound = (m_range >> 11) * p;
        if (b == 0) {
            m_range = bound;
            p = uint16_t(p + ((2048 - p) >> 5));
        } else {
            m_low += bound;
            m_range -= bound;
            p = uint16_t(p - (p >> 5));
        }
        // The range is kept at 2^24 or more between bits, so that range >> 11 keeps enough
        // precision to split by p. The decoder takes in a byte at the same points.
        while (m_range < (1u << 24)) {
            m_range <<= 8;
            shiftLow();
        }
    }
    // Bits at even odds, highest first: the range is halved and a 1 takes the upper half. No model
    // is read or updated.
    void direct(uint32_t value, uint32_t bits) {
        for (int i = int(bits) - 1; i >= 0; --i) {
            m_range >>= 1;
            if ((value >> i) & 1) m_low += m_range;
            while (m_range < (1u << 24)) {
                m_range <<= 8;
                shiftLow();
            }
        }
    }
    // Highest bit first. m is the path so far behind a leading 1, so each prefix has its own
    // model: the value 5 in 3 bits uses nodes 1, 3 and 6.
    void tree(uint32_t base, uint32_t bits, uint32_t value) {
        uint32_t m = 1;
        for (int i = int(bits) - 1; i >= 0; --i) {
            uint32_t b = (value >> i) & 1;
            bit(base + m, b);
            m = (m << 1) | b;
        }
    }
    // The same walk with the lowest bit first: the value 4 in 5 bits uses nodes 1, 2, 4, 9 and 18.
    void reverseTree(uint32_t base, uint32_t bits, uint32_t value) {
        uint32_t m = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            uint32_t b = (value >> i) & 1;
            bit(base + m, b);
            m = (m << 1) | b;
        }
    }
    // Takes the length less 2, from 0 to 271. Values 0 to 7 and 8 to 15 have a 3-bit tree per
    // position state; the rest share one 8-bit tree, where length 273 is coded as 271 - 16 = 255.
    void lengthCode(uint32_t base, uint32_t l, uint32_t posState) {
        if (l < 8) {
            bit(base, 0);
            tree(base + 2 + (posState << 3), 3, l);
        } else if (l < 16) {
            bit(base, 1);
            bit(base + 1, 0);
            tree(base + 130 + (posState << 3), 3, l - 8);
        } else {
            bit(base, 1);
            bit(base + 1, 1);
            tree(base + 258, 8, l - 16);
        }
    }

    uint32_t m_lc, m_lp, m_pb;
    std::vector<uint16_t> m_probs;
    // The kind of the recent packets, 0 to 11, which selects the models for the next packet's
    // first bits.
    uint32_t m_state = 0;
    // Distances count from 1, the byte before. The starting 1s let a repeat be written as the
    // first packet, which a decoder must refuse.
    uint32_t m_rep[4] = {1, 1, 1, 1};
    uint8_t m_prev = 0;
    Bytes m_out;
    // The low end of the range in 32 bits, with bit 32 as the carry that shiftLow() settles.
    uint64_t m_low = 0;
    uint32_t m_range = 0xFFFFFFFFu;
    uint8_t m_cache = 0;
    // Bytes not yet written: the cached one and the 0xFF bytes after it. Starting at 1 with an
    // empty cache makes the stream begin with a 0 byte.
    uint64_t m_cacheSize = 1;
    Bytes m_stream;
};

// A fixed seed gives the same bytes on every platform, since the standard defines the output of
// mt19937.
Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
}

// Phrases repeated at near and far distances, with runs and a little noise:
// every kind of packet, distances up to the whole megabyte.
Bytes repetitiveBytes(size_t n) {
    std::mt19937 rng(77);
    const char* words[] = {"the river ", "ferry at dusk ", "salt road ", "lantern ",
                           "north gate ", "copper ", "mill wheel ", "AAAAAAAAAAAAAAAAAAAA"};
    Bytes b;
    b.reserve(n);
    while (b.size() < n) {
        // Out of 16 picks, 8 add a phrase, 4 copy earlier bytes and 4 add a noise byte. Until
        // there are more than 300 bytes, the copy picks add noise too.
        uint32_t pick = rng() % 16;
        if (pick < 8) {
            const char* w = words[pick];
            b.insert(b.end(), w, w + std::strlen(w));
        } else if (pick < 12 && b.size() > 300) {
            size_t length = 20 + rng() % 250;
            size_t from = rng() % (b.size() - 1);
            // The source may run into bytes that this loop appends, which then repeat, as in an
            // overlapping match.
            for (size_t i = 0; i < length && b.size() < n; ++i) b.push_back(b[from + i]);
        } else {
            b.push_back(uint8_t(rng()));
        }
    }
    // A phrase can overshoot n, so the excess is cut.
    b.resize(n);
    return b;
}

class LzmaTest : public RuntimeFixture {
protected:
    void SetUp() override { startRuntime(1 << 20, 24 << 20); }
    void TearDown() override {
        clearPendingException();
        RuntimeFixture::TearDown();
    }

    // Runs lzmaDecompress on the entry followed by a marker byte; the output
    // (null when refused) and the stream's next byte afterwards.
    struct Result {
        bool ok = false;
        Bytes out;
        std::string error;
        // -2 is neither a byte nor the -1 that read() gives at the end of a stream, so an unset
        // value shows.
        int32_t next = -2;
    };
    // A negative length stands for the entry's own size. The marker byte behind the entry shows
    // whether the decoder stopped exactly at its end: too few or too many bytes read would give
    // another value than 0x5A.
    Result decompress(const Bytes& entry, int32_t length = -1) {
        ByteArray* data = newByteArray(int32_t(entry.size() + 1));
        std::memcpy(data->data(), entry.data(), entry.size());
        data->data()[entry.size()] = 0x5A;
        auto* in = newObject<java_io_ByteArrayInputStream>(data);
        cGameEngine::lzmaDecompress(in, length < 0 ? int32_t(entry.size()) : length);
        Result r;
        // The result comes back in a static. It is taken and cleared here, so that one call's
        // array cannot pass for the next call's result.
        ByteArray* out = cGameEngine::s_lzmaOut;
        cGameEngine::s_lzmaOut = nullptr;
        r.ok = out != nullptr;
        // An empty payload gives an array of length 0: ok is true and out stays empty, unlike a
        // refusal.
        if (out != nullptr && out->m_length > 0) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(out->data());
            r.out.assign(p, p + out->m_length);
        }
        if (cGameEngine::s_lzmaError != nullptr) r.error = cGameEngine::s_lzmaError;
        r.next = in->read();
        // The decoder must let go of its input and models on success and on refusal alike.
        EXPECT_EQ(cGameEngine::s_lzmaIn, nullptr);
        EXPECT_EQ(cGameEngine::s_lzmaProbs, nullptr);
        return r;
    }
};

TEST_F(LzmaTest, DecodesWhatLiblzmaEncodes) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"64 KiB random", randomBytes(64 << 10, 1)},
        {"1 MiB repetitive", repetitiveBytes(1 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes entry = encodeAlone(c.data);
        ASSERT_FALSE(entry.empty());
        ASSERT_EQ(entry[0], 0x5D) << "lc 3, lp 0, pb 2";
        Bytes reference;
        // liblzma has to reproduce the data first, so that a failure further down points at the
        // engine's decoder and not at the encoding.
        ASSERT_TRUE(decodeAlone(entry, reference));
        ASSERT_EQ(reference, c.data);
        Result r = decompress(entry);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.out, c.data);
        EXPECT_EQ(r.next, 0x5A) << "the entry's bytes are consumed, no more";
    }
}

TEST_F(LzmaTest, LiteralContextAndPositionBitVariants) {
    const uint32_t variants[][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 4}, {1, 3, 1},
                                    {2, 2, 3}, {3, 1, 4}, {0, 2, 0}, {3, 0, 2}};
    Bytes data = repetitiveBytes(200 << 10);
    Bytes noise = randomBytes(20 << 10, 9);
    // The noise sits inside the text, so the stream changes from matches to long stretches of
    // literals and back, where the literal contexts matter.
    data.insert(data.begin() + 1000, noise.begin(), noise.end());
    for (const auto& v : variants) {
        SCOPED_TRACE("lc " + std::to_string(v[0]) + " lp " + std::to_string(v[1]) + " pb " +
                     std::to_string(v[2]));
        Bytes entry = encodeAlone(data, v[0], v[1], v[2]);
        ASSERT_FALSE(entry.empty());
        // For lc 1, lp 3, pb 1 this is (5 + 3) * 9 + 1 = 73.
        ASSERT_EQ(entry[0], (v[2] * 5 + v[1]) * 9 + v[0]);
        Result r = decompress(entry);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.out == data);
    }
}

// The packet writer is checked by liblzma where liblzma accepts the
// options; beyond lc + lp = 4 (up to the largest properties byte, 224) the
// decoder still reads every packet kind within its models.
TEST_F(LzmaTest, HandWrittenPacketsUpToTheLargestProperties) {
    // The last two lie beyond liblzma's limit. 8, 4, 4 needs 768 << 12 = 3145728 literal models,
    // the most a properties byte can ask for.
    const uint32_t variants[][3] = {{3, 0, 2}, {0, 4, 4}, {8, 0, 0}, {8, 4, 4}};
    for (const auto& v : variants) {
        SCOPED_TRACE("lc " + std::to_string(v[0]) + " lp " + std::to_string(v[1]) + " pb " +
                     std::to_string(v[2]));
        PacketWriter w(v[0], v[1], v[2]);
        std::mt19937 rng(v[0] * 100 + v[1] * 10 + v[2]);
        // These literals come first so that there is output to refer to: with none, rng() % have
        // would divide by zero and a repeat would have no byte to copy.
        for (int i = 0; i < 40; ++i) w.literal(uint8_t(rng()));
        for (int i = 0; i < 400; ++i) {
            uint32_t kind = rng() % 5;
            uint32_t have = uint32_t(w.produced().size());
            // Distances are drawn from 1 to have, so they stay inside the output. A repeat needs
            // no check, since the output only grows after its distance was valid. The last kind
            // keeps to distances up to 8, where copies often overlap.
            if (kind == 0) w.literal(uint8_t(rng()));
            else if (kind == 1) w.match(1 + rng() % have, 2 + rng() % 272);
            else if (kind == 2) w.rep0(2 + rng() % 20);
            else if (kind == 3) w.shortRep();
            else w.match(1 + rng() % std::min(have, 8u), 2 + rng() % 6);
        }
        Bytes entry = w.entry();
        if (v[0] + v[1] <= 4) {
            Bytes reference;
            ASSERT_TRUE(decodeAlone(entry, reference));
            ASSERT_EQ(reference, w.produced());
        }
        Result r = decompress(entry);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.out, w.produced());
    }
}

TEST_F(LzmaTest, RefusesBadHeadersAndConsumesTheEntry) {
    Bytes good = encodeAlone(randomBytes(300, 3));
    // Overwrites bytes in place from index on, so the entry keeps its length and its stream: index
    // 0 is the properties byte, and the size starts at index 5.
    auto withHeader = [&](int index, std::initializer_list<uint8_t> bytes) {
        Bytes e = good;
        std::copy(bytes.begin(), bytes.end(), e.begin() + index);
        return e;
    };
    struct Case {
        const char* name;
        Bytes entry;
        const char* error;
    };
    // The size above 2^32 is 2^32 + 300, and its low half is the true size 300: a decoder that
    // read four bytes of the field would accept it.
    const Case cases[] = {
        {"properties 225", withHeader(0, {225}), "bad properties"},
        {"properties 255", withHeader(0, {255}), "bad properties"},
        {"size 2^31", withHeader(5, {0, 0, 0, 0x80, 0, 0, 0, 0}), "output size of 2^31 or more"},
        {"size above 2^32", withHeader(5, {44, 1, 0, 0, 1, 0, 0, 0}), "output size of 2^31 or more"},
        {"unknown size", withHeader(5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         "output size of 2^31 or more"},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 9),
         "packed entry shorter than its header"},
        {"header only", Bytes(good.begin(), good.begin() + 13),
         "stream ends before the output is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = decompress(c.entry);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.next, 0x5A) << "the whole entry is consumed";
    }
    // The changed properties select other models, so the stream may still be refused for another
    // reason; the test is just that the byte itself passes.
    Result r = decompress(withHeader(0, {224}));
    EXPECT_NE(r.error, "bad properties") << "224 is the largest accepted";
}

TEST_F(LzmaTest, RefusesPacketsReachingOutsideTheOutput) {
    struct Case {
        const char* name;
        Bytes entry;
        const char* error;
    };
    std::vector<Case> cases;
    {
        PacketWriter w(3, 0, 2);
        w.literal('a');
        w.literal('b');
        // Two bytes exist, so distance 3 reaches one byte before the start.
        w.match(3, 4);
        cases.push_back({"match before the first byte", w.entry(), "distance beyond the bytes produced"});
    }
    {
        PacketWriter w(3, 0, 2);
        for (int i = 0; i < 200; ++i) w.literal(uint8_t(i));
        // 100000 is well inside the declared 16 MiB dictionary, so the check has to compare with
        // the 200 bytes produced, not with the dictionary size.
        w.match(100000, 10);
        cases.push_back({"far match", w.entry(), "distance beyond the bytes produced"});
    }
    {
        PacketWriter w(3, 0, 2);
        // The starting distance of 1 points before the first byte. The size of 5 below keeps the
        // output from being empty, so the packet is really read.
        w.shortRep();
        cases.push_back({"short repeat first", w.entry(5), "repeated match before any byte"});
    }
    {
        PacketWriter w(3, 0, 2);
        w.rep0(5);
        cases.push_back({"repeated match first", w.entry(5), "repeated match before any byte"});
    }
    {
        PacketWriter w(3, 0, 2);
        w.literal('x');
        w.endMarker();
        // The explicit size is needed: by default the header would declare 3, the literal and the
        // two zeros that endMarker() appends.
        cases.push_back({"end code before the output is full", w.entry(50),
                         "end marker before the output is full"});
    }
    {
        PacketWriter w(3, 0, 2);
        for (int i = 0; i < 10; ++i) w.literal('q');
        cases.push_back({"stream shorter than the size", w.entry(4000),
                         "stream ends before the output is full"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = decompress(c.entry);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
    // The writer itself is sound: the same start, kept in range, decodes.
    PacketWriter w(3, 0, 2);
    w.literal('a');
    w.literal('b');
    // "ab" grows to "ababab", the short repeat at distance 2 adds "a", and that makes the 7 bytes
    // declared below.
    w.match(2, 4);
    w.shortRep();
    w.endMarker();
    Result r = decompress(w.entry(7));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "ababab" "a");
}

// Damage that still fills the declared size: the decoder reads on to the
// end marker, which every stream the builder writes carries, and to the
// stream's last byte.
TEST_F(LzmaTest, AFullOutputMustBeFollowedByTheStreamsEnd) {
    const Bytes data = repetitiveBytes(4 << 10);
    const Bytes entry = encodeAlone(data);
    ASSERT_GT(entry.size(), 20u);
    // fromEnd counts from 1, the last byte. The mask is XORed in, so any nonzero mask changes the
    // byte.
    auto changed = [&](size_t fromEnd, uint8_t mask) {
        Bytes e = entry;
        e[e.size() - fromEnd] ^= mask;
        return e;
    };
    // Rewrites the low four bytes of the size; the upper four are already 0 for data this small.
    auto declaring = [&](uint32_t size) {
        Bytes e = entry;
        for (int i = 0; i < 4; ++i) e[5 + size_t(i)] = uint8_t(size >> (8 * i));
        return e;
    };
    Bytes appended = entry;
    appended.push_back(0);
    PacketWriter bare(3, 0, 2);  // no end marker: its code is 0 once the output is full
    for (int i = 0; i < 50; ++i) bare.literal(uint8_t('a' + i % 7));
    const Bytes bareEntry = bare.entry();
    Bytes bareDamaged = bareEntry;
    bareDamaged.back() ^= 0x40;

    struct Case {
        const char* name;
        Bytes entry;
        const char* error;
    };
    // With a size too small, the output fills while data packets are still to come, so the decoder
    // meets one of those where the end marker should be.
    const Case cases[] = {
        {"a bit of the last byte changed", changed(1, 0x04), "damaged end marker"},
        {"a bit of the second last byte changed", changed(2, 0x10), "no end marker after the output"},
        {"the end marker's bits changed", changed(6, 0x10), "no end marker after the output"},
        {"a byte appended", appended, "bytes after the end of the stream"},
        {"a size one byte short", declaring(uint32_t(data.size() - 1)), "no end marker after the output"},
        {"a size half as large", declaring(uint32_t(data.size() / 2)), "no end marker after the output"},
        {"no marker and a damaged last byte", bareDamaged, "no end marker after the output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = decompress(c.entry);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.next, 0x5A) << "the whole entry is consumed";
    }
    // The same streams whole decode.
    for (const Bytes& whole : {entry, bareEntry}) {
        Result r = decompress(whole);
        EXPECT_TRUE(r.ok) << r.error;
    }
}


TEST_F(LzmaTest, TruncatedStreamsAreRefused) {
    Bytes data = repetitiveBytes(64 << 10);
    // Random bytes hardly compress, so the end of the stream carries real output and cutting its
    // last 40 bytes loses data, not just the end marker.
    Bytes random = randomBytes(8 << 10, 5);
    data.insert(data.end(), random.begin(), random.end());
    Bytes entry = encodeAlone(data);
    ASSERT_FALSE(entry.empty());
    // The range decoder takes 5 bytes to start, right after the 13 of the header: 13 leaves it
    // none, 16 cuts into them, and 18 leaves it started with nothing more to read.
    for (size_t keep : {size_t(13), size_t(16), size_t(18), entry.size() / 4, entry.size() / 2,
                        entry.size() - 40}) {
        SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(entry.size()));
        Bytes cut(entry.begin(), entry.begin() + ptrdiff_t(keep));
        Result r = decompress(cut);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.next, 0x5A);
    }
}

// Random damage: the decoder never steps outside its buffers (the
// sanitizer build checks), and answers either the right output or null.
TEST_F(LzmaTest, CorruptStreamsStayInsideTheBuffers) {
    const Bytes sources[] = {repetitiveBytes(40 << 10), randomBytes(4 << 10, 11)};
    std::mt19937 rng(2024);
    int refused = 0;
    int runs = 0;
    for (const Bytes& data : sources) {
        Bytes entry = encodeAlone(data);
        for (int i = 0; i < 150; ++i) {
            Bytes bad = entry;
            // One to four bytes past the header are XORed with a nonzero value, so the declared
            // size stays right. Two changes to the same byte can cancel out, which is one way for
            // a run to decode correctly.
            int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f)
                bad[13 + rng() % (bad.size() - 13)] ^= uint8_t(1 + rng() % 255);
            Result r = decompress(bad);
            ++runs;
            if (!r.ok) {
                ++refused;
                EXPECT_FALSE(r.error.empty());
            } else {
                EXPECT_TRUE(r.out == data) << "damage never passes as other bytes";
            }
            EXPECT_EQ(r.next, 0x5A);
        }
    }
    EXPECT_GT(refused, runs / 2) << "most damage is caught";
}

// 0x7FFFFFFF is one below the 2^31 that the header check refuses. The reason expected is the
// stream's end, so the size passes and the decoder stops when its input does.
TEST_F(LzmaTest, LargestSizeOverAShortStreamEndsWithTheStream) {
    PacketWriter w(3, 0, 2);
    for (int i = 0; i < 100; ++i) w.literal(uint8_t(i * 7));
    Result r = decompress(w.entry(0x7FFFFFFF));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "stream ends before the output is full");
    EXPECT_EQ(r.next, 0x5A);
}

TEST_F(LzmaTest, ShortReadOfTheEntryIsRefused) {
    Bytes entry = encodeAlone(randomBytes(1000, 4));
    ByteArray* data = newByteArray(int32_t(entry.size()));
    std::memcpy(data->data(), entry.data(), entry.size());
    auto* in = newObject<java_io_ByteArrayInputStream>(data);
    // Asks for 100 bytes more than the stream holds, so the read of the entry itself comes up
    // short, before any decoding.
    cGameEngine::lzmaDecompress(in, int32_t(entry.size()) + 100);
    EXPECT_EQ(cGameEngine::s_lzmaOut, nullptr);
    EXPECT_STREQ(cGameEngine::s_lzmaError, "packed entry ends early");
}

TEST_F(LzmaTest, RangeDecoderReadsPastTheEndAsFF) {
    ByteArray* input = newByteArray(7);
    const int8_t bytes[] = {0, 0x12, 0x34, 0x56, 0x78, 0x09, 0x0A};
    std::memcpy(input->data(), bytes, sizeof bytes);
    cGameEngine::rcInit(input, 7);
    EXPECT_EQ(cGameEngine::s_lzmaRange, 0xFFFFFFFFu);
    // The first byte is skipped and the next four are loaded highest first, which leaves the
    // position at 5.
    EXPECT_EQ(cGameEngine::s_lzmaCode, 0x12345678u);
    EXPECT_EQ(cGameEngine::s_lzmaInPos, 5);
    EXPECT_EQ(cGameEngine::rcReadByte(), 0x09);
    EXPECT_EQ(cGameEngine::rcReadByte(), 0x0A);
    EXPECT_EQ(cGameEngine::s_lzmaExtraBytes, 0);
    EXPECT_EQ(cGameEngine::rcReadByte(), 0xFF);
    // Reads beyond the input are counted here while s_lzmaInPos stays at 7, so the overrun can be
    // noticed without leaving the array.
    EXPECT_EQ(cGameEngine::s_lzmaExtraBytes, 1);
    EXPECT_EQ(cGameEngine::s_lzmaInPos, 7);
    // rcInit() was called directly, so the input it set is cleared by hand; the other tests expect
    // it to be null after a decode.
    cGameEngine::s_lzmaIn = nullptr;
}

}  // namespace
