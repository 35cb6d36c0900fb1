/*
 * Tests single numbers and turns a broken rule into an error. The two Problem functions only
 * return a message, so a setter can throw it in its own words, while CheckSetting passes it to
 * ThrowBadSetting.
 */
#include "engine/physics/SettingChecks.h"

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Errors.h"

namespace Engine::detail {

std::optional<std::string> SizeProblem(float value, std::string_view what) {
    // Both tests are needed: NaN < 0 is false, and positive infinity is not negative. Zero passes.
    if (!std::isfinite(value) || value < 0) return std::string(what) + " must be a finite, non-negative number";
    return std::nullopt;
}

std::optional<std::string> FiniteProblem(float value, std::string_view what) {
    if (!std::isfinite(value)) return std::string(what) + " must be finite";
    return std::nullopt;
}

void ThrowBadSetting(const Component& component, std::string_view field, const std::string& problem) {
    throw EngineError(component.TypeName() + " on '" + component.GetEntity().Name() + "': field '" + std::string(field) +
                      "': " + problem);
}

void CheckSetting(const Component& component, std::string_view field, const std::optional<std::string>& problem) {
    if (problem) ThrowBadSetting(component, field, *problem);
}

}  // namespace Engine::detail
