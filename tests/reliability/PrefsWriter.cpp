// Writes preference keys in a loop and acknowledges each write on stdout once Set has returned.
// Usage: prefs_writer <store file> <first sequence number> <key count>
// Write i (counting from the first sequence number s) sets key "key<(s+i) % count>" to s+i, so a
// parent that knows s can tell exactly which write was in flight when it killed this process.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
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
bool Acknowledge(const std::string& key, std::int64_t value) {
    const std::string line = key + ' ' + std::to_string(value) + '\n';
    return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t first = 0;
    std::int64_t keys = 0;
    if (argc != 4 || !ParseInt(argv[2], first) || !ParseInt(argv[3], keys) || keys <= 0 || first < 0) {
        std::fprintf(stderr, "usage: prefs_writer <store file> <first sequence number> <key count>\n");
        return 2;
    }
    try {
        Engine::SqlitePreferencesStore store(argv[1]);
        for (std::int64_t seq = first; seq <= INT32_MAX; ++seq) {
            const std::string key = "key" + std::to_string(seq % keys);
            store.Set(key, static_cast<std::int32_t>(seq));
            if (!Acknowledge(key, seq)) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "prefs_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
