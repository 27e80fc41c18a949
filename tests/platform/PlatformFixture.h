// The test runtime of the platform's test program, whose runtime root is
// the platform's Application.
#pragma once

#include "platform/shell/Application.h"
#include "tests/runtime/RuntimeFixture.h"

class PlatformFixture : public RuntimeFixture {
protected:
    Application* application() { return static_cast<Application*>(app); }
    ApplicationImpl* platform() { return static_cast<ApplicationImpl*>(impl); }
};
