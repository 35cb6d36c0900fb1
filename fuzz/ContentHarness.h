#pragma once
// Feeds one fuzzer input through the content loader: as a scene, as data assets that refer to each
// other, and as a build list. Only ContentError may come out; anything else escapes to the caller.
//
// An input is up to four parts separated by a line "====": scenes/Main.json, assets/fuzz/A.json,
// assets/fuzz/B.json, build.json. A single part is tried as each of those in turn.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

/// A scratch content root reused by every input of one process.
class ContentHarness {
public:
    ContentHarness();
    ~ContentHarness();
    ContentHarness(const ContentHarness&) = delete;
    ContentHarness& operator=(const ContentHarness&) = delete;

    /// Loads everything the input describes; returns the number of ContentErrors it raised.
    int Run(std::string_view input);
    /// The messages of the last run's ContentErrors, for diagnostics.
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    std::filesystem::path root_;
    std::vector<std::string> errors_;
};

}  // namespace Fuzz
