// The game program headless on a demo device root whose application
// properties point at a leaderboard server (or keep the scores local), with
// the counted clock and a fixed seed: its screenshots against the expected
// pictures, its log, its stored files. The folder stays for a look when
// something failed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/SafeRegion.h"
#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

class OnlineRun {
public:
    // A part of the screen a checkpoint shows (the rest may blink).
    struct Area {
        int x, y, width, height;
    };
    struct Shot {
        const char* name;                 // the script's screenshot and the expected picture's name
        std::vector<Area> areas;          // empty: the whole screen
    };

    // serverProperty: the Tarnvale-Server property's value.
    OnlineRun(const std::string& tag, const std::string& serverProperty)
        : m_dir(std::filesystem::path(::testing::TempDir()) / ("tv-online-" + tag + "-" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        const fs::path data = m_dir / "data";
        fs::create_directories(data);
        for (const auto& entry : fs::directory_iterator(data_files::kProjectData)) {
            if (entry.path().filename() == "app.jad.json") continue;
            fs::create_symlink(fs::absolute(entry.path()), data / entry.path().filename());
        }
        std::ifstream in(data_files::kProjectData / "app.jad.json");
        nlohmann::json jad = nlohmann::json::parse(in);
        for (auto& property : jad) {
            if (property["name"] == "Tarnvale-Server") property["value"] = serverProperty;
        }
        std::ofstream(data / "app.jad.json") << jad.dump(1);
        databuild::DeviceRootBuilder(data, m_dir / "root").build();
    }
    ~OnlineRun() {
        if (!m_keep && !::testing::Test::HasFailure()) std::filesystem::remove_all(m_dir);
    }
    OnlineRun(const OnlineRun&) = delete;
    OnlineRun& operator=(const OnlineRun&) = delete;

    // Runs the program with the script; true when it ended with 0.
    bool run(const std::string& script, int seed = 7) {
        SafeRegion region;
        std::ofstream(m_dir / "script.txt") << script;
        const std::string command = "cd '" + m_dir.string() + "' && timeout 180 '" TARNVALE_PROGRAM
                                    "' --headless --root '" + (m_dir / "root").string() +
                                    "' --script script.txt --log --seed " + std::to_string(seed) +
                                    " --frame-ms 66 --speed 20 > out.txt 2>&1";
        const int status = std::system(command.c_str());
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_keep |= !ok;
        return ok;
    }

    std::filesystem::path folder() const { return m_dir / "root" / "program files" / "tarnvale" / "quillmoor"; }
    std::string log() const { return data_files::readText(folder() / "log.txt"); }
    std::string output() const { return data_files::readText(m_dir / "out.txt"); }

    void expectShots(const std::vector<Shot>& shots) {
        for (const Shot& s : shots) {
            SCOPED_TRACE(s.name);
            const std::filesystem::path shot = m_dir / (std::string(s.name) + ".png");
            const std::filesystem::path expected =
                std::filesystem::path(TV_ONLINE_EXPECTED_DIR) / (std::string(s.name) + ".png");
            const long differing = differingFromExpected(
                shot, expected,
                [](const Picture& a, const Picture& b, const void* context) {
                    const auto* areas = static_cast<const std::vector<Area>*>(context);
                    if (areas->empty()) return differingPixels(a, b);
                    if (a.width != b.width || a.height != b.height) return -1L;
                    long n = 0;
                    for (const Area& r : *areas)
                        for (int y = r.y; y < r.y + r.height; ++y)
                            for (int x = r.x; x < r.x + r.width; ++x) {
                                const size_t i = (size_t(y) * a.width + x) * 3;
                                n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] ||
                                     a.rgb[i + 2] != b.rgb[i + 2];
                            }
                    return n;
                },
                &s.areas);
            EXPECT_EQ(differing, 0) << "the screenshot is kept at " << shot << "\n" << output();
            m_keep |= differing != 0;
        }
    }

    const std::filesystem::path& dir() const { return m_dir; }
    void keep() { m_keep = true; }

private:
    std::filesystem::path m_dir;
    bool m_keep = false;
};
