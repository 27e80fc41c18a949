// The game program run headless on a device root of the demo data, with a
// host script, a fixed seed and the counted clock of 66 ms a frame: its log
// read and checked for faults, lines expected in it in order, and the saved
// record decoded with the Python reader. Each test has a folder of its own
// (the root, the script, the program's output and screenshots), kept when
// the test fails, for a look.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "tests/support/DataFiles.h"
#include "tools/databuild/DeviceRootBuilder.h"

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        m_dir = std::filesystem::path(::testing::TempDir()) / ("tv-" + suite + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        databuild::DeviceRootBuilder(data_files::kProjectData, m_dir / "root").build();
    }
    void TearDown() override {
        if (!m_keep) std::filesystem::remove_all(m_dir);
    }

    // Runs the program on the root with the host script; answers its log.
    // The time-out only guards against a hang: a whole journey under the
    // thread sanitizer, run beside the other tests, takes minutes.
    std::string runProgram(const std::string& script, int seed) {
        std::ofstream(m_dir / "script.txt") << script;
        const std::string command = "cd '" + m_dir.string() + "' && timeout 600 '" TARNVALE_PROGRAM
                                    "' --headless --root '" + (m_dir / "root").string() +
                                    "' --script script.txt --log --seed " + std::to_string(seed) +
                                    " --frame-ms 66 --speed 20 > out.txt 2>&1";
        const int status = std::system(command.c_str());
        m_keep = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << data_files::readText(m_dir / "out.txt");
        const std::string log = data_files::readText(folder() / "log.txt");
        for (const char* fault : {"Exception", "fault", "not written", "ends that context"})
            EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
        return log;
    }

    // Expects the lines in the log, in this order.
    static void expectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
        size_t at = 0;
        for (const char* line : lines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "\"" << line << "\" is missing after byte " << at << "\n" << log;
            if (found != std::string::npos) at = found;
        }
    }

    // The saved record's location and money (or other fields), as the
    // Python reader prints them.
    std::string savedRecord(const std::string& fields = "location=37 money=6") {
        const std::string reader = std::string("\"") + TV_PYTHON + "\" \"" + TV_SAVE_READER + "\" \"" +
                                   (folder() / "rms_tvsave.rms_1.rms").string() + "\" " + fields + " > \"" +
                                   (m_dir / "record.txt").string() + "\" 2>&1";
        EXPECT_EQ(std::system(reader.c_str()), 0) << data_files::readText(m_dir / "record.txt");
        return data_files::readText(m_dir / "record.txt");
    }

    // The game's folder in the root: its log and its record store.
    std::filesystem::path folder() const { return m_dir / "root" / "program files" / "tarnvale" / "quillmoor"; }

    std::filesystem::path m_dir;
    bool m_keep = false;
};
