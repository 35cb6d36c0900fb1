#include "engine/reflect/ReadContext.h"

#include <nlohmann/json.hpp>

namespace Engine {

ReadContext::ReadContext(const TypeRegistry& registry, std::string file) : registry_(registry), file_(std::move(file)) {}

Object* ReadContext::ResolveReference(const nlohmann::json& value) {
    if (value.is_null()) return nullptr;
    Fail("references cannot be resolved here");
}

std::string ReadContext::ResolveFile(std::string_view) { Fail("file paths cannot be resolved here"); }

std::string ReadContext::Message(std::string_view what) const {
    std::string out;
    if (!file_.empty()) out += file_ + ": ";
    if (!path_.empty()) out += path_ + ": ";
    out += what;
    return out;
}

void ReadContext::Fail(std::string_view what) const { throw ContentError(Message(what)); }

ReadContext::Scope::Scope(ReadContext& context, std::string_view key) : context_(context), length_(context.path_.size()) {
    if (context_.depth_ >= kMaxDepth) context_.Fail("nested too deeply");
    ++context_.depth_;
    if (!context_.path_.empty()) context_.path_ += '.';
    context_.path_ += key;
}

ReadContext::Scope::Scope(ReadContext& context, std::size_t index) : context_(context), length_(context.path_.size()) {
    if (context_.depth_ >= kMaxDepth) context_.Fail("nested too deeply");
    ++context_.depth_;
    context_.path_ += '[';
    context_.path_ += std::to_string(index);
    context_.path_ += ']';
}

ReadContext::Scope::~Scope() {
    --context_.depth_;
    context_.path_.resize(length_);
}

ReadContext::At::At(ReadContext& context, std::string path) : context_(context), saved_(std::move(context.path_)) {
    context_.path_ = std::move(path);
}

ReadContext::At::~At() { context_.path_ = std::move(saved_); }

}  // namespace Engine
