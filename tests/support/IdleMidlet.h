// A MIDlet that does nothing in its life cycle, for tests that need one to
// read application properties or open links through.
#pragma once

#include "platform/shell/MIDlet.h"
#include "runtime/ClassId.h"

class IdleMIDlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    IdleMIDlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    void startApp() override {}
    void pauseApp() override {}
    void destroyApp(bool) override {}
    TV_REFERENCE_FIELDS(IdleMIDlet, properties)
};
