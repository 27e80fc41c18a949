// javax_microedition_midlet_MIDlet: the base of the game's MIDlet and its
// application properties, read once from the resource "app.jad" (its format:
// platform/storage/StorageFormat.h).
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;
class java_util_Hashtable;

class javax_microedition_midlet_MIDlet : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_midlet_MIDlet;

    // MIDlet(): properties with 11 buckets (threshold 8), filled from
    // "app.jad". A subclass passes its own class id.
    explicit javax_microedition_midlet_MIDlet(uint16_t classId = kClassId);
    TV_REFERENCE_FIELDS(javax_microedition_midlet_MIDlet, properties)

    // Slot 6: the value stored under the name (exact match), else a new
    // String "PROPERTY VALUE EMPTY"; never null.
    virtual String* getAppProperty(String* name);
    // Slots 7 to 9, given by the subclass.
    virtual void startApp() = 0;
    virtual void pauseApp() = 0;
    virtual void destroyApp(bool unconditional) = 0;

    // Opens a link in the system browser after asking the user (the game
    // window is minimised meanwhile): on yes the browser gets the URL whole
    // and the window stays minimised (a failed start is logged); on no the
    // window comes back to the front and the input panel is hidden. Always
    // false. Blocks the calling thread while the question is open.
    bool platformRequest(String* url);
    // The same request, answering whether the user agreed (the browser was
    // then asked to start).
    bool platformRequestAnswered(String* url);

    // The text of "app.jad", or null when the resource is missing or cannot
    // be read whole (logged). The resource stream is left to the collector.
    static String* readJad();
    // Puts the pairs of the text into properties.
    void parseJad(String* text);

    java_util_Hashtable* properties = nullptr;
};

// The MIDlet class's statics: the running MIDlet, stored by
// Application::startApp.
struct javax_microedition_midlet_MIDletStatics {
    javax_microedition_midlet_MIDlet* s_current;
};
extern javax_microedition_midlet_MIDletStatics javax_microedition_midlet_MIDlet_statics;
