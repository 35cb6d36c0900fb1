#pragma once
// Text: puts a number or a string into an engine UI text; a target for editor-wired callbacks.
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game::UI {

class Text : public Engine::Behaviour {
public:
    /// The engine text written to; editor-set.
    Engine::Ref<Engine::Text> text{this, "text"};

    /// Shows `value` in decimal, with a leading minus for negative numbers.
    void SetText(std::int32_t value);
    /// Shows `value` as it is.
    void SetText(const std::string& value);

    /// Registers the class; content calls the string form "SetText" and the number form "SetTextNumber".
    static void Register(Engine::TypeRegistry& registry);
};

}  // namespace TarnFramework::Game::UI
