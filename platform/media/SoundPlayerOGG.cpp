/*
 * Decodes an Ogg Vorbis file held in memory into one block of 16-bit PCM, which the WAVE base
 * class then plays. The base's realize calls parseSoundFile, which opens the decoder and fills in
 * the wave format, and then readSoundFilePcmData, which decodes to the end and closes the decoder.
 * Tremor reads the file through the four source callbacks, which share the player's
 * m_readPosition. The decoder borrows the bytes of m_fileData, so it has to be closed before they
 * are freed.
 */
#include "platform/media/SoundPlayerOGG.h"

#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/DebugPrintf.h"

namespace {

// Bytes asked of Tremor per read, the free room kept before each read, and the first buffer size.
constexpr int kChunk = 4096;

// Tremor's data source: the player's file copy.
struct Source {
    // Borrowed from the player; deleting a Source does not free it.
    const uint8_t* data;
    size_t size;
    // Points at the player's m_readPosition, so the player must stay in place while the decoder is
    // open.
    size_t* position;
};

size_t sourceRead(void* out, size_t size, size_t count, void* s) {
    Source* src = static_cast<Source*>(s);
    if (size == 0) return 0;
    const size_t left = src->size - *src->position;
    // Whole items are copied, as with fread: with 10 bytes left, size 4 and count 5, this gives 2
    // items and moves the position by 8. At the end it gives 0, which Tremor takes as end of file.
    const size_t items = std::min(count, left / size);
    std::memcpy(out, src->data + *src->position, items * size);
    *src->position += items * size;
    return items;
}

int sourceSeek(void* s, ogg_int64_t offset, int whence) {
    Source* src = static_cast<Source*>(s);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(*src->position);
    else if (whence == SEEK_END) base = int64_t(src->size);
    else if (whence != SEEK_SET) return -1;
    const int64_t to = base + offset;
    // The end itself is a valid position, since Tremor seeks there to learn the file's length. A
    // refused seek leaves the position as it was. Working seeks are also what lets ov_time_total
    // give a duration.
    if (to < 0 || to > int64_t(src->size)) return -1;
    *src->position = size_t(to);
    return 0;
}

int sourceClose(void* s) {
    delete static_cast<Source*>(s);
    return 0;
}

long sourceTell(void* s) { return long(*static_cast<Source*>(s)->position); }

}  // namespace

SoundPlayerOGG::~SoundPlayerOGG() { closeDecoder(); }

void SoundPlayerOGG::closeDecoder() {
    // Lets every path call this freely, whether or not a decoder is open.
    if (m_decoder == nullptr) return;
    ov_clear(m_decoder);  // closes the source
    delete m_decoder;
    m_decoder = nullptr;
}

bool SoundPlayerOGG::openSoundFile() {
    // Drops a decoder left from an earlier parse, so opening again does not leak it.
    closeDecoder();
    if (m_fileData == nullptr || m_fileLength <= 0) return false;
    m_decoder = new (std::nothrow) OggVorbis_File{};
    Source* source = new (std::nothrow) Source{m_fileData, size_t(m_fileLength), &m_readPosition};
    // Either allocation may have failed alone; deleting the null one does nothing.
    if (m_decoder == nullptr || source == nullptr) {
        DebugPrintf("SoundPlayerOGG::openSoundFile(): failed to allocate memory for %d bytes\n",
                    int(sizeof(OggVorbis_File) + sizeof(Source)));
        delete source;
        delete m_decoder;
        m_decoder = nullptr;
        return false;
    }
    // Has to be reset before the open, because Tremor starts reading through this position at
    // once.
    m_readPosition = 0;
    const ov_callbacks callbacks{sourceRead, sourceSeek, sourceClose, sourceTell};
    if (ov_open_callbacks(source, m_decoder, nullptr, 0, callbacks) != 0) {
        // A failed open leaves the source to the caller.
        delete source;
        DebugPrintf("SoundPlayerOGG::openSoundFile(): not an Ogg Vorbis stream\n");
        // Tremor has let go of its source pointer after a failed open, so ov_clear does not call
        // sourceClose here and the source is deleted once.
        closeDecoder();
        return false;
    }
    const vorbis_info* vi = ov_info(m_decoder, -1);
    if (vi == nullptr) {
        closeDecoder();
        return false;
    }
    m_info = Info{vi->version, vi->channels, int32_t(vi->rate), int32_t(vi->bitrate_upper),
                  int32_t(vi->bitrate_nominal), int32_t(vi->bitrate_lower), int32_t(vi->bitrate_window)};
    return true;
}

