/*
 * Plays a sound held in memory through a waveOut device, following the player states from
 * unrealized to started. The constructor copies the file; realize turns it into PCM through
 * parseSoundFile and readSoundFilePcmData, which a subclass can override, and opens the device.
 * prefetch prepares the wave header, start queues it, and stop, deallocate and close undo these
 * steps in reverse order. The state and the header live in a separate WaveVoice record, because
 * the device callback uses that record and not the player. Failures mostly show as a state that
 * did not advance, so callers check getState after a step.
 */
#include "platform/media/SoundPlayerWAVE.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: the bytes 44 AC give
// 0xAC44, which is 44100.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened to unsigned first, so a value of 0x80 or more does not shift into the
// sign of an int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

SoundPlayerWAVE::SoundPlayerWAVE(const uint8_t* data, int32_t size) {
    m_voice = new (std::nothrow) WaveVoice;
    if (m_voice == nullptr)
        DebugPrintf("SoundPlayerWAVE(): failed to allocate memory for %d bytes\n", int(sizeof(WaveVoice)));
    // A player without data is still a valid object; its realize fails in openSoundFile and it
    // stays unrealized.
    if (data == nullptr || size <= 0) return;
    m_fileData = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (m_fileData == nullptr) {
        DebugPrintf("SoundPlayerWAVE(): failed to allocate memory for %d bytes\n", int(size));
        return;
    }
    std::memcpy(m_fileData, data, size_t(size));
    m_fileLength = size;
}

// Run by the collector: nothing here waits. The handle is released without
// waiting; its voice record goes with its last callback.
SoundPlayerWAVE::~SoundPlayerWAVE() {
    releaseDevice();
    std::free(m_pcm);
    m_pcm = nullptr;
    freeFileData();
    // Null by now if releaseDevice handed the record over; otherwise the player still owns it.
    delete m_voice;
    m_voice = nullptr;
}

void SoundPlayerWAVE::releaseDevice() {
    if (m_handle == nullptr) return;
    auto deleteVoice = [](void* voice) { delete static_cast<WaveVoice*>(voice); };
    // On success the record belongs to the release, which deletes it through deleteVoice, so the
    // player must forget it. On any other result the player keeps it and the destructor deletes
    // it.
    if (WinceWaveOutRelease(m_handle, deleteVoice, m_voice) == MMSYSERR_NOERROR) m_voice = nullptr;
    m_handle = nullptr;
}

void SoundPlayerWAVE::freeFileData() {
    std::free(m_fileData);
    // Cleared because realize, close and the destructor all come here, and because openSoundFile
    // takes a null pointer as having no file.
    m_fileData = nullptr;
}

int32_t SoundPlayerWAVE::getState() {
    // Read atomically, since waveOutProc can change the state between two calls. A player whose
    // record could not be allocated counts as closed, which keeps realize and the steps after it
    // from touching a null record.
    return m_voice != nullptr ? m_voice->state.load() : PlayerState::kClosed;
}

void SoundPlayerWAVE::setState(int32_t state) {
    if (m_voice != nullptr) m_voice->state.store(state);
}

// ---- the sound file ---------------------------------------------------------------------

bool SoundPlayerWAVE::openSoundFile() { return m_fileData != nullptr && m_fileLength > 0; }

