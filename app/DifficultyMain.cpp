// slicefall-difficulty: plays one level many times with one kind of player, one JSON line per seed
// (scripts/difficulty.py runs it for every level in parallel and writes the report).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Difficulty.h"

namespace {

const char* kUsage =
    "usage: slicefall-difficulty CONTENT_DIR CHAPTER LEVEL PLAYER FIRST_SEED SEEDS MAX_ATTEMPTS\n"
    "  CHAPTER, LEVEL   zero-based position of the level; PLAYER: careful, greedy, bot or hold\n";

// Accepts only a whole, non-negative number. For "12x" stoll reads 2 of 3 characters, so the sizes
// differ and it is refused; empty or too large text throws and is refused as well.
bool Number(const std::string& text, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    long long chapter = 0, level = 0, first = 0, seeds = 0, attempts = 0;
    // The count is tested first, so no missing argument is read. Zero seeds are accepted and print
    // nothing.
    if (args.size() != 7 || !Number(args[1], chapter) || !Number(args[2], level) || !Slicefall::IsPlayer(args[3]) ||
        !Number(args[4], first) || !Number(args[5], seeds) || !Number(args[6], attempts) || attempts < 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // First seed 4 with 3 seeds plays 4, 5 and 6, each in a newly built game.
        for (long long s = first; s < first + seeds; ++s) {
            const auto play = Slicefall::PlayLevel(args[0], static_cast<int>(chapter), static_cast<int>(level), args[3],
                                                   static_cast<std::uint64_t>(s), static_cast<int>(attempts));
            std::printf("%s\n", Slicefall::PlayLine(play, args[3], static_cast<std::uint64_t>(s)).c_str());
            // Piped output is normally held back in a buffer; flushing hands over each result as
            // soon as it is ready.
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // One failing seed ends the run, but lines already printed remain.
        std::fprintf(stderr, "slicefall-difficulty: %s\n", e.what());
        return 1;
    }
    return 0;
}
