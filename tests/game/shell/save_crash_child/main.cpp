// The child of the save kill test: saves the game's journey over and over
// the way a save point does (store every section, cGame::writeSave) and
// prints "saved G K" after each save returns.
//
//   save_crash_child DEVICE_ROOT GENERATION
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/shell/cGame.h"
#include "runtime/Array.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "tests/game/shell/save_crash_child/SaveJourney.h"
#include "tests/platform/StoragePool.h"
#include "wince/wince.h"

namespace {

constexpr uint32_t kMaxSaves = 100000;

void startRuntime() {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    RuntimeCore* app = impl->newRuntime();
    impl->setRuntime(app);
    impl->registerStartupThread();
    app->initRuntime(1 << 20, 4 << 20);
    const std::vector<std::string> pool = storage_test::storagePool();
    ObjectArray* strings = newObjectArray(int32_t(pool.size()));
    app->m_staticClass->m_stringPool = strings;
    for (size_t i = 0; i < pool.size(); ++i) {
        String* s = newStringFromCString(pool[i].c_str());
        s->m_collectable = 0;
        strings->data()[i] = s;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_crash_child DEVICE_ROOT GENERATION\n");
        return 2;
    }
    if (!WinceSetDeviceRoot(argv[1])) {
        std::fprintf(stderr, "save_crash_child: cannot use device root %s\n", argv[1]);
        return 2;
    }
    const uint32_t generation = uint32_t(std::strtoul(argv[2], nullptr, 10));
    startRuntime();
    cGame::clinit();
    for (uint32_t k = 1; k <= kMaxSaves; ++k) {
        save_test::setJourney(generation, k);
        cGame::saveAllSections();
        if (!cGame::writeSave()) {
            std::printf("failed %u %u\n", generation, k);
            return 1;
        }
        std::printf("saved %u %u\n", generation, k);
        std::fflush(stdout);
    }
    return 0;
}
