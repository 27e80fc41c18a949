/*
 * Chooses and creates the player for a sound. createPlayer copies the stream's bytes out of the
 * array heap, then picks the class by the content type, or by the first four bytes when no type is
 * given. Empty or unrecognised sounds get a DummyPlayer rather than null.
 */
#include "platform/media/MediaManager.h"

#include <cstring>
#include <vector>

#include "platform/media/MediaPlayer.h"
#include "platform/media/SoundPlayerOGG.h"
#include "platform/media/SoundPlayerWAVE.h"
#include "log/DebugPrintf.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/InputStream.h"

namespace {

enum class Kind { Wave, Ogg, Dummy };

// A given type is taken at its word, whatever its case, and the bytes are not compared with it.
// That is why playerWithoutData can pass none.
Kind kindOf(const std::vector<uint8_t>& bytes, String* type) {
    if (type == nullptr) {
        // The size is tested first so that memcmp does not read past shorter data.
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return Kind::Wave;
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return Kind::Ogg;
        return Kind::Dummy;
    }
    if (String::equalsIgnoreCaseCString(type, "audio/x-wav")) return Kind::Wave;
    if (String::equalsIgnoreCaseCString(type, "audio/ogg")) return Kind::Ogg;
    return Kind::Dummy;
}

// The player for bytes that cannot be held: the one the type names, without
// data, so its realize fails. Without a type (nothing to sniff) a WAVE player.
Object* playerWithoutData(String* type) {
    // A null type is settled here, since kindOf with neither type nor bytes would answer Dummy.
    switch (type != nullptr ? kindOf({}, type) : Kind::Wave) {
    case Kind::Wave:
        return newObject<SoundPlayerWAVE>(nullptr, 0);
    case Kind::Ogg:
        return newObject<SoundPlayerOGG>(nullptr, 0);
    case Kind::Dummy:
        break;
    }
    return newObject<DummyPlayer>();
}

// Whether an array of n bytes fits the array heap.
bool fitsArrayHeap(int32_t n) {
    const RuntimeCore* app = currentRuntime();
    return n <= (app != nullptr ? app->arrayHeapSize() : kArrayHeapSize);
}

ObjectArray* stringArray(std::initializer_list<const char*> texts) {
    ObjectArray* array = newObjectArray(int32_t(texts.size()));
    if (array == nullptr) return nullptr;
    int32_t i = 0;
    for (const char* text : texts) arrayStoreRef(array, i++, newStringFromCString(text));
    return array;
}

}  // namespace

Object* javax_microedition_media_Manager::createPlayer(java_io_InputStream* stream, String* type) {
    if (!isLive(stream)) return nullptr;
    // Taken as the length of the whole sound: a single read follows, and whatever the stream could
    // give later is not fetched.
    const int32_t available = stream->available();
    if (getPendingException() != nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    if (available > 0) {
        // The size is tested first, so an array larger than the heap is never asked for.
        ByteArray* buffer = fitsArrayHeap(available) ? newByteArray(available) : nullptr;
        if (buffer == nullptr || buffer->m_data == nullptr) {
            DebugPrintf("Manager::createPlayer(): failed to allocate memory for %d bytes\n", int(available));
            return playerWithoutData(type);
        }
        // May be less than was asked for. Only the bytes really read are copied, and with none the
        // vector stays empty.
        const int32_t got = stream->read(buffer, 0, available);
        if (getPendingException() != nullptr) return nullptr;
        // The bytes leave the array heap before anything else is allocated.
        if (got > 0) bytes.assign(buffer->data(), buffer->data() + got);
    }
    // Decided before the type is looked at, so an empty stream gives a DummyPlayer even for
    // "audio/ogg".
    if (bytes.empty()) return newObject<DummyPlayer>();
    switch (kindOf(bytes, type)) {
    case Kind::Wave:
        return newObject<SoundPlayerWAVE>(bytes.data(), int32_t(bytes.size()));
    case Kind::Ogg:
        return newObject<SoundPlayerOGG>(bytes.data(), int32_t(bytes.size()));
    case Kind::Dummy:
        break;
    }
    return newObject<DummyPlayer>();
}

// Nothing is opened for a locator, and no exception is raised; the caller just gets null.
Object* javax_microedition_media_Manager::createPlayer(String*) { return nullptr; }

ObjectArray* javax_microedition_media_Manager::getSupportedContentTypes(String*) {
    // The protocol argument is not looked at. Sounds of type "audio/midi" are served by a
    // DummyPlayer.
    return stringArray({"audio/x-wav", "audio/ogg", "audio/midi"});
}

ObjectArray* javax_microedition_media_Manager::getSupportedProtocols(String*) {
    return stringArray({"file"});
}
