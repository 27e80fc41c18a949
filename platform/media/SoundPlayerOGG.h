// SoundPlayerOGG: decodes a whole Ogg Vorbis stream to 16-bit PCM with
// Tremor at realize, then plays it like a WAVE sound.
//
// The stream is decoded straight from the player's copy of the file through
// Tremor's callbacks: no temporary file is written.
#pragma once

#include <cstdint>

#include "platform/media/SoundPlayerWAVE.h"

struct OggVorbis_File;

class SoundPlayerOGG : public SoundPlayerWAVE {
public:
    SoundPlayerOGG(const uint8_t* data, int32_t size) : SoundPlayerWAVE(data, size) {}
    // Slot 0: closes through the Player table.
    ~SoundPlayerOGG() override;

    // Opens the decoder over the file copy and keeps the stream's information.
    bool openSoundFile() override;
    // 16-bit PCM with the stream's channels and rate; duration from the
    // stream's total time.
    bool parseSoundFile() override;
    // Decodes the whole stream; stops at its end or at the first error.
    int32_t readSoundFilePcmData(uint8_t** data) override;

    void close() override;

    TV_NO_REFERENCE_FIELDS(SoundPlayerOGG)

    // The stream's Vorbis information (ov_info).
    struct Info {
        int32_t version = 0;
        int32_t channels = 0;
        int32_t rate = 0;
        int32_t bitrateUpper = 0;
        int32_t bitrateNominal = 0;
        int32_t bitrateLower = 0;
        int32_t bitrateWindow = 0;
    };
    const Info& info() const { return m_info; }

protected:
    const char* contentType() const override { return "audio/ogg"; }

private:
    void closeDecoder();

    Info m_info;
    OggVorbis_File* m_decoder = nullptr;  // native; open between parse and read
    size_t m_readPosition = 0;            // the decoder's position in the file copy
};
