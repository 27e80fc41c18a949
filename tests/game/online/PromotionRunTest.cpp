// The game program on the demo data, headless with the counted clock and a
// fixed seed: the main menu's badge beside the promotion item in both of its
// phases; the promotion opened from the menu with its loading bar, the
// guide's page and the chapters' list with a row highlighted; that row's
// link chosen and the question answered yes: the browser start is recorded
// with exactly the row's link and the program ends by itself. A second
// start on the same root shows the menu without the badge. The alternate
// style runs on a copy of the data whose archive holds the alternate source.
//
// A script's events may reach the game a frame early or late, so what the
// clock moves is left out of the comparisons: the page arrows' bounce and
// the loading bar's fill; pictures are taken in the middle of the badge's
// phases and where the select box shows a frame either side. On a
// difference the pictures are kept for a look.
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

namespace fs = std::filesystem;
using namespace data_files;

namespace {

struct Rect {
    int x0, y0, x1, y1;
};

struct Shot {
    int frame;
    const char* name;  // tests/game/online/expected/promo_<name>.png
    std::vector<Rect> compared;
};

const std::vector<Rect> kMenuPanel = {{185, 40, 455, 440}};
// The page but its bouncing arrows.
const std::vector<Rect> kPage = {{0, 0, 640, 212}, {40, 212, 600, 268}, {0, 268, 640, 480}};
// The loading screen but the bar's fill.
const std::vector<Rect> kLoading = {{0, 0, 640, 242}, {0, 242, 82, 245}, {558, 242, 640, 245}, {0, 245, 640, 480}};

// Keys (virtual key codes): 5 fire, 8 down, 4 left, 6 right; each held two
// frames so that the game thread sees it once whatever its phase.
constexpr int kFire = 53, kDown = 56, kLeft = 52, kRight = 54;

// The start-up questions (fire twice), the menu's tap, then keys.
std::string script(const std::vector<std::pair<int, int>>& keys, const std::vector<Shot>& shots, int last) {
    std::vector<std::pair<int, std::string>> events = {{400, "tap 280 600"}};
    auto key = [&](int frame, int vk) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + 2, "keyup " + std::to_string(vk)});
    };
    key(301, kFire);
    key(341, kFire);
    for (const auto& [frame, vk] : keys) key(frame, vk);
    for (const Shot& s : shots) events.push_back({s.frame, std::string("screenshot ") + s.name + ".png"});
    events.push_back({last - 10, "screenshot stayed.png"});
    events.push_back({last, "close"});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [frame, action] : events) text += "frame " + std::to_string(frame) + " " + action + "\n";
    return text;
}

long differingIn(const Picture& shot, const Picture& expected, const std::vector<Rect>& rects) {
    if (shot.width != expected.width || shot.height != expected.height) return -1;
    long n = 0;
    for (const Rect& r : rects)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const size_t i = (size_t(y) * size_t(shot.width) + size_t(x)) * 3;
                n += shot.rgb[i] != expected.rgb[i] || shot.rgb[i + 1] != expected.rgb[i + 1] ||
                     shot.rgb[i + 2] != expected.rgb[i + 2];
            }
    return n;
}

class PromotionRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) / ("tv-promo-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!m_keep && !HasFailure()) fs::remove_all(m_dir);
    }

    void buildRoot(const fs::path& data) { databuild::DeviceRootBuilder(data, m_dir / "root").build(); }

    // Runs the program on the root in its own folder; answers its exit status.
    int run(const std::string& name, const std::string& text) {
        const fs::path dir = m_dir / name;
        fs::create_directories(dir);
        std::ofstream(dir / "script.txt") << text;
        const std::string command = "cd '" + dir.string() + "' && timeout 120 '" TARNVALE_PROGRAM "' --headless --root '" +
                                    (m_dir / "root").string() +
                                    "' --script script.txt --log --seed 7 --frame-ms 66 --speed 20 --answer yes"
                                    " > out.txt 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void compare(const std::string& name, const std::vector<Shot>& shots) {
        for (const Shot& s : shots) {
            SCOPED_TRACE(s.name);
            const fs::path shot = m_dir / name / (std::string(s.name) + ".png");
            const long differing = differingFromExpected(
                shot, fs::path(TV_ONLINE_EXPECTED_DIR) / ("promo_" + std::string(s.name) + ".png"),
                [](const Picture& a, const Picture& b, const void* r) {
                    return differingIn(a, b, *static_cast<const std::vector<Rect>*>(r));
                },
                &s.compared);
            EXPECT_EQ(differing, 0) << "the screenshot is kept at " << shot;
            m_keep |= differing != 0;
        }
    }

    std::string log() const { return readText(m_dir / "root" / "program files" / "tarnvale" / "quillmoor" / "log.txt"); }

    fs::path m_dir;
    bool m_keep = false;
};

