// Voices and the mix.
#include "wince/wince_audio_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace wince_audio {

namespace {

// One whole source frame in the 32.32 fixed point of step_ and phase_. A voice at 22050 Hz has a
// step of 2^31, half of this, so it moves on one source frame for every two device frames.
constexpr uint64_t kOne = uint64_t(1) << 32;
constexpr DWORD kMaxRate = 1000000;

// dwFlags may be polled by the caller while a buffer plays.
void changeFlags(WAVEHDR* h, DWORD set, DWORD clear) {
    // The change is one atomic exchange, so a polling caller never sees WHDR_DONE and WHDR_INQUEUE
    // half swapped. Bits outside set and clear, such as WHDR_PREPARED and the loop flags, survive.
    std::atomic_ref<DWORD> flags(h->dwFlags);
    DWORD old = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_release,
                                        std::memory_order_relaxed)) {
    }
}

DWORD readFlags(const WAVEHDR* h) {
    return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(h)->dwFlags).load(std::memory_order_relaxed);
}

int16_t clamp16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

}  // namespace

// Voice relies on these checks: a rate of 0 would give a step of 0, so no buffer would ever
// finish, and a block alignment of 0 would be a divisor in fetch. 16-bit stereo must have an
// alignment of 4.
bool formatPlayable(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels != 1 && f.nChannels != 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec == 0 || f.nSamplesPerSec > kMaxRate) return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// ---- voice -------------------------------------------------------------------------

Voice::Voice(const WAVEFORMATEX& format)
    : format_(format),
      frameBytes_(format.nBlockAlign),
      sixteenBit_(format.wBitsPerSample == 16),
      stereo_(format.nChannels == 2),
      step_((uint64_t(format.nSamplesPerSec) << 32) / kDeviceRate) {}

void Voice::setVolume(DWORD volume) {
    volume_ = volume;
    gainLeft_ = gainFromWord(volume);
    gainRight_ = gainFromWord(volume >> 16);
}

void Voice::write(WAVEHDR* h) {
    changeFlags(h, WHDR_INQUEUE, WHDR_DONE);
    queue_.push_back(h);
}

// Headers waiting in retirements_ are still in queue_, so the loop returns them too and the list
// can simply be dropped. The volume is kept.
void Voice::reset(std::vector<WAVEHDR*>& done) {
    for (WAVEHDR* h : queue_) {
        changeFlags(h, WHDR_DONE, WHDR_INQUEUE);
        done.push_back(h);
    }
    queue_.clear();
    retirements_.clear();
    scheduled_ = 0;
    cursor_ = 0;
    offset_ = 0;
    entered_ = false;
    inLoop_ = false;
    loopStart_ = 0;
    loopsLeft_ = 0;
    loopFrames_ = 0;
    fetched_ = 0;
    played_ = 0;
    primed_ = false;
    nextValid_ = false;
    phase_ = 0;
    paused_ = false;
}

// Reads the next source frame, following the queue and its loops.
bool Voice::fetch(int32_t* frame) {
    while (cursor_ < queue_.size()) {
        WAVEHDR* h = queue_[cursor_];
        const DWORD flags = readFlags(h);
        // Looked at once per header, so a flag changed halfway through a buffer starts no loop. A
        // WHDR_BEGINLOOP met inside a running loop is ignored, as loops do not nest.
        if (!entered_) {
            entered_ = true;
            if ((flags & WHDR_BEGINLOOP) && !inLoop_) {
                inLoop_ = true;
                loopStart_ = cursor_;
                loopsLeft_ = h->dwLoops == 0 ? 1 : h->dwLoops;
                loopFrames_ = 0;
            }
        }
        // Only whole frames are played: with 4-byte frames, a length of 10 gives 8 usable bytes.
        const DWORD usable = h->dwBufferLength - h->dwBufferLength % frameBytes_;
        if (offset_ < usable) {
            const auto* p = reinterpret_cast<const uint8_t*>(h->lpData) + offset_;
            if (sixteenBit_) {
                // The caller's data may lie at an odd address, so samples are copied out rather
                // than read through an int16_t pointer.
                int16_t l, r;
                std::memcpy(&l, p, 2);
                if (stereo_) std::memcpy(&r, p + 2, 2); else r = l;
                frame[0] = l;
                frame[1] = r;
            } else {
                // 8-bit PCM is unsigned with silence at 128, so 0 becomes -32768 and 255 becomes
                // 32512.
                frame[0] = (int32_t(p[0]) - 128) * 256;
                frame[1] = stereo_ ? (int32_t(p[1]) - 128) * 256 : frame[0];
            }
            offset_ += frameBytes_;
            ++fetched_;
            ++loopFrames_;
            // Finishing right after the last frame is read, not on the next call, records the
            // retirement before that frame is played.
            if (offset_ >= usable) finishBuffer();
            return true;
        }
        // Reached by a header without one whole frame; the search goes on with the next header.
        finishBuffer();
    }
    return false;
}

