#pragma once
// SaveNotice: tells the player when progress could not be made permanent (a full disk, a store held
// by another program). The game goes on; the notice stays until a later save succeeds.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

namespace GameAssets::Scripts::UI {

class SaveNotice : public Engine::Behaviour {
public:
    /// Editor-set label that shows the notice; its entity is shown only while saving fails.
    Engine::Ref<Engine::Label> label{this, "label"};

    /// The text shown for a store's problem.
    static std::string Text(const std::string& problem) { return "progress could not be saved: " + problem; }
    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    void OnFrame() override;
};

}  // namespace GameAssets::Scripts::UI
