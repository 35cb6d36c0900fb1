/*
 * Turns the argument strings into AppOptions, or into one message about the first thing found
 * wrong. A single loop splits each argument at its first '=' and tries --autoplay, then the table
 * of flags that take a value, then the plain switches; the table's handlers check a value with the
 * helpers above them and store it. Rules that join two options wait until the loop is over, so
 * flags may come in either order. The content lookup runs later, on the parsed options, and is the
 * part that touches the disk.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace Slicefall {
namespace {

// Succeeds only when the whole text is the number: for "12x" from_chars stops at the 'x' and the
// result is false, though `out` already holds 12. Leading spaces and '+' are refused, and so are
// values that do not fit T.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x', so "800x600x2" leaves "600x2" as the height and fails. The width may
// already be written when the height is refused.
bool ParseSize(std::string_view text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    return ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h) && w >= 64 && h >= 64 && w <= 16384 &&
           h <= 16384;
}

// The URL as it may be quoted in a message: control characters shown as '?'.
std::string Printable(std::string_view text) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20 and turn into '?'.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

}  // namespace

std::string EndpointProblem(std::string_view url) {
    // The whole URL is scanned, path and query included, before it is split. Line breaks are
    // tested ahead of the other control characters because they would match that test too.
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') return "holds a line break";
        if (u < 0x20 || u == 0x7f) return "holds a control character";
        if (c == ' ') return "holds a space";
        if (u >= 0x80) return "holds a character outside ASCII";
    }
    std::string_view rest = url;
    if (rest.starts_with("http://")) rest.remove_prefix(7);
    else if (rest.starts_with("https://")) rest.remove_prefix(8);
    else return "is not an http:// or https:// address";
    // The authority ends at the first '/', '?' or '#', or at the end of the text: "host:8080/a"
    // gives "host:8080". An '@' further along, in the path, is therefore no user name.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return "carries a user name or password";
    std::string_view host = authority, port;
    bool hasPort = false;
    // An IPv6 host has colons of its own, so the port is looked for only after the ']': "[::1]:80"
    // gives host "[::1]" and port "80".
    if (authority.starts_with('[')) {  // an IPv6 address
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return "has an unclosed [ in its host";
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return "has something after its host";
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
        // The brackets count towards the size, so 2 means "[]".
        if (host.size() <= 2) return "has no host";
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        // Kept apart from the port's text so that "host:" counts as having a port, an empty one,
        // which the number check below refuses.
        hasPort = colon != std::string_view::npos;
        if (hasPort) port = authority.substr(colon + 1);
        if (host.empty()) return "has no host";
        for (const char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return "has a bad character in its host";
    }
    if (hasPort) {
        int number = 0;
        // The port is everything after the first colon, so "a:1:2" tries "1:2" and fails here.
        if (!ParseNumber(port, number) || number < 1 || number > 65535) return "has a port outside 1 to 65535";
    }
    return {};
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    // The handlers below write through this reference into the result, so a failed parse still
    // carries the options read before the error.
    AppOptions& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    // Flags that take a value; each returns an error message, empty when the value is good.
    const std::map<std::string, std::function<std::string(const std::string&)>, std::less<>> valued{
        {"--screenshot",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--screenshot needs a file name";
             o.screenshot = v;
             return {};
         }},
        {"--frames",
         [&](const std::string& v) -> std::string {
             // Parsed into a local, so the option stays unset when the number is refused.
             int n = 0;
             if (!ParseNumber(v, n) || n < 1) return "--frames needs a whole number of at least 1, not '" + v + "'";
             o.frames = n;
             return {};
         }},
        {"--levels",
         [&](const std::string& v) -> std::string {
             int n = 0;
             if (!ParseNumber(v, n) || n < 1) return "--levels needs a whole number of at least 1, not '" + v + "'";
             o.levels = n;
             return {};
         }},
        {"--level",
         [&](const std::string& v) -> std::string {
             int n = 0;
             if (!ParseNumber(v, n) || n < 1) return "--level needs a level number of at least 1, not '" + v + "'";
             o.level = n;
             return {};
         }},
        {"--content",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--content needs a directory";
             o.contentDir = v;
             return {};
         }},
        {"--data-dir",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--data-dir needs a directory";
             o.dataDir = v;
             return {};
         }},
        {"--analytics-endpoint",
         [&](const std::string& v) -> std::string {
             // The URL may hold the very control characters it is refused for, so the message
             // quotes its printable form.
             if (const std::string problem = EndpointProblem(v); !problem.empty())
                 return "--analytics-endpoint needs an http:// or https:// address with a host; '" + Printable(v) +
                        "' " + problem;
             o.analyticsEndpoint = v;
             return {};
         }},
        {"--seed",
         [&](const std::string& v) -> std::string {
             // The seed is unsigned, for which from_chars accepts no minus sign: "-1" is an error
             // and does not wrap round.
             if (!ParseNumber(v, o.seed)) return "--seed needs a non-negative whole number, not '" + v + "'";
             return {};
         }},
        {"--notch",
         [&](const std::string& v) -> std::string {
             int px = 0;
             if (!ParseNumber(v, px) || px < 0 || px > 1000) return "--notch needs a pixel count from 0 to 1000, not '" + v + "'";
             o.notch = px;
             return {};
         }},
        {"--size",
         [&](const std::string& v) -> std::string {
             if (!ParseSize(v, o.width, o.height)) return "--size needs WIDTHxHEIGHT, each 64 to 16384, not '" + v + "'";
             return {};
         }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first '=' splits, so "--data-dir=a=b" keeps "a=b" as its value.
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        // Tells "--content=" (an empty value, which its handler refuses) from "--content" (the
        // value is the next argument).
        const std::optional<std::string> inlineValue =
            eq == std::string::npos ? std::nullopt : std::optional<std::string>(arg.substr(eq + 1));

        if (name == "--autoplay") {
            // The mode is read only from after '='. In "--autoplay hold" the second word is left
            // for the next round, which rejects it as an unexpected argument.
            const std::string mode = inlineValue.value_or("bot");
            if (mode != "bot" && mode != "hold") return fail("--autoplay takes no value, or =hold, not '" + mode + "'");
            o.autoplay = mode;
            continue;
        }
        if (auto it = valued.find(name); it != valued.end()) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like and steps past it: "--screenshot
                // --demo" names a file "--demo".
                value = args[++i];
            } else {
                return fail(name + " needs a value");
            }
            if (std::string error = it->second(value); !error.empty()) return fail(error);
            continue;
        }
        // Must come before the switches, which compare the name alone: "--demo=1" would otherwise
        // pass as "--demo".
        if (inlineValue) return fail("unknown option '" + arg + "'");
        if (name == "--headless") o.headless = true;
        else if (name == "--reset-progress") o.resetProgress = true;
        else if (name == "--demo") o.demo = true;
        else if (name == "--help" || name == "-h") o.help = true;
        else if (name.starts_with("-")) return fail("unknown option '" + arg + "'");
        else return fail("unexpected argument '" + arg + "'");
    }
    // Checked after the loop, so "--levels 3 --autoplay" is accepted in that order too.
    if (o.levels && !o.autoplay) return fail("--levels counts the levels the bot plays and needs --autoplay");
    if (o.headless && o.screenshot) return fail("--screenshot renders with the GPU and cannot be combined with --headless");
    return result;
}

// The defaults quoted in the text are typed by hand; change them together with those in
// AppOptions.
std::string Usage(std::string_view program) {
    std::string p(program);
    return "usage: " + p + " [options]\n"
           "  --headless            run without window, GPU or audio device, with fixed frame time\n"
           "  --autoplay[=hold]     let the bot play (hold: never release)\n"
           "  --screenshot FILE     render off screen and write a PNG after the frames\n"
           "  --frames N            run N frames and exit\n"
           "  --demo                play the built-in demo scene instead of the game\n"
           "  --levels N            with --autoplay: stop after N levels played (one JSON line each)\n"
           "  --level N             start at level N of the build (1 is the first)\n"
           "  --content DIR         load content from DIR\n"
           "  --data-dir DIR        keep progress in DIR\n"
           "  --reset-progress      forget stored progress before starting\n"
           "  --analytics-endpoint URL  send analytics reports there (default: keep them queued locally)\n"
           "  --seed N              seed of the random generator (default 0)\n"
           "  --notch PX            simulate a notch hiding PX pixels at the top\n"
           "  --size WxH            window size (default 540x960)\n"
           "  --help                show this text\n"
           "In the window: hold the mouse, a finger or the space bar; F11 fullscreen; Esc quits.\n";
}

}  // namespace Slicefall

#include <stdexcept>

namespace Slicefall {

std::filesystem::path ResolveContentDirectory(const AppOptions& options, const std::filesystem::path& executableDir,
                                              const std::filesystem::path& sourceContent) {
    namespace fs = std::filesystem;
    // Makes the directory checks report false instead of throwing, so a place that cannot be
    // examined counts as absent.
    std::error_code ec;
    if (options.contentDir) {
        const fs::path dir(*options.contentDir);
        // A wrong --content stops the search; falling through would quietly play other content
        // than was asked for.
        if (!fs::is_directory(dir, ec)) throw std::runtime_error(dir.string() + ": content: not a directory");
        return dir;
    }
    // For a program in /opt/x/bin this is /opt/x/share/slicefall/content once the ".." is folded
    // away.
    const fs::path installed = executableDir / ".." / "share" / "slicefall" / "content";
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
    if (!sourceContent.empty() && fs::is_directory(sourceContent, ec)) return sourceContent;
    // Not an error here: main refuses an empty path only when the demo was not asked for.
    return {};
}

}  // namespace Slicefall
