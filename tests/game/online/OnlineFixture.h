// The shell's tables over a runtime whose string pool is the game's own
// (data/strings/pool.json: the protocol's keys, the debug lines, the record
// store names), with the online classes initialised. Every client worker
// has ended before the runtime stops.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "runtime/Thread.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/StringPoolWriter.h"

class OnlineFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        std::ifstream in(data_files::kProjectData / "strings" / "pool.json");
        const std::vector<std::string> pool = databuild::readPoolSource(nlohmann::json::parse(in));
        ObjectArray* strings = newObjectArray(int32_t(pool.size()));
        ASSERT_NE(strings, nullptr);
        for (size_t i = 0; i < pool.size(); ++i) {
            String* s = newStringFromCString(pool[i].c_str());
            s->m_collectable = 0;
            strings->data()[i] = s;
        }
        app->m_staticClass->m_stringPool = strings;
        HTTP::clinit();
        Netlore::clinit();
        Netlore::s_logExchanges = false;
        OnlineScreen::clinit();
        OnlineScreen::s_netlore = nullptr;
        OnlineScreen::s_settleHook = nullptr;
    }

    void TearDown() override {
        if (OnlineScreen::s_netlore != nullptr) OnlineScreen::s_netlore->cancel();
        OnlineScreen::s_netlore = nullptr;
        OnlineScreen::s_settleHook = nullptr;
        EXPECT_TRUE(awaitWorkers()) << "a client worker did not end";
        ShellFixture::TearDown();
    }

    // Waits (parked) until no worker runs; false after `ms` of the layer's clock.
    static bool awaitWorkers(int64_t ms = 60000) {
        for (int64_t waited = 0; HTTP::runningWorkers() > 0; waited += 2) {
            if (waited > ms) return false;
            java_lang_Thread::sleep(2);
        }
        return true;
    }

    // Polls until the transport is idle (parked between polls).
    static bool awaitIdle(HTTP* transport, int64_t ms = 30000) {
        for (int64_t waited = 0; transport != nullptr && transport->isBusy(); waited += 1) {
            if (waited > ms) return false;
            java_lang_Thread::sleep(1);
        }
        return true;
    }

    static std::string text(String* s) { return isLive(s) ? String::toCString(s) : std::string("(null)"); }
};