// RIFF/WAVE: walks the chunks for "fmt " and "data" (odd chunks are padded);
// only integer PCM of 8 or 16 bits, mono or stereo, is accepted.
bool SoundPlayerWAVE::parseSoundFile() {
    if (!openSoundFile()) return false;
    const uint8_t* f = m_fileData;
    const size_t length = size_t(m_fileLength);
    // The 12 bytes are "RIFF", a size and "WAVE". That size is not checked; the walk below is
    // bound by the real file length.
    if (length < 12 || std::memcmp(f, "RIFF", 4) != 0 || std::memcmp(f + 8, "WAVE", 4) != 0) {
        DebugPrintf("SoundPlayerWAVE::parseSoundFile(): not a RIFF WAVE file\n");
        return false;
    }
    bool haveFormat = false;
    size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    // Goes on while a full 8-byte chunk header fits and one of the two chunks is still missing, so
    // "data" may come before "fmt ". The first chunk of each kind counts.
    for (size_t at = 12; at + 8 <= length && !(haveFormat && haveData);) {
        const uint8_t* id = f + at;
        const size_t size = le32(f + at + 4);
        const size_t body = at + 8;
        const size_t inFile = std::min(size, length - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            // The fields read below reach up to byte 16 of the chunk body. The byte rate and block
            // size stored in the file are skipped and worked out again further down.
            if (inFile < 16) break;
            m_format.wFormatTag = le16(f + body);
            m_format.nChannels = le16(f + body + 2);
            m_format.nSamplesPerSec = le32(f + body + 4);
            m_format.wBitsPerSample = le16(f + body + 14);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            dataAt = body;
            dataSize = inFile;  // a data chunk cut short plays what is there
            haveData = true;
        }
        // Must come before the next position is computed: a huge size could otherwise wrap the sum
        // around and send the walk backwards.
        if (size > length - body) break;
        // A body at 20 with size 5 ends at 25, and the padding byte puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        DebugPrintf("SoundPlayerWAVE::parseSoundFile(): no \"fmt \" or \"data\" chunk\n");
        return false;
    }
    const WAVEFORMATEX& w = m_format;
    // Also protects the arithmetic below: these limits make the block size at least 1 and the rate
    // nonzero, and both are divisors.
    if (w.wFormatTag != WAVE_FORMAT_PCM || (w.nChannels != 1 && w.nChannels != 2) ||
        (w.wBitsPerSample != 8 && w.wBitsPerSample != 16) || w.nSamplesPerSec == 0 ||
        w.nSamplesPerSec > 192000) {
        DebugPrintf("SoundPlayerWAVE::parseSoundFile(): unsupported format %d, %d channels, %d Hz, %d bits\n",
                    int(w.wFormatTag), int(w.nChannels), int(w.nSamplesPerSec), int(w.wBitsPerSample));
        return false;
    }
    m_format.nBlockAlign = WORD(w.nChannels * w.wBitsPerSample / 8);
    m_format.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    m_format.cbSize = 0;
    // Offset and length are kept instead of a pointer; readSoundFilePcmData applies them to the
    // file copy later.
    m_pcmOffset = int32_t(dataAt);
    m_pcmLength = int32_t(dataSize);
    // Whole frames first, then microseconds: 176400 bytes of 16-bit stereo at 44100 Hz are 44100
    // frames, so 1000000. An incomplete last frame is not counted.
    m_duration = int64_t(dataSize / w.nBlockAlign) * 1000000 / int64_t(w.nSamplesPerSec);
    return true;
}

// Relies on the offset and length set by parseSoundFile. The caller owns the returned block and
// frees it with std::free.
int32_t SoundPlayerWAVE::readSoundFilePcmData(uint8_t** data) {
    if (m_fileData == nullptr) {
        DebugPrintf("SoundPlayerWAVE::readSoundFilePcmData(): m_pSoundFileData == NULL\n");
        return -1;
    }
    if (m_pcmLength <= 0) {
        DebugPrintf("SoundPlayerWAVE::readSoundFilePcmData(): m_pcmDataLength <= 0\n");
        return -1;
    }
    const int32_t length = std::min(m_pcmLength, m_fileLength - m_pcmOffset);
    *data = static_cast<uint8_t*>(std::calloc(size_t(std::max(length, 1)), 1));
    if (*data == nullptr) {
        DebugPrintf("SoundPlayerWAVE::readSoundFilePcmData(): *ppData == NULL\n  tried to calloc %d bytes",
                    int(length));
        return -1;
    }
    std::memcpy(*data, m_fileData + m_pcmOffset, size_t(length));
    return length;
}

// ---- states -------------------------------------------------------------------------------

