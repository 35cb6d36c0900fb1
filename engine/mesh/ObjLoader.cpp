/*
 * Turns OBJ text into a mesh with one submesh per material name. LoadObj checks and reads the file
 * and hands the text to ParseObj, which runs a Parser over it once. Parser collects positions, UVs
 * and normals line by line, and faces turn their corners into shared vertex numbers stored per
 * material group. Only after the last line does Build write out the vertex lists, fill in absent
 * normals and join the groups into one index list. A malformed statement that the parser handles
 * ends the parse with an ObjError.
 */
#include "engine/mesh/ObjLoader.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>

namespace Engine {
namespace {

struct Corner {
    int v = 0, vt = -1, vn = -1;  // zero-based, -1 when absent
    bool operator==(const Corner&) const = default;
};
struct CornerHash {
    std::size_t operator()(const Corner& c) const {
        // The + 1 maps an absent index to zero before the conversion to unsigned.
        return static_cast<std::size_t>(c.v) * 73856093u ^ static_cast<std::size_t>(c.vt + 1) * 19349663u ^
               static_cast<std::size_t>(c.vn + 1) * 83492791u;
    }
};

// Takes the next word off the front of `line`: "  1/2 3" returns "1/2" and leaves " 3". An empty
// result means the line is used up. Counting \r as a blank makes Windows line ends work.
std::string_view NextToken(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t\r");
    const std::string_view tok = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return tok;
}

class Parser {
public:
    Parser(std::string_view text, std::string source) : text_(text), source_(std::move(source)) {}

    ObjModel Run() {
        std::size_t pos = 0;
        // The <= lets a last line without a newline through and costs one harmless empty line when
        // the text ends in one. With no newline left, end is the text size and pos moves past it,
        // which ends the loop.
        while (pos <= text_.size()) {
            const std::size_t end = std::min(text_.find('\n', pos), text_.size());
            ++lineNo_;
            Line(text_.substr(pos, end - pos));
            pos = end + 1;
        }
        return Build();
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw ObjError(source_ + ":" + std::to_string(lineNo_) + ": " + what);
    }

    float Float(std::string_view& line) {
        const std::string_view tok = NextToken(line);
        float value = 0;
        const auto [ptr, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), value);
        // The number must fill the whole token, so "1.5x" is an error and not 1.5.
        if (tok.empty() || ec != std::errc() || ptr != tok.data() + tok.size()) Fail("expected a number, got '" + std::string(tok) + "'");
        return value;
    }

    int Index(std::string_view tok, std::size_t count, const char* what) {
        int value = 0;
        const auto [ptr, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), value);
        if (tok.empty() || ec != std::errc() || ptr != tok.data() + tok.size() || value == 0)
            Fail(std::string("bad ") + what + " index '" + std::string(tok) + "'");
        // Positive indices count from 1 and negative ones back from the newest element: with 8
        // defined, 3 gives 2 and -1 gives 7. The count is the one at this line, so a face cannot
        // refer to elements defined further down.
        const long long resolved = value > 0 ? value - 1 : static_cast<long long>(count) + value;
        if (resolved < 0 || resolved >= static_cast<long long>(count))
            Fail(std::string(what) + " index " + std::to_string(value) + " out of range (" + std::to_string(count) + " defined)");
        return static_cast<int>(resolved);
    }

    void Line(std::string_view line) {
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::string_view key = NextToken(line);
        if (key.empty()) return;
        if (key == "v") {
            // Separate declarators run left to right, so the tokens land in x, y, z order; as
            // arguments of a single call their order would not be fixed. Further values on the
            // line are ignored.
            const float x = Float(line), y = Float(line), z = Float(line);
            positions_.emplace_back(x, y, z);
        } else if (key == "vt") {
            // The second coordinate is optional in the format.
            const float u = Float(line);
            // Peeks on a copy, so that the token is still there for Float to read.
            std::string_view rest = line;
            const float v = NextToken(rest).empty() ? 0.0f : Float(line);
            uvs_.emplace_back(u, v);
        } else if (key == "vn") {
            const float x = Float(line), y = Float(line), z = Float(line);
            normals_.emplace_back(x, y, z);
        } else if (key == "f") {
            Face(line);
        } else if (key == "usemtl") {
            const std::string name(NextToken(line));
            // A name seen before leads back to its group, so faces scattered over several usemtl
            // blocks end up in one submesh. groups_ and names_ must grow together, since one index
            // serves both.
            auto [it, inserted] = groupOf_.try_emplace(name, groups_.size());
            if (inserted) groups_.emplace_back(), names_.push_back(name);
            current_ = it->second;
        }
        // Other statements (o, g, s, mtllib, ...) do not change the geometry.
    }

