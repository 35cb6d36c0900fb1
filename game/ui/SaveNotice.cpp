/*
 * Polls the preferences store on each frame and mirrors its problem on a label: an empty problem
 * hides the label's entity, any other is written and shown.
 */
#include "game/ui/SaveNotice.h"

#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::UI {

void SaveNotice::OnFrame() {
    const std::string problem = Engine::Preferences::Store().Problem();
    Engine::Entity& shown = label->GetEntity();
    if (problem.empty()) {
        if (shown.ActiveSelf()) shown.SetActive(false);
        return;
    }
    // Written before the entity is shown, so an earlier problem's words do not reappear.
    label->SetText(Text(problem));
    if (!shown.ActiveSelf()) shown.SetActive(true);
}

void SaveNotice::Register(Engine::TypeRegistry& r) {
    r.Component<SaveNotice>("GameAssets.Scripts.UI.SaveNotice")
        .Base<Engine::Behaviour>()
        .Field("label", &SaveNotice::label);
}

}  // namespace GameAssets::Scripts::UI
