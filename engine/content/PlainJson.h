#pragma once
// Internal to the content module: a quick reader for the plain JSON content is written in.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Engine::content_detail {

/// Reads `text` into `out` exactly as nlohmann's parser would, when the text is valid JSON of well-formed
/// UTF-8 with no repeated key in an object, finite numbers and nesting at most 256 deep.
/// Returns false for anything else and leaves `out` alone; the full parser then reads it and reports
/// what is wrong.
bool ReadPlainJson(std::string_view text, nlohmann::json& out);

}  // namespace Engine::content_detail
