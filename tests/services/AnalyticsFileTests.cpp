// The analytics queue and state are files a hostile user can plant: links, FIFOs, devices, huge
// lines and sequence numbers at the top of their range.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "LoopbackServer.h"
#include "engine/core/DataFiles.h"
#include "engine/services/AnalyticsClient.h"

using namespace Engine;
using Json = nlohmann::json;

namespace {

struct Dir {
    std::filesystem::path path;
    explicit Dir(const std::string& tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::path(::testing::TempDir()) /
               ("slicefall-" + tag + "-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Dir() { std::filesystem::remove_all(path); }
};

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Line(std::uint64_t seq) {
    return Json{{"seq", seq}, {"installId", "0123456789abcdef0123456789abcdef"}, {"event", "game_started"},
                {"level", "Level0"}}
               .dump();
}

}  // namespace

TEST(DataFiles, PlantedLinksAreNeverFollowed) {
    Dir dir("datafiles");
    Dir elsewhere("elsewhere");
    const auto victim = elsewhere.path / "victim";
    std::ofstream(victim) << "precious";
    for (const char* name : {"state.json", "queue.jsonl"}) std::filesystem::create_symlink(victim, dir.path / name);
    // The fixed temporary name of old, planted as a link: the write must not go through it.
    std::filesystem::create_symlink(victim, dir.path / "other.json.tmp");

    EXPECT_EQ(WriteFileAtomically(dir.path / "state.json", "new"), "is a symbolic link; refused");
    EXPECT_EQ(AppendFile(dir.path / "queue.jsonl").Append("new"), "is a symbolic link; refused");
    EXPECT_EQ(WriteFileAtomically(dir.path / "other.json", "new"), std::nullopt);
    EXPECT_EQ(ReadDataFile(dir.path / "state.json", 100).status, DataFileRead::Status::Refused);
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_EQ(Read(dir.path / "other.json"), "new");
    EXPECT_TRUE(IsLink(dir.path / "other.json.tmp"));
    // Every temporary file is gone after the writes: only the planted link and the files remain.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 4u);
}

TEST(DataFiles, OnlyARegularFileIsReadAndNeverMoreThanTheBound) {
    Dir dir("datafiles");
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path / "zero");
    std::ofstream(dir.path / "big") << "0123456789";
    EXPECT_EQ(ReadDataFile(dir.path / "fifo", 100).status, DataFileRead::Status::Refused);  // and no hang
    EXPECT_EQ(ReadDataFile(dir.path / "zero", 100).status, DataFileRead::Status::Refused);
    EXPECT_EQ(ReadDataFile("/dev/zero", 100).status, DataFileRead::Status::Refused);
    EXPECT_EQ(ReadDataFile(dir.path / "none", 100).status, DataFileRead::Status::Absent);
    const DataFileRead tail = ReadDataFile(dir.path / "big", 4);
    EXPECT_EQ(tail.status, DataFileRead::Status::Read);
    EXPECT_EQ(tail.text, "6789");
    EXPECT_EQ(tail.skipped, 6u);
}

TEST(AnalyticsQueueFile, AQueueThatIsNotARegularFileIsRefusedUntouchedAndReportsStayInMemory) {
    for (const std::string kind : {"link to /dev/zero", "fifo", "link to a file"}) {
        SCOPED_TRACE(kind);
        Dir dir("analytics");
        Dir elsewhere("elsewhere");
        const auto queue = AnalyticsClient::QueueFile(dir.path);
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(queue.c_str(), 0600), 0);
        } else if (kind == "link to /dev/zero") {
            std::filesystem::create_symlink("/dev/zero", queue);
        } else {
            std::ofstream(elsewhere.path / "victim") << Line(1) << "\n";
            std::filesystem::create_symlink(elsewhere.path / "victim", queue);
        }
        AnalyticsClient client({.dataDirectory = dir.path}, nullptr);
        client.GameStarted("Level0");
        EXPECT_EQ(client.QueuedCount(), 1u);
        EXPECT_TRUE(IsLink(queue) || kind == "fifo");
        if (kind == "link to a file") EXPECT_EQ(Read(elsewhere.path / "victim"), Line(1) + "\n");
    }
}

