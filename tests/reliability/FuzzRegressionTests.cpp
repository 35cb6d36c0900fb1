// Replays the fuzzer's seeds and every input that once crashed the content loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/ContentHarness.h"

namespace {

// Reads a seed or regression input byte for byte; binary mode stops line endings being translated,
// so the harness sees exactly what is on disk. A file that cannot be opened comes back as an empty
// string, not as an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::filesystem::path> FilesIn(const char* directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
    // A directory is listed in no fixed order. One harness runs the whole list, so sorting keeps
    // the order of its runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzSeedTest, TheHarnessLoadsValidContentOfEveryFieldKindWithoutErrors) {
    const std::filesystem::path corpus = FUZZ_CORPUS;
    Fuzz::ContentHarness harness;
    EXPECT_EQ(harness.Run(ReadFile(corpus / "linked_files.txt")), 0) << ::testing::PrintToString(harness.Errors());
    EXPECT_EQ(harness.Run(ReadFile(corpus / "scene_every_field.json") + "\n====\n" +
                          ReadFile(corpus / "asset_every_field.json") + "\n====\n" +
                          ReadFile(corpus / "template.json")),
              0)
        << ::testing::PrintToString(harness.Errors());
}

TEST(FuzzSeedTest, EverySeedLoadsOrFailsWithAContentError) {
    Fuzz::ContentHarness harness;
    std::vector<std::filesystem::path> seeds = FilesIn(FUZZ_CORPUS);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SHIPPED_CONTENT))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    for (const auto& file : seeds) {
        SCOPED_TRACE(file.filename().string());
        // The error count is ignored because a seed may be malformed; only an exception that
        // escapes Run fails the test.
        EXPECT_NO_THROW(harness.Run(ReadFile(file)));
    }
}

// Each of these once crashed or threw something other than a content error; each is malformed, so it
// must now be reported as a content error.
TEST(FuzzRegressionTest, EveryFormerCrashIsAContentError) {
    Fuzz::ContentHarness harness;
    const auto files = FilesIn(FUZZ_REGRESSIONS);
    // Without this stop, an empty directory would skip the loop and pass having checked nothing.
    ASSERT_FALSE(files.empty()) << "no regression inputs in " << FUZZ_REGRESSIONS;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // If Run throws, the assignment never happens and the count stays 0, so both expectations
        // below fail for that file.
        int errors = 0;
        EXPECT_NO_THROW(errors = harness.Run(ReadFile(file)));
        EXPECT_GT(errors, 0);
    }
}

}  // namespace