bool SoundPlayerOGG::parseSoundFile() {
    if (!openSoundFile()) return false;
    // The upper bound keeps the channel count within the WORD field below, and the rate must be
    // positive because playback divides time by it.
    if (m_info.channels <= 0 || m_info.channels > 0xFFFF || m_info.rate <= 0) {
        closeDecoder();
        return false;
    }
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = WORD(m_info.channels);
    m_format.nSamplesPerSec = DWORD(m_info.rate);
    // Two bytes per sample: stereo at 44100 Hz gives a block of 4 bytes and 176400 bytes per
    // second.
    m_format.nBlockAlign = WORD(m_info.channels * 2);
    m_format.nAvgBytesPerSec = DWORD(m_info.rate) * m_format.nBlockAlign;
    m_format.wBitsPerSample = 16;
    m_format.cbSize = 0;
    const ogg_int64_t ms = ov_time_total(m_decoder, -1);  // Tremor answers milliseconds
    // Durations are kept in microseconds, so 2500 ms becomes 2500000. A negative answer is
    // Tremor's error code and counts as 0.
    m_duration = ms > 0 ? int64_t(ms) * 1000 : 0;
    return true;
}

// Needs the decoder that parseSoundFile left open and closes it on every path, so a second call
// without a new parse gives -1. On success the caller owns the block and frees it with std::free.
int32_t SoundPlayerOGG::readSoundFilePcmData(uint8_t** data) {
    if (m_decoder == nullptr) return -1;
    size_t capacity = kChunk;
    size_t length = 0;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    if (buffer == nullptr) {
        DebugPrintf("SoundPlayerOGG::readSoundFilePcmData(): decodedDataBuffer == NULL\n  tried to malloc %d bytes",
                    int(capacity));
        closeDecoder();
        return -1;
    }
    for (;;) {
        // Keeps room for a full read: after 1000 bytes in the first 4096, 3096 are free, so the
        // buffer grows to 8192.
        if (capacity - length < size_t(kChunk)) {
            // Doubling keeps a long stream from copying its PCM over and over.
            const size_t grown = capacity * 2;
            // Keeps the length within int32_t. Doubling from 4096 reaches 1073741824 and stops
            // there; what was decoded so far is still returned.
            if (grown > 0x7FFFFFFF) break;
            char* bigger = static_cast<char*>(std::realloc(buffer, grown));
            if (bigger == nullptr) {
                DebugPrintf("SoundPlayerOGG::readSoundFilePcmData(): decodedDataBuffer == NULL\n  tried to realloc %d bytes",
                            int(grown));
                std::free(buffer);
                closeDecoder();
                return -1;
            }
            buffer = bigger;
            capacity = grown;
        }
        int bitstream = 0;
        const long got = ov_read(m_decoder, buffer + length, kChunk, &bitstream);
        if (got <= 0) break;  // end of stream, or the first error
        length += size_t(got);
    }
    closeDecoder();
    // Nothing decoded counts as a failure, so realize does not go on with an empty sound.
    if (length == 0) {
        std::free(buffer);
        return -1;
    }
    *data = static_cast<uint8_t*>(std::calloc(length, 1));
    if (*data == nullptr) {
        DebugPrintf("SoundPlayerOGG::readSoundFilePcmData(): *ppData == NULL\n  tried to calloc %d bytes",
                    int(length));
        std::free(buffer);
        return -1;
    }
    // Copied into a block of the exact size, since the working buffer can be nearly twice as long
    // as the PCM that stays in memory.
    std::memcpy(*data, buffer, length);
    std::free(buffer);
    m_pcmLength = int32_t(length);
    return int32_t(length);
}

void SoundPlayerOGG::close() {
    // Comes before the base's close, which frees the file bytes the decoder reads from.
    if (getState() != PlayerState::kClosed) closeDecoder();
    SoundPlayerWAVE::close();
}