    void Face(std::string_view line) {
        std::vector<Corner>& face = scratch_;
        face.clear();
        for (std::string_view tok = NextToken(line); !tok.empty(); tok = NextToken(line)) {
            Corner c;
            // Accepts 7, 7/2, 7//3 and 7/2/3. In 7//3 the middle part is empty, so vt stays -1 and
            // the normal index becomes 2.
            const std::size_t s1 = tok.find('/');
            c.v = Index(tok.substr(0, s1), positions_.size(), "vertex");
            if (s1 != std::string_view::npos) {
                const std::string_view rest = tok.substr(s1 + 1);
                const std::size_t s2 = rest.find('/');
                const std::string_view vt = rest.substr(0, s2);
                if (!vt.empty()) c.vt = Index(vt, uvs_.size(), "texture");
                if (s2 != std::string_view::npos) c.vn = Index(rest.substr(s2 + 1), normals_.size(), "normal");
            }
            face.push_back(c);
        }
        if (face.size() < 3) Fail("a face needs at least three corners");
        if (groups_.empty()) {
            groupOf_.emplace("", 0);
            groups_.emplace_back();
            names_.emplace_back();
            current_ = 0;
        }
        // A five-cornered face gives corners (0,1,2), (0,2,3) and (0,3,4), each wound the same way
        // as the polygon.
        for (std::size_t i = 1; i + 1 < face.size(); ++i)
            for (const Corner& c : {face[0], face[i], face[i + 1]}) groups_[current_].push_back(Vertex(c));
    }

    // Equal corners share one vertex, while the same position with another UV or normal gets a new
    // one. The number handed out is the corner's place in corners_, so Build must emit vertices in
    // that order.
    std::uint32_t Vertex(const Corner& c) {
        auto [it, inserted] = vertexOf_.try_emplace(c, static_cast<std::uint32_t>(corners_.size()));
        if (inserted) corners_.push_back(c);
        return it->second;
    }

    ObjModel Build() {
        ObjModel out;
        Mesh& m = out.mesh;
        // Smooth normals for corners that have none: area-weighted over the faces sharing the position.
        std::vector<Vector3> smooth;
        bool needSmooth = false;
        for (const Corner& c : corners_) needSmooth |= c.vn < 0;
        if (needSmooth) {
            smooth.assign(positions_.size(), Vector3(0));
            for (const auto& g : groups_)
                for (std::size_t t = 0; t + 2 < g.size(); t += 3) {
                    // Sums by position index and not by vertex, so that vertices split at a UV
                    // seam still get the same smooth normal.
                    const int a = corners_[g[t]].v, b = corners_[g[t + 1]].v, c = corners_[g[t + 2]].v;
                    const Vector3 n = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
                    smooth[a] += n, smooth[b] += n, smooth[c] += n;
                }
        }
        for (const Corner& c : corners_) {
            m.positions.push_back(positions_[c.v]);
            Vector3 n = c.vn >= 0 ? normals_[c.vn] : smooth[c.v];
            // Opposing faces can cancel to a zero sum, which has no direction to normalize; such
            // vertices point up.
            m.normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : Vector3(0, 1, 0));
            m.uvs.push_back(c.vt >= 0 ? uvs_[c.vt] : Vector2(0));
        }
        for (const auto& g : groups_) {
            // The start must be taken before the insert: groups of 6 and 3 indices become ranges
            // {0, 6} and {6, 3}.
            m.submeshes.push_back({static_cast<std::uint32_t>(m.indices.size()), static_cast<std::uint32_t>(g.size())});
            m.indices.insert(m.indices.end(), g.begin(), g.end());
        }
        out.materialNames = names_;
        return out;
    }

    // Only a view, so the caller's text must outlive the parser.
    std::string_view text_;
    std::string source_;
    std::size_t lineNo_ = 0;
    std::vector<Vector3> positions_, normals_;
    std::vector<Vector2> uvs_;
    std::vector<Corner> corners_, scratch_;
    std::unordered_map<Corner, std::uint32_t, CornerHash> vertexOf_;
    std::vector<std::vector<std::uint32_t>> groups_;
    std::vector<std::string> names_;
    std::map<std::string, std::size_t> groupOf_;
    std::size_t current_ = 0;
};

}  // namespace

ObjModel ParseObj(std::string_view text, const std::string& sourceName) { return Parser(text, sourceName).Run(); }

ObjModel LoadObj(const std::string& path) {
    // Only a regular file, and never more than the cap: a device or a FIFO could feed or stall for ever.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) throw ObjError(path + ": cannot be opened");
    if (!std::filesystem::is_regular_file(status)) throw ObjError(path + ": not a regular file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw ObjError(path + ": cannot be opened");
    if (size > kMaxObjBytes)
        throw ObjError(path + ": larger than " + std::to_string(kMaxObjBytes / (1024 * 1024)) + " MiB");
    // Binary mode keeps the bytes as they are on disk, in line with the size measured above.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ObjError(path + ": cannot be opened");
    std::string text(static_cast<std::size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts off the unread tail if the file yielded fewer bytes than its measured size.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ParseObj(text, path);
}

}  // namespace Engine
