/*
 * Plays one sound through a media player. The byte array constructor hands the data to the Manager
 * as a stream and keeps the player it returns; the other methods reach it through playerOf and do
 * nothing when that gives null.
 */
#include "platform/media/AudioClip.h"

#include "platform/media/MediaManager.h"
#include "platform/media/MediaPlayer.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/ByteArrayInputStream.h"

namespace {

// The Manager matches none of these three to its WAVE or Ogg players, so it answers them with a
// DummyPlayer.
const char* contentTypeOf(int32_t format) {
    switch (format) {
    case com_samsung_util_AudioClip::TYPE_MMF: return "application/vnd.smaf";
    case com_samsung_util_AudioClip::TYPE_MP3: return "audio/mpeg";
    default: return "audio/midi";
    }
}

}  // namespace

void com_samsung_util_AudioClip::initFields() {
    player = nullptr;
    registerReferenceFields(kClassId, referenceFieldOffsets());
}

com_samsung_util_AudioClip::com_samsung_util_AudioClip(int32_t, String*) : Object(kClassId) { initFields(); }

com_samsung_util_AudioClip::com_samsung_util_AudioClip(int32_t format, ByteArray* data, int32_t offset,
                                                       int32_t length)
    : Object(kClassId) {
    // Comes before the checks, so a refused format still leaves the player null and registered.
    initFields();
    if (format < TYPE_MMF || format > TYPE_MIDI) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    if (!nullCheck(data)) return;
    auto* stream = newObject<java_io_ByteArrayInputStream>(data, offset, length);
    if (stream == nullptr) return;
    String* type = newStringFromCString(contentTypeOf(format));
    player = javax_microedition_media_Manager::createPlayer(stream, type);
}

void com_samsung_util_AudioClip::play(int32_t loop, int32_t volume) {
    if (loop < 0 || loop > 255 || volume < 0 || volume > 5) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    javax_microedition_media_Player* p = playerOf(player);
    if (p == nullptr) return;
    // Comes first because a media player refuses a new loop count while it is started.
    p->stop();
    p->setLoopCount(loop == 0 ? 1 : loop);
    // Volume 3 becomes level 60, and 5 the full 100.
    if (auto* v = volumeControlOf(player)) v->setLevel(volume * 20);
    p->start();
}

void com_samsung_util_AudioClip::stop() {
    if (auto* p = playerOf(player)) p->stop();
}

void com_samsung_util_AudioClip::pause() {
    // The same call as in stop; resume starts the player again.
    if (auto* p = playerOf(player)) p->stop();
}

void com_samsung_util_AudioClip::resume() {
    if (auto* p = playerOf(player)) p->start();
}
