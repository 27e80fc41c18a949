// The string pool of the storage tests (no test framework: the crash test's
// child program uses it too): entry 14 empty and the record-store entries
// with the demo data's values.
#pragma once

#include <string>
#include <vector>

namespace storage_test {

inline std::vector<std::string> storagePool() {
    std::vector<std::string> pool(300);
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = "pool" + std::to_string(i);
    pool[14] = "";
    pool[169] = "Record store full";
    pool[170] = "\\";
    pool[171] = "rms_";
    pool[172] = ".rms";
    pool[173] = "Cannot write record store index";
    pool[174] = "_";
    pool[187] = "tvsave";
    return pool;
}

}  // namespace storage_test
