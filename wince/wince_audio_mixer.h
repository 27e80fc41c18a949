// The wave-out mixing engine: voices that play queued WAVEHDR buffers with
// their loops, resampled to the device rate, summed with per-voice and device
// gains. It knows nothing of threads: the caller holds the audio lock around
// every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "wince/wince_audio.h"

namespace wince_audio {

constexpr DWORD kDeviceRate = 44100;
constexpr WORD kDeviceChannels = 2;

// PCM, 8 or 16 bits, one or two channels, a rate the mixer can step through,
// and a block alignment that matches.
bool formatPlayable(const WAVEFORMATEX& format);

// A 16-bit volume word as a 16.16 gain: 0xFFFF is exactly 1.
inline int32_t gainFromWord(DWORD word) {
    word &= 0xFFFF;
    return int32_t(word + (word >> 15));
}

class Voice {
public:
    explicit Voice(const WAVEFORMATEX& format);
    virtual ~Voice() = default;

    const WAVEFORMATEX& format() const { return format_; }
    unsigned frameBytes() const { return frameBytes_; }

    // Queues a prepared header (marks it in the queue).
    void write(WAVEHDR* header);
    // Returns every queued header, in order, marked done; the position goes
    // back to 0 and a paused voice plays again.
    void reset(std::vector<WAVEHDR*>& done);
    bool hasQueued() const { return !queue_.empty(); }

    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    void setVolume(DWORD volume);
    DWORD volume() const { return volume_; }

    // Source frames played since open or the last reset.
    uint64_t playedFrames() const { return played_; }

    // Adds up to `frames` device frames of this voice into acc (interleaved
    // stereo); headers that finished playing are appended to done.
    void mixInto(int32_t* acc, size_t frames, std::vector<WAVEHDR*>& done);

private:
    bool fetch(int32_t* frame);
    void finishBuffer();
    void retireDue(std::vector<WAVEHDR*>& done);

    WAVEFORMATEX format_;
    unsigned frameBytes_;
    bool sixteenBit_;
    bool stereo_;
    uint64_t step_;  // source frames per device frame, 32.32

    DWORD volume_ = 0xFFFFFFFFu;
    int32_t gainLeft_ = 65536;
    int32_t gainRight_ = 65536;
    bool paused_ = false;

    // Queued headers; those before cursor_ have been read (and either wait
    // for retirement or belong to the running loop).
    std::deque<WAVEHDR*> queue_;
    size_t cursor_ = 0;
    DWORD offset_ = 0;     // bytes read of the header at cursor_
    bool entered_ = false; // the header at cursor_ has been looked at for a loop start

    bool inLoop_ = false;
    size_t loopStart_ = 0;
    DWORD loopsLeft_ = 0;
    uint64_t loopFrames_ = 0;  // frames read in this pass of the loop

    // Headers leave the queue once their last frame has been played.
    struct Retirement {
        uint64_t atFrame;
        size_t count;
    };
    std::deque<Retirement> retirements_;
    size_t scheduled_ = 0;

    uint64_t fetched_ = 0;
    uint64_t played_ = 0;

    // Linear interpolation between the current and the next source frame.
    bool primed_ = false;
    bool nextValid_ = false;
    int32_t current_[2] = {0, 0};
    int32_t next_[2] = {0, 0};
    uint64_t phase_ = 0;  // 32-bit fraction of the way from current_ to next_
};

struct Retired {
    Voice* voice;
    WAVEHDR* header;
};

class Mixer {
public:
    void add(Voice* voice);
    void remove(Voice* voice);

    void setDeviceVolume(DWORD volume) { deviceVolume_ = volume; }
    DWORD deviceVolume() const { return deviceVolume_; }

    // Mixes `frames` device frames into out (interleaved stereo); headers that
    // finished playing are appended to done in the order they finished.
    void mix(int16_t* out, size_t frames, std::vector<Retired>& done);

private:
    std::vector<Voice*> voices_;
    std::vector<int32_t> acc_;
    std::vector<WAVEHDR*> finished_;
    DWORD deviceVolume_ = 0xFFFFFFFFu;
};

}  // namespace wince_audio
