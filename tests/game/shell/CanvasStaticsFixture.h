// A runtime whose statics block is cleared and whose string pool covers
// every entry the class initialisers read ("pool<n>", entry 14 empty);
// start() runs the initialisers as start-up does.
#pragma once

#include <string>
#include <vector>

#include "runtime/StaticClass.h"
#include "tests/runtime/RuntimeFixture.h"

class CanvasStaticsFixture : public RuntimeFixture {
protected:
    static std::vector<std::string> pool() {
        std::vector<std::string> texts(330);
        for (size_t i = 0; i < texts.size(); ++i) texts[i] = "pool" + std::to_string(i);
        texts[14] = "";
        return texts;
    }

    void SetUp() override { startRuntime(1 << 20, 2 << 20, pool()); }

    static void start() { runClassInitialisers(); }
};
