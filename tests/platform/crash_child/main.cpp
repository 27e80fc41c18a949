// The child of the record-store crash test: saves a 12780-byte record to the
// store "tvsave" over and over, the way the game saves (open with create,
// setRecord 1 or addRecord, closeRecordStore), and prints "saved G K" after
// each save returns. Version K of generation G is a pure function of both,
// so the parent can tell a complete version from a damaged one.
//
//   storage_crash_child DEVICE_ROOT GENERATION
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/storage/RecordStore.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "tests/platform/StoragePool.h"
#include "tests/platform/crash_child/SaveVersion.h"
#include "wince/wince.h"

namespace {

constexpr int kMaxSaves = 100000;

void startRuntime() {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    RuntimeCore* app = RuntimeProcess::getInstance()->newRuntime();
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

// One save as the game makes it; false when an exception is left.
bool save(ByteArray* data) {
    auto* store = javax_microedition_rms_RecordStore::openRecordStore(getStringConstant(187), true);
    if (store == nullptr) return false;
    if (store->getNumRecords() >= 1)
        store->setRecord(1, data, 0, data->m_length);
    else
        store->addRecord(data, 0, data->m_length);
    if (getPendingException() != nullptr) return false;
    store->closeRecordStore();
    return getPendingException() == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: storage_crash_child DEVICE_ROOT GENERATION\n");
        return 2;
    }
    if (!WinceSetDeviceRoot(argv[1])) {
        std::fprintf(stderr, "storage_crash_child: cannot use device root %s\n", argv[1]);
        return 2;
    }
    const uint32_t generation = uint32_t(std::strtoul(argv[2], nullptr, 10));
    startRuntime();
    ByteArray* data = newByteArray(storage_test::kSaveSize);
    for (uint32_t k = 1; k <= uint32_t(kMaxSaves); ++k) {
        const std::vector<uint8_t> version = storage_test::saveVersion(generation, k);
        for (size_t i = 0; i < version.size(); ++i) data->data()[i] = int8_t(version[i]);
        if (!save(data)) {
            std::printf("failed %u %u\n", generation, k);
            return 1;
        }
        std::printf("saved %u %u\n", generation, k);
        std::fflush(stdout);
    }
    return 0;
}
