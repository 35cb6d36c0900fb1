/*
 * Tracks the place being read as a stack of segments and puts it in front of error messages. Scope
 * pushes and pops one segment, At swaps the base path, and Path joins them only when a message or
 * caller asks.
 */
#include "engine/reflect/ReadContext.h"

#include <nlohmann/json.hpp>

namespace Engine {

ReadContext::ReadContext(const TypeRegistry& registry, std::string file) : registry_(registry), file_(std::move(file)) {}

Object* ReadContext::ResolveReference(const nlohmann::json& value) {
    if (value.is_null()) return nullptr;
    Fail("references cannot be resolved here");
}

std::string ReadContext::ResolveFile(std::string_view) { Fail("file paths cannot be resolved here"); }

// The result is a shared buffer that the next Path or Message call overwrites. Base "entities[4]"
// plus key "tag" gives "entities[4].tag".
const std::string& ReadContext::Path() const {
    path_.assign(base_);
    for (std::size_t i = floor_; i < depth_; ++i) {
        const Segment& s = segments_[i];
        if (s.key) {
            if (!path_.empty()) path_ += '.';
            path_.append(s.key, s.sizeOrIndex);
        } else {
            path_ += '[';
            path_ += std::to_string(s.sizeOrIndex);
            path_ += ']';
        }
    }
    return path_;
}

std::string ReadContext::Message(std::string_view what) const {
    std::string out;
    if (!file_.empty()) out += file_ + ": ";
    if (const std::string& path = Path(); !path.empty()) out += path + ": ";
    out += what;
    return out;
}

void ReadContext::Fail(std::string_view what) const { throw ContentError(Message(what)); }

void ReadContext::Push(Segment segment) {
    // Checked before the increment: when this throws, the Scope was never constructed, so its
    // destructor does not pop.
    if (depth_ >= kMaxDepth) Fail("nested too deeply");
    segments_[depth_++] = segment;
}

ReadContext::Scope::Scope(ReadContext& context, std::string_view key) : context_(context) {
    // A null key marks an index segment, so a view without data is stored as "".
    context_.Push({key.data() ? key.data() : "", key.size()});
}

ReadContext::Scope::Scope(ReadContext& context, std::size_t index) : context_(context) { context_.Push({nullptr, index}); }

ReadContext::Scope::~Scope() { --context_.depth_; }

ReadContext::At::At(ReadContext& context, std::string_view path)
    : context_(context), savedBase_(context.base_), savedFloor_(context.floor_) {
    context_.base_ = path;
    // Hides the outer segments without removing them, so the destructor only restores two values.
    context_.floor_ = context_.depth_;
}

ReadContext::At::~At() {
    context_.base_ = savedBase_;
    context_.floor_ = savedFloor_;
}

}  // namespace Engine
