// The shipped game played by the program itself: the bot wins every level, a finger that never lets
// go breaks on an obstacle in the knife's path, and progress and coins survive a restart.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct PlayRun {
    int status = -1;
    std::string output;
    std::vector<json> levels;  // one per level played
    json summary;
};

// A headless autoplay run of the shipped content with its progress kept in `dataDir`.
PlayRun Play(const std::string& mode, int levels, const fs::path& dataDir, const std::string& extra = "") {
    const std::string command = "env -u DISPLAY '" SLICEFALL_PROGRAM "' --headless --autoplay" +
                                (mode.empty() ? "" : "=" + mode) + " --levels " + std::to_string(levels) +
                                " --content '" SLICEFALL_CONTENT "' --data-dir '" + dataDir.string() + "' " + extra +
                                " 2>&1";
    PlayRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 1024> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        if (j.contains("summary")) r.summary = j["summary"];
        else if (j.contains("level")) r.levels.push_back(j);
    }
    return r;
}

int ShippedLevelCount() {
    std::ifstream in(fs::path(SLICEFALL_CONTENT) / "build.json");
    const json build = json::parse(in);
    int count = 0;
    for (const auto& name : build["scenes"]) count += name.get<std::string>().starts_with("Level") ? 1 : 0;
    return count;
}

class Playthrough : public ::testing::Test {
protected:
    Playthrough() : dir_(fs::temp_directory_path() / ("slicefall-play-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Playthrough() override { fs::remove_all(dir_); }
    const fs::path& Data() const { return dir_; }

private:
    fs::path dir_;
};

}  // namespace

TEST_F(Playthrough, TheBotWinsEveryShippedLevelInOrder) {
    const int count = ShippedLevelCount();
    ASSERT_GE(count, 20);
    const PlayRun r = Play("", count, Data());
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.levels.size(), static_cast<std::size_t>(count)) << r.output;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(r.levels[i].dump());
        EXPECT_EQ(r.levels[i]["level"], "Level" + std::to_string(i + 1));
        EXPECT_EQ(r.levels[i]["virtualLevel"], i);
        EXPECT_EQ(r.levels[i]["result"], "won");
        EXPECT_GT(r.levels[i]["seconds"].get<double>(), 0.0);
    }
    EXPECT_EQ(r.summary["won"], count);
    EXPECT_EQ(r.summary["lost"], 0);
    // Ten coins a win.
    EXPECT_EQ(r.summary["coins"], 10 * count);
    // The first level is short: a held finger wins it well within 20 seconds.
    EXPECT_LT(r.levels[0]["seconds"].get<double>(), 20.0);
}

TEST_F(Playthrough, AfterTheLastLevelPlayGoesOnAtTheSecondChapter) {
    const int count = ShippedLevelCount();
    const PlayRun r = Play("", count + 1, Data());
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.levels.size(), static_cast<std::size_t>(count + 1));
    EXPECT_EQ(r.levels.back()["level"], "Level6");
    EXPECT_EQ(r.levels.back()["virtualLevel"], count) << "the counter never wraps";
    EXPECT_EQ(r.levels.back()["result"], "won");
}

TEST_F(Playthrough, AFingerThatNeverLetsGoBreaksOnTheFirstObstacleInItsWay) {
    // Chapter one's first four levels have no obstacle; its last one shuts a gate on a held knife.
    const PlayRun held = Play("hold", 6, Data());
    EXPECT_NE(held.status, -1);
    ASSERT_EQ(held.levels.size(), 6u) << held.output;
    const char* expected[][2] = {{"Level1", "won"}, {"Level2", "won"}, {"Level3", "won"},
                                 {"Level4", "won"}, {"Level5", "lost"}, {"Level5", "lost"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(held.levels[i]["level"], expected[i][0]) << i;
        EXPECT_EQ(held.levels[i]["result"], expected[i][1]) << i;
    }
    EXPECT_EQ(held.summary["coins"], 40) << "a loss earns nothing";

    // The bot, looking ahead, wins the level the held finger keeps losing.
    const PlayRun bot = Play("", 1, Data());
    ASSERT_EQ(bot.levels.size(), 1u) << bot.output;
    EXPECT_EQ(bot.levels[0]["level"], "Level5");
    EXPECT_EQ(bot.levels[0]["result"], "won");
}

TEST_F(Playthrough, ProgressAndCoinsAreRestoredAfterARestart) {
    const PlayRun first = Play("", 2, Data());
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(first.levels.size(), 2u);
    EXPECT_EQ(first.levels[1]["coins"], 20);

    // A new program run continues where the last one stopped, with the coins it had.
    const PlayRun second = Play("", 1, Data());
    ASSERT_EQ(second.levels.size(), 1u) << second.output;
    EXPECT_EQ(second.levels[0]["level"], "Level3");
    EXPECT_EQ(second.levels[0]["virtualLevel"], 2);
    EXPECT_EQ(second.levels[0]["coins"], 30);

    // Resetting forgets both.
    const PlayRun reset = Play("", 1, Data(), "--reset-progress");
    ASSERT_EQ(reset.levels.size(), 1u) << reset.output;
    EXPECT_EQ(reset.levels[0]["level"], "Level1");
    EXPECT_EQ(reset.levels[0]["coins"], 10);
}

TEST_F(Playthrough, EveryStartAndEndIsQueuedAsAnAnalyticsReport) {
    const PlayRun run = Play("", 2, Data());
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream queue(Data() / "analytics-queue.jsonl");
    ASSERT_TRUE(queue) << "no analytics queue in the data directory";
    std::vector<std::string> seen;
    for (std::string line; std::getline(queue, line);) {
        const json j = json::parse(line);
        std::string entry = j["event"].get<std::string>() + " " + j["level"].get<std::string>();
        if (j.contains("completed")) entry += j["completed"].get<bool>() ? " won" : " lost";
        seen.push_back(entry);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"game_started Level0", "game_finished Level0 won",
                                              "game_started Level1", "game_finished Level1 won"}));
}

// The long run: under the sanitizer build this is the soak that must end without a single finding
// (any finding aborts the program, so the run would not complete).
TEST_F(Playthrough, TwoHundredLevelsInARowAllEndWell) {
    const PlayRun run = Play("", 200, Data());
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
    EXPECT_EQ(run.levels.size(), 200u);
    EXPECT_EQ(run.summary["won"], 200);
    EXPECT_EQ(run.summary["lost"], 0);
}
