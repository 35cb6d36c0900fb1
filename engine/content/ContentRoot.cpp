#include "engine/content/ContentRoot.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/reflect/ReadContext.h"

namespace Engine {

ContentRoot::ContentRoot(const std::filesystem::path& directory) {
    std::error_code ec;
    directory_ = std::filesystem::canonical(directory, ec);
    if (ec || !std::filesystem::is_directory(directory_, ec))
        throw ContentError("content root '" + directory.string() + "' is not a directory");
}

std::string ContentRoot::Display(std::string_view relative) { return "content/" + std::string(relative); }

ContentRoot::Lookup ContentRoot::Check(std::string_view relative) {
    if (relative.empty()) return Lookup::Invalid;
    if (relative.front() == '/' || relative.find('\\') != std::string_view::npos ||
        relative.find(':') != std::string_view::npos)
        return Lookup::Escapes;
    if (relative.find('\0') != std::string_view::npos) return Lookup::Invalid;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view segment = relative.substr(start, end - start);
        if (segment == "..") return Lookup::Escapes;
        if (segment.empty() || segment == ".") return Lookup::Invalid;
        start = end + 1;
    }
    return Lookup::Found;
}

ContentRoot::Lookup ContentRoot::Locate(std::string_view relative, std::filesystem::path& out) const {
    if (const Lookup check = Check(relative); check != Lookup::Found) return check;
    std::error_code ec;
    const std::filesystem::path candidate = directory_ / std::filesystem::path(std::string(relative));
    if (!std::filesystem::exists(candidate, ec)) return Lookup::Missing;
    // Canonical form resolves symbolic links, so a link pointing out of the root is caught here.
    const std::filesystem::path resolved = std::filesystem::canonical(candidate, ec);
    if (ec) return Lookup::Missing;
    const std::filesystem::path inside = resolved.lexically_relative(directory_);
    if (inside.empty() || *inside.begin() == "..") return Lookup::Escapes;
    if (!std::filesystem::is_regular_file(resolved, ec)) return Lookup::Missing;
    out = resolved;
    return Lookup::Found;
}

void ContentRoot::ReadJson(std::string_view relative, nlohmann::json& out) const {
    const std::string display = Display(relative);
    std::filesystem::path file;
    switch (Locate(relative, file)) {
        case Lookup::Found: break;
        case Lookup::Missing: throw ContentError(display + ": no such file");
        case Lookup::Invalid: throw ContentError(display + ": invalid content path");
        case Lookup::Escapes: throw ContentError(display + ": path escapes the content root");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(display + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    // The parser keeps the last of two equal keys silently; content treats that as a mistake.
    std::vector<std::set<std::string>> keys;
    std::string duplicate;
    const auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            keys.emplace_back();
        } else if (event == Event::object_end) {
            if (!keys.empty()) keys.pop_back();
        } else if (event == Event::key && !keys.empty()) {
            if (!keys.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                duplicate = parsed.get<std::string>();
        }
        return true;
    };
    // Reports a place in the text as a line and column, counted from 1.
    const auto invalidAt = [&](std::size_t at) {
        at = std::min(at, data.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (data[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return ContentError(display + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                            ": invalid JSON");
    };
    // The parser takes a NUL byte for the end of the text and would ignore whatever follows it.
    if (const std::size_t nul = data.find('\0'); nul != std::string::npos) throw invalidAt(nul);
    try {
        out = nlohmann::json::parse(data, watch);
    } catch (const nlohmann::json::parse_error& e) {
        throw invalidAt(e.byte > 0 ? e.byte - 1 : 0);
    } catch (const nlohmann::json::out_of_range&) {
        throw ContentError(display + ": a number is too large");
    } catch (const nlohmann::json::exception&) {
        throw ContentError(display + ": invalid JSON");
    }
    if (!duplicate.empty()) throw ContentError(display + ": duplicate key \"" + duplicate + "\"");
}

}  // namespace Engine
