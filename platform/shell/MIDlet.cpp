/*
 * Loads the MIDlet's application properties from a resource while the object is built, and passes
 * link requests on to the user's browser. The constructor makes the table first and then gives
 * readJad's text to parseJad, which fills it; getAppProperty reads from it later. Failures travel
 * as null results and a pending exception, so the steps check for these before going on.
 */
#include "platform/shell/MIDlet.h"

#include "platform/net/Connector.h"
#include "platform/net/PlatformRequest.h"
#include "platform/shell/Shell.h"
#include "platform/shell/SystemMessages.h"
#include "platform/storage/File.h"
#include "platform/storage/ResourceInputStream.h"
#include "platform/storage/StorageFormat.h"
#include "log/DebugPrintf.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Hashtable.h"

using MIDlet = javax_microedition_midlet_MIDlet;

javax_microedition_midlet_MIDletStatics javax_microedition_midlet_MIDlet_statics;
TV_STATIC_RUN(ClassId::javax_microedition_midlet_MIDlet, javax_microedition_midlet_MIDlet_statics,
              &javax_microedition_midlet_MIDletStatics::s_current);

MIDlet::javax_microedition_midlet_MIDlet(uint16_t classId) : Object(classId) {
    properties = newObject<java_util_Hashtable>(11);
    parseJad(readJad());
}

String* MIDlet::readJad() {
    String* name = newStringFromCString(storageformat::kJadResource);
    java_io_InputStream* in = name != nullptr ? java_lang_Class::getResourceAsStream(name) : nullptr;
    if (in == nullptr) return nullptr;
    ByteArray* bytes = javax_microedition_io_File::readAll(in);
    if (java_lang_Throwable* e = getPendingException()) {
        // Only an Exception is cleared, which leaves the properties empty and lets construction go
        // on; any other throwable stays pending for the caller.
        if (!instanceOf(e, ClassId::java_lang_Exception)) return nullptr;
        clearPendingException();
        DebugPrintf("javax_microedition_midlet_MIDlet::readJad: app.jad cannot be read whole");
        return nullptr;
    }
    return bytes != nullptr ? newObject<String>(bytes) : nullptr;
}

void MIDlet::parseJad(String* text) {
    // A null text from readJad ends here and leaves the table empty.
    if (!isLive(text) || text->length() == 0 || !isLive(properties)) return;
    const int32_t length = text->length();
    int32_t pos = 0;
    while (pos < length) {
        int32_t end = text->indexOf(u'\n', pos);
        if (end < 0) end = length;
        const int32_t colon = text->indexOf(char16_t(storageformat::kJadSeparator), pos);
        // The search may run into a later line, hence the test against `end`; lines without a
        // separator are skipped. Only the first separator splits, so a value may contain more of
        // them.
        if (colon >= 0 && colon < end) {
            // Drops the carriage return of a CR LF line end: with the line feed at 4 and the
            // return at 3, the value ends before 3.
            const int32_t valueEnd = (end > 0 && text->m_chars[end - 1] == u'\r') ? end - 1 : end;
            String* name = text->substring(pos, colon);
            String* value = text->substring(colon + 1, valueEnd);
            if (name == nullptr || value == nullptr) return;
            properties->put(name->trim(), value->trim());
            if (getPendingException() != nullptr) return;
        }
        pos = end + 1;
    }
}

String* MIDlet::getAppProperty(String* name) {
    // A null name also gets the placeholder text, not an error.
    Object* value = isLive(properties) && isLive(name) ? properties->get(name) : nullptr;
    if (getPendingException() != nullptr) return nullptr;
    if (value != nullptr) return static_cast<String*>(value);
    return newStringFromCString("PROPERTY VALUE EMPTY");
}

bool MIDlet::platformRequest(String* url) {
    platformRequestAnswered(url);
    return false;
}

bool MIDlet::platformRequestAnswered(String* url) {
    const bool agreed = openLinkAfterQuestion(unitsOf(url), linkQuestionText());
    if (!agreed) HideSIP();
    return agreed;
}
