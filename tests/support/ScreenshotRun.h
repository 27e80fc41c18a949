// A test program run headless on a fresh demo device root with a host
// script, and its screenshots compared pixel for pixel with the expected
// pictures. The run's folder is removed afterwards unless something failed
// or differed: then the screenshots and the log are kept for a look.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

class ScreenshotRun {
public:
    // A fresh folder named after tag, holding the demo device root ("root").
    explicit ScreenshotRun(const std::string& tag)
        : m_dir(std::filesystem::path(::testing::TempDir()) / ("tv-" + tag + "-render-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        databuild::DeviceRootBuilder(data_files::kProjectData, m_dir / "root").build();
    }
    ~ScreenshotRun() {
        if (!m_keep && !::testing::Test::HasFailure()) std::filesystem::remove_all(m_dir);
    }
    ScreenshotRun(const ScreenshotRun&) = delete;
    ScreenshotRun& operator=(const ScreenshotRun&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }

    // Runs the program headless on the root with the host script, on the
    // counted clock of 66 ms a frame (frames and the script in step); env is
    // put before the command (NAME=value ...). True when it ended with 0;
    // its output is in log().
    bool run(const std::string& program, const std::string& script, const std::string& env = "") {
        std::ofstream(m_dir / "script.txt") << script;
        const std::string command = "cd '" + m_dir.string() + "' && " + env + (env.empty() ? "" : " ") +
                                    "timeout 120 '" + program + "' --headless --root '" + (m_dir / "root").string() +
                                    "' --script script.txt --frame-ms 66 > out.txt 2>&1";
        const int status = std::system(command.c_str());
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_keep |= !ok;
        return ok;
    }
    std::string log() const { return data_files::readText(m_dir / "out.txt"); }

    // Each shot against expectedDir / (prefix + shot).
    void expectShots(const std::filesystem::path& expectedDir, const std::vector<std::string>& shots,
                     const std::string& prefix = "") {
        for (const std::string& name : shots) {
            SCOPED_TRACE(name);
            Picture shot;
            if (!readPng(m_dir / name, shot)) {
                m_keep = true;
                ADD_FAILURE() << "no screenshot " << name << "\n" << log();
                continue;
            }
            const long differing = differingFromExpected(m_dir / name, expectedDir / (prefix + name));
            EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (m_dir / name);
            m_keep |= differing != 0;
        }
    }

private:
    std::filesystem::path m_dir;
    bool m_keep = false;
};
