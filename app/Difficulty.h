#pragma once
// Difficulty runs: one level played from a fresh start by a simulated player (or the look-ahead bot, or
// a finger that never lets go) until it is won or the attempts run out, headless and deterministic.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Slicefall {

/// One try at a level.
struct Attempt {
    bool won = false;
    double seconds = 0;  ///< game time from the start of the try to its end
};

struct LevelPlay {
    std::string level;              ///< the level scene's name, "Level3"
    std::vector<Attempt> attempts;  ///< in order; the last one won, unless none did
    bool Won() const { return !attempts.empty() && attempts.back().won; }
};

/// Who plays: "careful" or "greedy" (the player model), "bot" (the look-ahead) or "hold".
/// Throws std::invalid_argument for any other name.
bool IsPlayer(const std::string& player);

/// Plays the level at `chapter`, `levelInChapter` (zero-based) of the content in `contentDir`, with
/// `seed` for the player model, until it is won or `maxAttempts` tries have ended. A try that has not
/// ended after two minutes of game time ends the run. Throws std::runtime_error naming the content
/// fault when the content fails.
LevelPlay PlayLevel(const std::filesystem::path& contentDir, int chapter, int levelInChapter, const std::string& player,
                    std::uint64_t seed, int maxAttempts);

/// {"level":"Level3","player":"careful","seed":4,"attempts":[{"won":false,"seconds":3.1},...]}
std::string PlayLine(const LevelPlay& play, const std::string& player, std::uint64_t seed);

}  // namespace Slicefall
