#pragma once
// Internal: the rules physics settings are held to, shared by the setters code calls and the checks
// run when a component activates (content writes its settings straight into the fields).
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Component;
}

namespace Engine::detail {

/// What is wrong with a size (finite, not negative), or nothing; `what` names it in the message.
std::optional<std::string> SizeProblem(float value, std::string_view what);
/// What is wrong with a value that must be finite, or nothing.
std::optional<std::string> FiniteProblem(float value, std::string_view what);

/// Throws EngineError "<Type> on '<entity>': field '<field>': <problem>".
[[noreturn]] void ThrowBadSetting(const Component& component, std::string_view field, const std::string& problem);
/// Throws through ThrowBadSetting when `problem` holds one.
void CheckSetting(const Component& component, std::string_view field, const std::optional<std::string>& problem);

}  // namespace Engine::detail
