#pragma once
// The program's command line, parsed into plain options so it can be tested without running anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Slicefall {

struct AppOptions {
    /// No window, GPU or audio device; fixed frame time, as fast as the machine allows.
    bool headless = false;
    /// The bot's mode when --autoplay is given: "bot" (plain flag) or what follows '=' ("hold").
    std::optional<std::string> autoplay;
    /// Render off screen and write a PNG here after the frames have run.
    std::optional<std::string> screenshot;
    /// Run this many frames and exit.
    std::optional<int> frames;
    /// With the bot playing: stop once this many levels have been played to their end.
    std::optional<int> levels;
    /// Start at this level of the build (1-based over every chapter) instead of the stored one.
    std::optional<int> level;
    std::optional<std::string> contentDir;
    std::optional<std::string> dataDir;
    /// Where analytics reports are sent (http or https); none keeps them queued in the data directory.
    std::optional<std::string> analyticsEndpoint;
    bool resetProgress = false;
    /// Play the built-in demo scene instead of the content.
    bool demo = false;
    std::uint64_t seed = 0;
    bool help = false;
    /// Pixels hidden at the top of the screen, to try layouts on a notched phone.
    int notch = 0;
    /// Window size in pixels (before high-DPI scaling).
    int width = 540;
    int height = 960;
};

struct ParseResult {
    AppOptions options;
    /// Empty on success; otherwise what was wrong, for the line above the usage.
    std::string error;
    bool Ok() const { return error.empty(); }
};

/// Parses the arguments after the program name. Flags take values as "--flag value" or "--flag=value".
ParseResult ParseCommandLine(const std::vector<std::string>& args);

/// What is wrong with an analytics endpoint URL ("holds a line break", "has no host", ...); empty when
/// it is a plain http:// or https:// address with a host and, if given, a port from 1 to 65535.
std::string EndpointProblem(std::string_view url);

/// The usage text.
std::string Usage(std::string_view program);

/// Frames a screenshot run renders when --frames is not given.
inline constexpr int kDefaultScreenshotFrames = 60;
/// Frames a headless run takes when --frames is not given (two seconds at 60 frames a second).
inline constexpr int kDefaultHeadlessFrames = 120;

}  // namespace Slicefall

#include <filesystem>

namespace Slicefall {

/// Where content is read from: --content when given (which must be a directory), else the installed
/// content beside the program (<prefix>/share/slicefall/content), else the source tree's. Empty when
/// there is none. Throws std::runtime_error "DIR: content: ..." for a --content that is not a directory.
std::filesystem::path ResolveContentDirectory(const AppOptions& options, const std::filesystem::path& executableDir,
                                              const std::filesystem::path& sourceContent);

}  // namespace Slicefall
