// A child process saving the game's 12780-byte record in a loop is killed
// with SIGKILL at random moments; after every kill the store opens with one
// complete record: the last version the child reported saved, or the one it
// was writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/RecordStore.h"
#include "tests/platform/StorageFixture.h"
#include "tests/platform/crash_child/SaveVersion.h"

extern char** environ;

namespace {

using RecordStore = javax_microedition_rms_RecordStore;

constexpr int kKills = 25;

class Child {
public:
    Child(const std::string& root, int generation) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string gen = std::to_string(generation);
        char* argv[] = {const_cast<char*>(STORAGE_CRASH_CHILD), const_cast<char*>(root.c_str()),
                        const_cast<char*>(gen.c_str()), nullptr};
        if (posix_spawn(&m_pid, STORAGE_CRASH_CHILD, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~Child() {
        kill();
        if (m_out >= 0) ::close(m_out);
    }

    bool started() const { return m_pid > 0 && m_out >= 0; }

    // Reads output until "saved" appears or the bound passes; false on a
    // time-out or when the child ends first.
    bool waitForFirstSave(std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_text.find("saved ") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count()))) return false;
        }
        return true;
    }

    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    // After the kill: everything it wrote, and the last version it reported saved.
    uint32_t lastSaved() {
        while (readSome(1000)) {
        }
        uint32_t last = 0;
        std::istringstream lines(m_text);
        for (std::string word; lines >> word;) {
            if (word != "saved") continue;
            uint32_t g = 0, k = 0;
            if (lines >> g >> k) last = k;
        }
        return last;
    }
    const std::string& output() const { return m_text; }

private:
    bool readSome(int timeoutMs) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_text.append(buf, size_t(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};

class RecordStoreCrashTest : public StorageFixture {};

TEST_F(RecordStoreCrashTest, EveryKillLeavesACompleteVersion) {
    std::mt19937 rng(20240611);
    int writingCaught = 0;
    for (int generation = 1; generation <= kKills; ++generation) {
        SCOPED_TRACE(generation);
        uint32_t saved = 0;
        {
            Child child(root.string(), generation);
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.waitForFirstSave(std::chrono::seconds(30))) << child.output();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
            child.kill();
            saved = child.lastSaved();
            ASSERT_GE(saved, 1u) << child.output();
        }

        RecordStore* store = RecordStore::openRecordStore(str("tvsave"), false);
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(takePending(), 0);
        ASSERT_EQ(store->getNumRecords(), 1);
        EXPECT_EQ(store->idAt(0), 1);
        ByteArray* record = store->getRecord(1);
        ASSERT_EQ(takePending(), 0);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->m_length, storage_test::kSaveSize);
        const auto* b = reinterpret_cast<const uint8_t*>(record->data());
        const uint32_t g = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        const uint32_t k = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
        EXPECT_EQ(g, uint32_t(generation));
        EXPECT_TRUE(k == saved || k == saved + 1) << "version " << k << " after " << saved << " reported";
        const std::vector<uint8_t> expected = storage_test::saveVersion(g, k);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b)) << "version " << k << " is damaged";
        writingCaught += k == saved + 1;
    }
    RecordProperty("kills_during_a_save", writingCaught);
}

}  // namespace
