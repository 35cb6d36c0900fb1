// Writes preference keys in a loop and acknowledges each write on stdout once Set has returned.
// Usage: prefs_writer <store file> <first sequence number> <key count> [<writes per frame>]
// Write i (counting from the first sequence number s) sets key "key<(s+i) % count>" to s+i, so a
// parent that knows s can tell exactly which write was in flight when it killed this process.
// With writes per frame, the writer plays on the game's frame store over the game's store, whose
// commits leave syncing to its worker: that many writes, then the frame's flush, then their
// acknowledgements in one line each, written at once.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Preferences.h"

namespace {

bool ParseInt(std::string_view text, std::int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// One write() per line: a pipe write of fewer than PIPE_BUF bytes is atomic, so the parent never
// sees half an acknowledgement as a whole one.
bool Acknowledge(const std::string& lines) {
    return ::write(STDOUT_FILENO, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
}

std::string Line(const std::string& key, std::int64_t value) { return key + ' ' + std::to_string(value) + '\n'; }

}  // namespace

int main(int argc, char** argv) {
    std::int64_t first = 0;
    std::int64_t keys = 0;
    std::int64_t perFrame = 0;
    if ((argc != 4 && argc != 5) || !ParseInt(argv[2], first) || !ParseInt(argv[3], keys) || keys <= 0 || first < 0 ||
        (argc == 5 && (!ParseInt(argv[4], perFrame) || perFrame <= 0))) {
        std::fprintf(stderr, "usage: prefs_writer <store file> <first sequence number> <key count> [<writes per frame>]\n");
        return 2;
    }
    try {
        using Durability = Engine::SqlitePreferencesStore::Durability;
        auto disk = std::make_shared<Engine::SqlitePreferencesStore>(
            argv[1], perFrame == 0 ? Durability::EachCommit : Durability::InBackground);
        if (perFrame == 0) {
            for (std::int64_t seq = first; seq <= INT32_MAX; ++seq) {
                const std::string key = "key" + std::to_string(seq % keys);
                disk->Set(key, static_cast<std::int32_t>(seq));
                if (!Acknowledge(Line(key, seq))) return 1;
            }
            return 0;
        }
        Engine::FramePreferencesStore store(disk);
        for (std::int64_t seq = first; seq + perFrame - 1 <= INT32_MAX; seq += perFrame) {
            std::string lines;
            for (std::int64_t i = seq; i < seq + perFrame; ++i) {
                const std::string key = "key" + std::to_string(i % keys);
                store.Set(key, static_cast<std::int32_t>(i));
                lines += Line(key, i);
            }
            store.Flush();
            if (!store.Problem().empty()) throw std::runtime_error(store.Problem());
            if (!Acknowledge(lines)) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prefs_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