// The header at cursor_ has been read to its end: go round the loop again,
// or schedule everything read so far for retirement.
void Voice::finishBuffer() {
    const WAVEHDR* h = queue_[cursor_];
    if (inLoop_ && (readFlags(h) & WHDR_ENDLOOP)) {
        // A pass that read no frame ends the loop, so empty buffers never spin.
        if (loopsLeft_ > 1 && loopFrames_ > 0) {
            // loopsLeft_ includes the pass just ended, so dwLoops of 3 jumps back twice.
            --loopsLeft_;
            loopFrames_ = 0;
            cursor_ = loopStart_;
            offset_ = 0;
            entered_ = true;
            return;
        }
        inLoop_ = false;
    }
    if (!inLoop_) {
        // Headers of a running loop are held back, since they will be read again, and are
        // scheduled together when it ends. With header 0 scheduled and a loop over headers 1 and
        // 2, the count is 2 + 1 - 1 = 2.
        const size_t count = cursor_ + 1 - scheduled_;
        retirements_.push_back({fetched_, count});
        scheduled_ += count;
    }
    ++cursor_;
    offset_ = 0;
    entered_ = false;
}

// Compares frames played with the frame count noted when the headers were read, because reading
// runs ahead of playing by the interpolation frame.
void Voice::retireDue(std::vector<WAVEHDR*>& done) {
    while (!retirements_.empty() && retirements_.front().atFrame <= played_) {
        const size_t count = retirements_.front().count;
        retirements_.pop_front();
        for (size_t i = 0; i < count; ++i) {
            WAVEHDR* h = queue_.front();
            queue_.pop_front();
            changeFlags(h, WHDR_DONE, WHDR_INQUEUE);
            done.push_back(h);
        }
        // These are indexes into queue_, so they move down with every header taken off its front.
        scheduled_ -= count;
        cursor_ -= count;
        if (inLoop_) loopStart_ -= count;
    }
}

void Voice::mixInto(int32_t* acc, size_t frames, std::vector<WAVEHDR*>& done) {
    // Returning before anything else freezes the position and holds back headers already due.
    if (paused_) return;
    // Catches headers that fell due with no frame after them, such as a queue of empty headers,
    // where the previous call left at the failed fetch.
    retireDue(done);
    for (size_t i = 0; i < frames; ++i) {
        if (!primed_) {
            if (!fetch(current_)) break;
            primed_ = true;
            nextValid_ = fetch(next_);
            phase_ = 0;
            retireDue(done);  // empty headers read on the way
        }
        int32_t l = current_[0];
        int32_t r = current_[1];
        // Without a next frame the current one is held. Between 1000 and 2000 at phase 2^31, t is
        // 32768 and the result is 1500.
        if (phase_ != 0 && nextValid_) {
            const int64_t t = int64_t(phase_ >> 16);
            l += int32_t((int64_t(next_[0] - current_[0]) * t) >> 16);
            r += int32_t((int64_t(next_[1] - current_[1]) * t) >> 16);
        }
        acc[2 * i] += int32_t((int64_t(l) * gainLeft_) >> 16);
        acc[2 * i + 1] += int32_t((int64_t(r) * gainRight_) >> 16);

        phase_ += step_;
        // Runs several times per device frame for rates above 44100 Hz; going one frame at a time
        // keeps played_ and the retirements exact.
        while (phase_ >= kOne) {
            phase_ -= kOne;
            ++played_;
            retireDue(done);
            if (nextValid_) {
                current_[0] = next_[0];
                current_[1] = next_[1];
                nextValid_ = fetch(next_);
            } else if (fetch(current_)) {
                nextValid_ = fetch(next_);
            } else {
                // Nothing is left: the voice must be primed again, and this break leaves only the
                // inner loop.
                primed_ = false;
                phase_ = 0;
                break;
            }
        }
    }
}

// ---- mixer -------------------------------------------------------------------------

void Mixer::add(Voice* voice) { voices_.push_back(voice); }

// Headers still queued in the voice are not returned here; its own reset does that.
void Mixer::remove(Voice* voice) {
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::mix(int16_t* out, size_t frames, std::vector<Retired>& done) {
    acc_.assign(frames * kDeviceChannels, 0);
    for (Voice* v : voices_) {
        finished_.clear();
        v->mixInto(acc_.data(), frames, finished_);
        for (WAVEHDR* h : finished_) done.push_back({v, h});
    }
    // The device gain is applied to the sum before clamping, so it can bring a loud mix back into
    // range: two voices at 30000 sum to 60000, and a volume word of 0x7FFF makes that 29999.
    const int64_t left = gainFromWord(deviceVolume_);
    const int64_t right = gainFromWord(deviceVolume_ >> 16);
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = clamp16((acc_[2 * i] * left) >> 16);
        out[2 * i + 1] = clamp16((acc_[2 * i + 1] * right) >> 16);
    }
}

}  // namespace wince_audio
