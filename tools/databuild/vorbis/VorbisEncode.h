// The one entry point of the private Ogg Vorbis encoder (VorbisEncode.cpp,
// joined with static libvorbisenc, libvorbis and libogg into one object whose
// other symbols are local: see tools/CMakeLists.txt). Plain C types only, so
// nothing of the C++ library crosses into that object.
#pragma once

#include <cstdint>

extern "C" {

// Receives the stream's bytes in order; answers 0 to go on.
typedef int (*TvVorbisSink)(void* context, const unsigned char* bytes, long size);

// Encodes interleaved 16-bit PCM (frames x channels samples) as one logical
// Ogg Vorbis stream with the given serial number, variable bit rate at the
// quality (-0.1 to 1.0). Answers 0, or 1 when the encoder refuses the
// parameters, 2 when the sink refused bytes.
int tv_vorbis_encode(const int16_t* pcm, long frames, int channels, long rate, float quality, int serial,
                     TvVorbisSink sink, void* context);
}