TEST(AnalyticsQueueFile, ReadingStopsAtTheBoundAndLongLinesAreDroppedAndCounted) {
    Dir dir("analytics");
    {
        std::ofstream out(AnalyticsClient::QueueFile(dir.path), std::ios::binary);
        out << Line(1) << "\n" << std::string(5000, 'x') << "\n" << Line(2) << "\n";
    }
    AnalyticsClient small({.dataDirectory = dir.path, .maxReportBytes = 1000}, nullptr);
    EXPECT_EQ(small.QueuedCount(), 2u);
    EXPECT_EQ(small.DroppedCount(), 1u);

    // A file far over the queue's bound: only its newest part is read, the cut line counted.
    Dir big("analytics");
    {
        std::ofstream out(AnalyticsClient::QueueFile(big.path), std::ios::binary);
        out << std::string(3u * 1024 * 1024, 'y') << "\n" << Line(7) << "\n";
    }
    AnalyticsClient bounded({.dataDirectory = big.path, .maxQueueBytes = 4096}, nullptr);
    EXPECT_EQ(bounded.QueuedCount(), 1u);
    EXPECT_EQ(bounded.DroppedCount(), 1u);
    EXPECT_LE(std::filesystem::file_size(AnalyticsClient::QueueFile(big.path)), 4096u);

    // A report made too long (its properties) is dropped and counted as well.
    bounded.GameFinished(true, 1, "Level0", AnalyticsProperties{{"x", std::string(20000, 'z')}});
    EXPECT_EQ(bounded.QueuedCount(), 1u);
    EXPECT_EQ(bounded.DroppedCount(), 2u);
}

TEST(AnalyticsQueueFile, SequenceNumbersAtTheTopOfTheRangeNeverWrapOrStallAndBackOffHolds) {
    const std::uint64_t top = (std::uint64_t{1} << 53) - 1;
    TestSupport::LoopbackServer server;
    std::vector<Json> accepted;
    std::mutex mutex;
    server.Handle("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        server.Record(req);
        const Json batch = Json::parse(req.body);
        std::lock_guard lock(mutex);
        for (const auto& r : batch["reports"]) accepted.push_back(r);
        res.set_content("", "text/plain");
    });
    Dir dir("analytics");
    {
        std::ofstream out(AnalyticsClient::QueueFile(dir.path), std::ios::binary);
        out << Line(top - 1) << "\n" << Line(top) << "\n" << Line(std::numeric_limits<std::uint64_t>::max()) << "\n";
    }
    HttpClient http;
    AnalyticsClient client({.dataDirectory = dir.path, .endpoint = server.Url("/collect")}, &http);
    EXPECT_EQ(client.QueuedCount(), 2u);  // the line past the range is not ours
    EXPECT_EQ(client.DroppedCount(), 1u);
    client.GameStarted("Level1");  // the numbering is exhausted: the queue is renumbered, not wrapped
    EXPECT_EQ(client.QueuedCount(), 3u);
    double now = 10;
    for (int frame = 0; frame < 200 && client.QueuedCount() > 0; ++frame, now += 0.016) {
        client.Update(now);
        ASSERT_TRUE(TestSupport::PumpUntil(http, [&] { return !client.Sending(); }));
    }
    EXPECT_EQ(client.QueuedCount(), 0u);
    std::lock_guard lock(mutex);
    ASSERT_EQ(accepted.size(), 3u);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        EXPECT_EQ(accepted[i]["seq"], i + 1);
        EXPECT_EQ(accepted[i]["installId"], client.InstallId());
    }
    EXPECT_EQ(accepted[2]["level"], "Level1");
    EXPECT_EQ(server.ReceivedCount(), 1u);  // one batch took them all; nothing was sent again
}
