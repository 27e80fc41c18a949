// com_samsung_util_AudioClip: the vendor audio clip over a media player.
// Nothing in the game creates one.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

class com_samsung_util_AudioClip : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::com_samsung_util_AudioClip;
    static constexpr int32_t TYPE_MMF = 1;
    static constexpr int32_t TYPE_MP3 = 2;
    static constexpr int32_t TYPE_MIDI = 3;

    // From a file name: the player stays null.
    com_samsung_util_AudioClip(int32_t format, String* fileName);
    // From data[offset, offset + length) of a format 1 to 3 (else
    // java_lang_IllegalArgumentException pending and no player), through a
    // java_io_ByteArrayInputStream to the Manager.
    com_samsung_util_AudioClip(int32_t format, ByteArray* data, int32_t offset, int32_t length);

    // The field initialiser: the player null and registered.
    void initFields();

    // loop 0 to 255 (0 plays once, n plays n times), volume 0 to 5 (steps
    // of 20 levels); outside: java_lang_IllegalArgumentException pending.
    void play(int32_t loop, int32_t volume);
    void stop();
    void pause();
    void resume();

    TV_REFERENCE_FIELDS(com_samsung_util_AudioClip, player)

    Object* player = nullptr;
};
