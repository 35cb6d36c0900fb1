#pragma once
// ReadContext: where a value read from a content file comes from (the file and the field path), how
// references in it are resolved, and the single error format "file: path.to.field: what is wrong".
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Errors.h"

namespace Engine {

class Object;
class TypeRegistry;

/// A malformed content file or value; the message names the file and the field.
class ContentError : public EngineError {
public:
    using EngineError::EngineError;
};

class ReadContext {
public:
    /// `file` is the name shown in messages ("content/scenes/Level3.json"); empty for code-made values.
    ReadContext(const TypeRegistry& registry, std::string file);
    virtual ~ReadContext() = default;
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    const TypeRegistry& Registry() const { return registry_; }
    const std::string& File() const { return file_; }
    /// The dotted path of the value being read ("entities[4].components[1].tag").
    const std::string& Path() const;

    /// Resolves a reference value ({"ref": id} or {"asset": path}); JSON null resolves to null.
    /// This base knows no objects and refuses every reference.
    virtual Object* ResolveReference(const nlohmann::json& value);
    /// Resolves a file path written in content (relative to the content root) to the file's full path.
    /// This base knows no root and refuses every path.
    virtual std::string ResolveFile(std::string_view relative);

    /// Throws ContentError for the current place.
    [[noreturn]] void Fail(std::string_view what) const;
    /// "file: path: what" for the current place.
    std::string Message(std::string_view what) const;

    /// How deep values may nest before reading stops with an error (so no input can exhaust the stack).
    static constexpr int kMaxDepth = 128;

    /// Appends one path segment while it lives: a key (".key") or an index ("[i]"). The key is kept as a
    /// view (the path is written out only when asked for), so it must outlive the scope.
    class Scope {
    public:
        Scope(ReadContext& context, std::string_view key);
        Scope(ReadContext& context, std::size_t index);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& context_;
    };

    /// Replaces the whole path while it lives, to come back to a place read earlier; `path` must
    /// outlive it.
    class At {
    public:
        At(ReadContext& context, std::string_view path);
        ~At();
        At(const At&) = delete;
        At& operator=(const At&) = delete;

    private:
        ReadContext& context_;
        std::string_view savedBase_;
        std::size_t savedFloor_;
    };

private:
    // A key, or an index where `key` is null.
    struct Segment {
        const char* key;
        std::size_t sizeOrIndex;
    };
    void Push(Segment segment);

    const TypeRegistry& registry_;
    std::string file_;
    // The path is `base_` followed by the segments from `floor_` on; those below belong to an outer At.
    std::string_view base_;
    std::size_t floor_ = 0;
    std::array<Segment, kMaxDepth> segments_;
    std::size_t depth_ = 0;
    mutable std::string path_;  // written out by Path()
};

}  // namespace Engine
