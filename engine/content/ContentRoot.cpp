#include "engine/content/ContentRoot.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect/ReadContext.h"

namespace Engine {
namespace {

// Builds the document as the plain parser does and notes the first key an object repeats (the parser
// would keep the last silently; content treats that as a mistake). The keys of the open objects sit on
// one stack, each object's found by a linear search: content objects hold a handful of keys.
class DuplicateKeyWatch {
public:
    using Json = nlohmann::json;

    explicit DuplicateKeyWatch(Json& out) : dom_(out, true) {}

    /// The first repeated key in document order, or empty.
    const std::string& Duplicate() const { return duplicate_; }

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& text) { return dom_.number_float(v, text); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) {
        objectStarts_.push_back(keys_.size());
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) {
        const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(objectStarts_.back());
        if (duplicate_.empty() && std::find(first, keys_.end(), k) != keys_.end()) duplicate_ = k;
        keys_.push_back(k);
        return dom_.key(k);
    }
    bool end_object() {
        keys_.resize(objectStarts_.back());
        objectStarts_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        // Where the offending token starts: a number too large is reported only once it has been read.
        tokenStart_ = position >= token.size() ? position - token.size() : 0;
        return dom_.parse_error(position, token, e);
    }
    /// Where the token the parser failed on starts, as a byte offset.
    std::size_t TokenStart() const { return tokenStart_; }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<std::string> keys_;
    std::vector<std::size_t> objectStarts_;
    std::string duplicate_;
    std::size_t tokenStart_ = 0;
};

}  // namespace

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
    // Reports a place in the text as a line and column, counted from 1.
    const auto errorAt = [&](std::size_t at, const char* what) {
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
        return ContentError(display + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    };
    const auto invalidAt = [&](std::size_t at) { return errorAt(at, "invalid JSON"); };
    // The parser takes a NUL byte for the end of the text and would ignore whatever follows it.
    if (const std::size_t nul = data.find('\0'); nul != std::string::npos) throw invalidAt(nul);
    std::string duplicate;
    // Built aside, so a file that fails leaves `out` as it was.
    nlohmann::json parsed;
    DuplicateKeyWatch watch(parsed);
    try {
        nlohmann::json::sax_parse(data, &watch);
        duplicate = watch.Duplicate();
        if (duplicate.empty()) out = std::move(parsed);
    } catch (const nlohmann::json::parse_error& e) {
        throw invalidAt(e.byte > 0 ? e.byte - 1 : 0);
    } catch (const nlohmann::json::out_of_range&) {
        // Well-formed JSON whose number no double holds (1e400).
        throw errorAt(watch.TokenStart(), "number out of range");
    } catch (const nlohmann::json::exception&) {
        throw ContentError(display + ": invalid JSON");
    }
    if (!duplicate.empty()) throw ContentError(display + ": duplicate key \"" + duplicate + "\"");
}

}  // namespace Engine
