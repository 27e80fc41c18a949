// SoundPlayerWAVE: plays 16-bit (or 8-bit) PCM WAVE data through one
// wave-out handle, a voice of the layer's mixer.
//
// The whole PCM lives in one native buffer under one WAVEHDR with the loop
// flags, so start and stop are single device calls. The WAVEHDR and the
// state the wave-out callback changes sit in a native record (WaveVoice)
// outside the managed heaps: the callback runs on a layer thread the runtime
// does not know and touches nothing else. The record is freed after
// waveOutClose, which returns only when no callback of the handle is left.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/media/MediaPlayer.h"
#include "wince/wince_audio.h"

struct WaveVoice {
    // The player state; the callback moves only 400 (started) to 300.
    std::atomic<int32_t> state{PlayerState::kUnrealized};
    WAVEHDR header{};
};

class SoundPlayerWAVE : public MediaPlayer {
public:
    // Copies size bytes of the sound file. A failed allocation is logged and
    // leaves a player without data, whose realize fails.
    SoundPlayerWAVE(const uint8_t* data, int32_t size);
    // Slot 0: closes through the Player table, then frees the native record.
    ~SoundPlayerWAVE() override;

    // Slots 6 to 8. openSoundFile: whether there is a file copy to read.
    virtual bool openSoundFile();
    // Fills the wave format, the PCM position and length and the duration.
    virtual bool parseSoundFile();
    // A new PCM buffer in *data; its length, or -1 (logged).
    virtual int32_t readSoundFilePcmData(uint8_t** data);

    void realize() override;
    void prefetch() override;
    void start() override;
    void stop() override;
    void deallocate() override;
    void close() override;
    // 0 or less: waveOutRestart. Answers the argument.
    int64_t setMediaTime(int64_t now) override;
    // The played position in milliseconds x 1000, or -1. Closed:
    // java_lang_IllegalStateException pending, -1.
    int64_t getMediaTime() override;
    int32_t getState() override;
    // Closed: java_lang_IllegalStateException pending, -1.
    int64_t getDuration() override;
    // "audio/x-wav". Closed or unrealized: java_lang_IllegalStateException
    // pending, null.
    String* getContentType() override;
    // Negative: endless; 0: once; else n plays. Applies at every start.
    void setLoopCount(int32_t count) override;

    // The level is this voice's own gain, on both channels.
    int32_t getLevel() override { return m_level; }
    bool isMuted() override { return m_muted; }
    int32_t setLevel(int32_t level) override;
    void setMute(bool mute) override { m_muted = mute; }
    int32_t getMinRate() override { return 50000; }
    int32_t getMaxRate() override { return 200000; }
    int32_t getRate() override;
    int32_t setRate(int32_t rate) override;
    int32_t setTempo(int32_t tempo) override { return setRate(tempo); }
    int32_t getTempo() override { return getRate(); }

    // The wave-out callback: WOM_DONE moves a started player to prefetched.
    static void waveOutProc(HWAVEOUT handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                            DWORD_PTR param2);

    TV_NO_REFERENCE_FIELDS(SoundPlayerWAVE)

protected:
    // The content type's text for getContentType.
    virtual const char* contentType() const { return "audio/x-wav"; }
    void freeFileData();
    void setState(int32_t state);
    void applyLevel();
    // Releases the device handle without waiting (the destructors' close).
    void releaseDevice();

    uint8_t* m_fileData = nullptr;  // private copy of the sound file
    WAVEFORMATEX m_format{};
    HWAVEOUT m_handle = nullptr;
    WaveVoice* m_voice = nullptr;
    uint8_t* m_pcm = nullptr;       // PCM buffer the header plays from
    int32_t m_fileLength = 0;
    int32_t m_pcmOffset = 0;        // where the PCM starts in the file copy
    int32_t m_pcmLength = 0;
    int32_t m_loopCount = 0;
    int32_t m_level = 100;
    bool m_volumeSupported = false;
    bool m_muted = false;
    int64_t m_duration = 0;         // microseconds
};