void SoundPlayerWAVE::realize() {
    // A missing voice record reads as closed and returns here, so m_voice can be used below
    // without a test.
    if (getState() != PlayerState::kUnrealized) return;
    // The PCM is taken once; a realize that found no device keeps it for the next try.
    if (m_pcm == nullptr) {
        // A failed parse leaves the state at unrealized, and a later realize parses again.
        if (!parseSoundFile()) return;
        uint8_t* pcm = nullptr;
        const int32_t length = readSoundFilePcmData(&pcm);
        if (length < 0) {
            DebugPrintf("SoundPlayerWAVE::realize(): readSoundFilePcmData returned -1.\n");
            return;
        }
        m_pcm = pcm;
        m_pcmLength = length;
        // The PCM is now a block of its own, so the file copy is no longer needed. For Ogg the
        // decoder reading from it was closed by readSoundFilePcmData.
        freeFileData();
        WAVEHDR& h = m_voice->header;
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(m_pcm);
        h.dwBufferLength = DWORD(length);
        // Both flags on one header make the whole buffer the loop, which the device repeats
        // dwLoops times.
        h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    }
    if (waveOutGetNumDevs() == 0) return;
    HWAVEOUT handle = nullptr;
    // The callback gets the voice record as its instance value, not the player, so it never
    // reaches into a player that has been collected.
    if (waveOutOpen(&handle, 0, &m_format, reinterpret_cast<DWORD_PTR>(&SoundPlayerWAVE::waveOutProc),
                    reinterpret_cast<DWORD_PTR>(m_voice), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        DebugPrintf("SoundPlayerWAVE::realize(): waveOutOpen failed\n");
        return;
    }
    m_handle = handle;
    setState(PlayerState::kRealized);
    WAVEOUTCAPS caps{};
    m_volumeSupported = waveOutGetDevCaps(0, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                        (caps.dwSupport & WAVECAPS_VOLUME) != 0;
    // A level set before there was a device takes effect here.
    applyLevel();
}

void SoundPlayerWAVE::prefetch() {
    if (getState() == PlayerState::kUnrealized) realize();
    // Tested again because realize reports failure by leaving the state unchanged.
    if (getState() != PlayerState::kRealized) return;
    if (waveOutPrepareHeader(m_handle, &m_voice->header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        setState(PlayerState::kPrefetched);
}

void SoundPlayerWAVE::start() {
    if (getState() == PlayerState::kUnrealized) realize();
    if (getState() == PlayerState::kRealized) prefetch();
    // A muted player is not started; it stays prefetched, and a later start is needed once it is
    // unmuted.
    if (getState() != PlayerState::kPrefetched || m_muted) return;
    // Set on each start, so a changed loop count applies from the next start and not to a sound
    // already playing.
    m_voice->header.dwLoops = DWORD(m_loopCount);
    // Started before the write, so the end of a very short sound is never missed.
    setState(PlayerState::kStarted);
    // A refused write brings no WOM_DONE, so the state has to be put back here.
    if (waveOutWrite(m_handle, &m_voice->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        setState(PlayerState::kPrefetched);
}

void SoundPlayerWAVE::stop() {
    if (getState() != PlayerState::kStarted) return;
    // Takes the queued buffer back from the device and sets its position to zero, so the next
    // start plays from the beginning. The header stays prepared, which is why the state becomes
    // prefetched.
    waveOutReset(m_handle);
    setState(PlayerState::kPrefetched);
}

void SoundPlayerWAVE::deallocate() {
    // A header still queued cannot be unprepared, so a playing sound must be stopped first, as
    // close does.
    if (getState() != PlayerState::kPrefetched) return;
    waveOutUnprepareHeader(m_handle, &m_voice->header, sizeof(WAVEHDR));
    setState(PlayerState::kRealized);
}

void SoundPlayerWAVE::close() {
    if (getState() == PlayerState::kClosed) return;
    // The order matters: stop takes the buffer back, deallocate unprepares the header, and then
    // the device can close and the PCM can be freed. Each step returns at once if its state does
    // not apply.
    stop();
    deallocate();
    if (m_handle != nullptr) {
        waveOutClose(m_handle);
        m_handle = nullptr;
    }
    std::free(m_pcm);
    m_pcm = nullptr;
    freeFileData();
    m_pcmLength = 0;
    // The voice record is kept until the destructor, since it holds the closed state that getState
    // reports.
    setState(PlayerState::kClosed);
}

void SoundPlayerWAVE::waveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    // Opening and closing the device also send messages here; neither changes the state.
    if (message != WOM_DONE || instance == 0) return;
    int32_t started = PlayerState::kStarted;
    // Moves to prefetched only from started, so a late message cannot undo a newer state: if
    // deallocate has already set 200, the exchange fails and 200 stays.
    reinterpret_cast<WaveVoice*>(instance)->state.compare_exchange_strong(started,
                                                                          PlayerState::kPrefetched);
}

// ---- time, loops, content type -------------------------------------------------------------

int64_t SoundPlayerWAVE::setMediaTime(int64_t now) {
    if (now <= 0) {
        if (m_handle != nullptr) waveOutRestart(m_handle);
    } else {
        DebugPrintf("WARNING: setMediaTime(long64 now) not implemented for now > 0\n");
    }
    return now;
}

int64_t SoundPlayerWAVE::getMediaTime() {
    if (getState() == PlayerState::kClosed) {
        // The exception is left pending, and -1 is just the value returned along with it.
        throwNew(ClassId::java_lang_IllegalStateException);
        return -1;
    }
    if (m_handle == nullptr) return -1;
    MMTIME t{};
    t.wType = TIME_MS;
    // A device may answer in another unit and says so by changing wType, so a value that is not in
    // milliseconds is turned down.
    if (waveOutGetPosition(m_handle, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_MS) return -1;
    // Milliseconds to microseconds, the unit of m_duration: 1500 becomes 1500000.
    return int64_t(t.u.ms) * 1000;
}

int64_t SoundPlayerWAVE::getDuration() {
    if (getState() == PlayerState::kClosed) {
        throwNew(ClassId::java_lang_IllegalStateException);
        return -1;
    }
    return m_duration;
}

String* SoundPlayerWAVE::getContentType() {
    const int32_t state = getState();
    // The type is given from the realized state on; the virtual contentType supplies the name,
    // "audio/ogg" for the Ogg player.
    if (state == PlayerState::kClosed || state == PlayerState::kUnrealized) {
        throwNew(ClassId::java_lang_IllegalStateException);
        return nullptr;
    }
    return newStringFromCString(contentType());
}

void SoundPlayerWAVE::setLoopCount(int32_t count) {
    // A negative count means endless, approximated by the largest int32_t, and 0 is treated as one
    // pass.
    m_loopCount = count < 0 ? 0x7FFFFFFF : count == 0 ? 1 : count;
}

// ---- controls -----------------------------------------------------------------------------

void SoundPlayerWAVE::applyLevel() {
    if (!m_volumeSupported || m_handle == nullptr) return;
    // Scales 0 to 100 onto 0 to 0xFFFF: level 50 gives 32767, or 0x7FFF. The product is at most
    // 6553500 and fits a DWORD.
    const DWORD v = DWORD(m_level) * 0xFFFF / 100;
    // The low word is the left channel and the high word the right, so both get the same level:
    // 0x7FFF7FFF for 50.
    waveOutSetVolume(m_handle, v | v << 16);
}

int32_t SoundPlayerWAVE::setLevel(int32_t level) {
    // Kept even when there is no device, and the clamped value is returned: 150 gives 100.
    m_level = std::clamp(level, 0, 100);
    applyLevel();
    return m_level;
}

int32_t SoundPlayerWAVE::getRate() {
    if (m_handle == nullptr) return -1;
    DWORD rate = 0;
    if (waveOutGetPlaybackRate(m_handle, &rate) != MMSYSERR_NOERROR) return -1;
    // The device rate is 16.16 fixed point, so 65536 is normal speed: 98304 gives 1.5 and is
    // returned as 150000.
    const double fraction = std::clamp(double(rate) / 65536.0, 0.5, 2.0);
    return int32_t(fraction * 100000.0);
}

int32_t SoundPlayerWAVE::setRate(int32_t rate) {
    if (m_handle == nullptr || rate < 0) return -1;
    // Limited to half and double speed: 300000 becomes 2.0, sent to the device as 131072 and
    // returned as 200000. A rate of 0 becomes 0.5, while a negative one was refused above.
    const double fraction = std::clamp(double(rate) / 100000.0, 0.5, 2.0);
    if (waveOutSetPlaybackRate(m_handle, DWORD(std::lround(fraction * 65536.0))) != MMSYSERR_NOERROR)
        return -1;
    return int32_t(fraction * 100000.0);
}