// The badge's phases: hidden from the menu's first frame (about frame 402)
// for 13 frames, then shown for 13.
const std::vector<Shot> kMenuShots = {{409, "menu_badge_hidden", kMenuPanel}, {422, "menu_badge_shown", kMenuPanel}};

TEST_F(PromotionRun, PagesThroughThePromotionAndOpensTheChosenLink) {
    buildRoot(kProjectData);
    std::vector<Shot> shots = kMenuShots;
    shots.push_back({466, "loading", kLoading});
    shots.push_back({482, "guide", kPage});  // the select box shows from frame 480 to 485
    shots.push_back({545, "list", kPage});
    // Down twice to the promotion item, open it; right past the credits and
    // the news to the chapters' list; down to its second row; select it.
    const std::vector<std::pair<int, int>> keys = {{440, kDown},  {450, kDown}, {460, kFire}, {500, kRight},
                                                   {510, kRight}, {520, kRight}, {530, kDown}, {550, kFire}};
    EXPECT_EQ(run("first", script(keys, shots, 700)), 0) << readText(m_dir / "first" / "out.txt");
    compare("first", shots);

    EXPECT_EQ(readText(m_dir / "root" / "opened-links.txt"), "http://127.0.0.1:8765/journal\n");
    EXPECT_FALSE(fs::exists(m_dir / "first" / "stayed.png")) << "the program ends by itself";
    const std::string text = log();
    EXPECT_NE(text.find("Pomarq.openPendingLink: the link is opened; the game ends"), std::string::npos) << text;
    EXPECT_NE(text.find("Application::close"), std::string::npos) << text;
    for (const char* fault : {"Exception", "damaged", "refused"}) EXPECT_EQ(text.find(fault), std::string::npos) << fault;

    // The next start: the promotion has been visited, the badge is gone.
    const std::vector<Shot> visited = {{409, "menu_visited", kMenuPanel}, {422, "menu_visited", kMenuPanel}};
    EXPECT_EQ(run("second", script({}, {visited[0]}, 415)), 0);
    compare("second", {visited[0]});
    EXPECT_EQ(run("third", script({}, {visited[1]}, 428)), 0);
    compare("third", {visited[1]});
}

TEST_F(PromotionRun, TheAlternateStyle) {
    // The demo data with the alternate source in the archive.
    const fs::path data = m_dir / "data";
    fs::copy(kProjectData, data, fs::copy_options::recursive);
    std::string archive = readText(data / "archive.json");
    const std::string from = "promo:promo/promo.txt";
    archive.replace(archive.find(from), from.size(), "promo:promo/promo-alt.txt");
    std::ofstream(data / "archive.json", std::ios::trunc) << archive;
    buildRoot(data);
    // Left from the guide wraps to the alternate page; its select box shows
    // from frame 511 to 514.
    const std::vector<Shot> shots = {{512, "alternate", kPage}};
    const std::vector<std::pair<int, int>> keys = {{440, kDown}, {450, kDown}, {460, kFire}, {490, kLeft}};
    EXPECT_EQ(run("alternate", script(keys, shots, 530)), 0) << readText(m_dir / "alternate" / "out.txt");
    compare("alternate", shots);
}

}  // namespace
