#include "game/ui/Text.h"

#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game::UI {

void Text::SetText(std::int32_t value) { text->SetText(std::to_string(value)); }

void Text::SetText(const std::string& value) { text->SetText(value); }

void Text::Register(Engine::TypeRegistry& r) {
    // The registry names one operation per name, so the two forms get a name each.
    r.Component<Text>("TarnFramework.Game.UI.Text")
        .Base<Engine::Behaviour>()
        .Field("text", &Text::text)
        .Operation("SetText", static_cast<void (Text::*)(const std::string&)>(&Text::SetText))
        .Operation("SetTextNumber", static_cast<void (Text::*)(std::int32_t)>(&Text::SetText));
}

}  // namespace TarnFramework::Game::UI
