// javax_microedition_media_Manager: the natives that make media players.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;
class java_io_InputStream;

class javax_microedition_media_Manager {
public:
    // A player from the bytes the stream reports available, read with one
    // read call. A null type sniffs the data ("RIFF": WAVE, "OggS": Ogg
    // Vorbis); a type is matched with "audio/x-wav", then "audio/ogg"
    // (ASCII case ignored, a beginning of the name counts). Anything else,
    // and a stream with nothing available, gives a DummyPlayer. When the
    // bytes cannot be held (more than the array heap, or no memory) the
    // player the type names comes without data and its realize fails (WAVE
    // for a null type). Null for a null stream, or when reading raised (the
    // exception stays pending). The player is returned in state 100.
    static Object* createPlayer(java_io_InputStream* stream, String* type);
    // A player from a locator: not supported, null.
    static Object* createPlayer(String* locator);
    // {"audio/x-wav", "audio/ogg", "audio/midi"}.
    static ObjectArray* getSupportedContentTypes(String* protocol);
    // {"file"}.
    static ObjectArray* getSupportedProtocols(String* contentType);
};
