// A runtime for tests (the process's own kind of runtime root): small heaps, the calling thread registered as the
// start-up thread, and a string pool made in the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

class RuntimeFixture : public ::testing::Test {
protected:
    // Pool entries; entry 14 is the empty text (the default exception message).
    static std::vector<std::string> defaultPool() {
        std::vector<std::string> pool(300);
        for (size_t i = 0; i < pool.size(); ++i) pool[i] = "pool" + std::to_string(i);
        pool[14] = "";
        return pool;
    }

    void SetUp() override { startRuntime(); }
    void TearDown() override { stopRuntime(); }

    void startRuntime(int32_t objectHeap = 1 << 20, int32_t arrayHeap = 2 << 20,
                      const std::vector<std::string>& pool = defaultPool()) {
        impl = RuntimeProcess::getInstance();
        app = impl->newRuntime();
        impl->setRuntime(app);
        impl->registerStartupThread();
        app->initRuntime(objectHeap, arrayHeap);
        ObjectArray* strings = newObjectArray(int32_t(pool.size()));
        app->m_staticClass->m_stringPool = strings;
        for (size_t i = 0; i < pool.size(); ++i) {
            String* s = newStringFromCString(pool[i].c_str());
            s->m_collectable = 0;
            strings->data()[i] = s;
        }
    }

    void stopRuntime() {
        if (app == nullptr) return;
        app->closeRuntime();
        impl->setRuntime(nullptr);
        delete app;
        app = nullptr;
    }

    ObjectManager* om() { return app->m_objectManager; }

    RuntimeProcess* impl = nullptr;
    RuntimeCore* app = nullptr;  // the process's kind: a platform program's is its Application
};
