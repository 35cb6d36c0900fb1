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
// would keep the last silently; content treats that as a mistake). A repeated key is found by the
// object's own insertion, so no key is copied twice.
class DocumentBuilder {
public:
    using Json = nlohmann::json;

    explicit DocumentBuilder(Json& out) : root_(out) {}

    /// The first repeated key in document order, or empty.
    const std::string& Duplicate() const { return duplicate_; }

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(Json::number_integer_t v) { return Put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(v); }
    bool string(Json::string_t& v) { return Put(std::move(v)); }
    bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        open_.push_back(Place(Json::value_t::object));
        return true;
    }
    bool key(Json::string_t& k) {
        const auto [at, added] = open_.back()->get_ref<Json::object_t&>().emplace(k, nullptr);
        if (!added && duplicate_.empty()) duplicate_ = k;
        member_ = &at->second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(Place(Json::value_t::array));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        // Where the offending token starts: a number too large is reported only once it has been read.
        tokenStart_ = position >= token.size() ? position - token.size() : 0;
        throw e;
    }
    /// Where the token the parser failed on starts, as a byte offset.
    std::size_t TokenStart() const { return tokenStart_; }

private:
    // Where the next value goes: the document itself, the end of the open array, or the member whose
    // key came last.
    template <class Value>
    Json* Place(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }
    template <class Value>
    bool Put(Value&& value) {
        Place(std::forward<Value>(value));
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;  // the objects and arrays being filled, innermost last
    Json* member_ = nullptr;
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
    DocumentBuilder builder(parsed);
    try {
        nlohmann::json::sax_parse(data, &builder);
        duplicate = builder.Duplicate();
        if (duplicate.empty()) out = std::move(parsed);
    } catch (const nlohmann::json::parse_error& e) {
        throw invalidAt(e.byte > 0 ? e.byte - 1 : 0);
    } catch (const nlohmann::json::out_of_range&) {
        // Well-formed JSON whose number no double holds (1e400).
        throw errorAt(builder.TokenStart(), "number out of range");
    } catch (const nlohmann::json::exception&) {
        throw ContentError(display + ": invalid JSON");
    }
    if (!duplicate.empty()) throw ContentError(display + ": duplicate key \"" + duplicate + "\"");
}

}  // namespace Engine
