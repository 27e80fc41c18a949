// The demo's tile maps as the game reads them, against the tile map's
// parameters (game-data entry 16): every level's map holds gold and pools,
// the walker's start on the scene (the grass of column 2) can be entered,
// every gold cell can be reached from it round the blocking cells (an
// untimed level ends only when all are taken), and the level's target
// does not ask for more gold than the map holds.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tools/databuild/TileMapSource.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace {

using namespace databuild;

constexpr int kStartColumn = 2, kStartRow = 2;  // scenes/scene22.txt: the walker at 250, 272
constexpr int kFirstRow = 2;                    // rows above are out of bounds
constexpr int kBlock = 4, kCoin = 6, kHazard = 15;
constexpr int kCoinTile = 18;

TEST(TileMapData, EveryLevelCanBeWonFromTheWalkersStart) {
    std::ifstream in(data_files::kProjectData / "gamedata" / "e16.arr");
    std::stringstream text;
    text << in.rdbuf();
    const TypedArraySource params = parseTypedArray(text.str(), "e16.arr");
    ASSERT_GE(params.elements.size(), 8u);
    const std::vector<int32_t>& targets = params.elements[6].values;
    ASSERT_EQ(targets.size(), 10u);
    const TileSet tiles = readTileSet("maps/tileset.txt", data_files::kProjectData);
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE(level);
        const auto layer = readTileLayer("maps/burrow" + std::to_string(level) + ".txt", data_files::kProjectData);
        ASSERT_EQ(layer.size(), 3u);
        const int w = layer[0][0] | layer[0][1] << 8, h = layer[0][2] | layer[0][3] << 8;
        const std::vector<uint8_t>& map = layer[1];
        // Property of a cell as the walker reads it: no tile blocks.
        auto property = [&](int c, int r) { return map[size_t(r * w + c)] == kNoTile ? kBlock : tiles.property[map[size_t(r * w + c)]]; };
        ASSERT_LT(kStartColumn, w);
        ASSERT_LT(kStartRow, h);
        EXPECT_NE(property(kStartColumn, kStartRow), kBlock);
        std::vector<bool> seen(size_t(w * h), false);
        std::deque<std::pair<int, int>> todo = {{kStartColumn, kStartRow}};
        seen[size_t(kStartRow * w + kStartColumn)] = true;
        while (!todo.empty()) {
            const auto [c, r] = todo.front();
            todo.pop_front();
            for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nc = c + dc, nr = r + dr;
                if (nc < 0 || nc >= w || nr < kFirstRow || nr >= h || seen[size_t(nr * w + nc)]) continue;
                if (property(nc, nr) == kBlock) continue;
                seen[size_t(nr * w + nc)] = true;
                todo.push_back({nc, nr});
            }
        }
        int coins = 0, pools = 0;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                if (property(c, r) == kHazard) ++pools;
                if (property(c, r) != kCoin) continue;
                EXPECT_EQ(map[size_t(r * w + c)], kCoinTile) << "the game counts gold by its tile";
                EXPECT_TRUE(seen[size_t(r * w + c)]) << "gold out of reach at " << c << ", " << r;
                ++coins;
            }
        }
        EXPECT_GT(coins, 0);
        EXPECT_GT(pools, 0);
        EXPECT_LE(targets[size_t(level)], coins);
    }
}

}  // namespace
