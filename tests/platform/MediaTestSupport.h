// Shared helpers of the media player tests: a runtime with the wave-out
// layer headless and capturing, WAVE files made in the test, and waits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/MediaManager.h"
#include "platform/media/MediaPlayer.h"
#include "runtime/Exceptions.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "tests/runtime/RuntimeFixture.h"
#include "wince/wince_audio.h"

namespace media_test {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void putId(std::vector<uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}

// Noise without a silent frame, so the first captured sound marks the start.
inline std::vector<int16_t> noise(size_t frames, int channels, uint32_t seed) {
    std::vector<int16_t> s(frames * size_t(channels));
    uint32_t x = seed * 2654435761u + 1;
    for (int16_t& v : s) {
        x = x * 1664525u + 1013904223u;
        v = int16_t(x >> 16);
        if (v == 0) v = 1;
    }
    return s;
}

struct WaveLayout {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    bool listChunkFirst = false;    // an odd-sized chunk between "fmt " and "data"
    int32_t dataSizeDelta = 0;      // a data size that lies about the bytes present
};

inline std::vector<uint8_t> makeWave(const std::vector<int16_t>& samples, const WaveLayout& w = {}) {
    std::vector<uint8_t> b;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    putId(b, "RIFF");
    put32(b, 0);
    putId(b, "WAVE");
    putId(b, "fmt ");
    put32(b, 16);
    put16(b, w.tag);
    put16(b, w.channels);
    put32(b, w.rate);
    put32(b, w.rate * w.channels * w.bits / 8);
    put16(b, w.channels * w.bits / 8);
    put16(b, w.bits);
    if (w.listChunkFirst) {
        putId(b, "LIST");
        put32(b, 5);
        b.insert(b.end(), {'I', 'N', 'F', 'O', 'x', 0});  // 5 bytes and the pad byte
    }
    putId(b, "data");
    put32(b, uint32_t(int64_t(dataBytes) + w.dataSizeDelta));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(samples.data());
    b.insert(b.end(), p, p + dataBytes);
    const uint32_t riff = uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The capture file's samples (44100 Hz stereo 16-bit after a 44-byte header).
inline std::vector<int16_t> readCapture(const std::string& path) {
    const std::vector<uint8_t> file = readFile(path);
    std::vector<int16_t> s;
    if (file.size() < 44) return s;
    s.resize((file.size() - 44) / 2);
    std::memcpy(s.data(), file.data() + 44, s.size() * 2);
    return s;
}

inline size_t firstSoundFrame(const std::vector<int16_t>& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i] != 0 || s[i + 1] != 0) return i / 2;
    return s.size() / 2;
}

template <class Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class MediaFixture : public RuntimeFixture {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        capturePath = ::testing::TempDir() + "media_" + info->name() + "_" + std::to_string(getpid()) + ".wav";
        ASSERT_TRUE(WinceAudioShutdown());
        ASSERT_TRUE(WinceAudioConfigure(true, capturePath.c_str()));
        RuntimeFixture::SetUp();
    }
    void TearDown() override {
        RuntimeFixture::TearDown();  // the final collection closes every player left
        WinceAudioShutdown();
        WinceAudioSetDeviceCount(1);
        std::remove(capturePath.c_str());
    }

    // Stops the mixer and returns what it played.
    std::vector<int16_t> capture() {
        EXPECT_TRUE(WinceAudioShutdown());
        return readCapture(capturePath);
    }

    // Manager::createPlayer over a byte-array stream; type null sniffs.
    static Object* create(const std::vector<uint8_t>& bytes, const char* type = nullptr) {
        ByteArray* data = newByteArray(int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(data->data(), bytes.data(), bytes.size());
        auto* stream = newObject<java_io_ByteArrayInputStream>(data);
        String* t = type != nullptr ? newStringFromCString(type) : nullptr;
        return javax_microedition_media_Manager::createPlayer(stream, t);
    }

    // The class id of the pending exception (0 for none), cleared.
    static int pendingClass() {
        java_lang_Throwable* t = getPendingException();
        if (t == nullptr) return 0;
        const int id = t->m_classId;
        clearPendingException();
        return id;
    }

    static bool waitForState(javax_microedition_media_Player* p, int32_t state, int timeoutMs = 5000) {
        return waitUntil([&] { return p->getState() == state; }, timeoutMs);
    }

    std::string capturePath;
};

}  // namespace media_test
