/*
 * Chooses between two entities at activation by comparing the level system's current index with
 * its level count. The choice stays as it is until the next activation, even if the index moves on
 * meanwhile.
 */
#include "game/ui/LastLevelSwitch.h"

#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::UI {

bool LastLevelSwitch::IsLastLevel() const {
    const auto& levels = gameLevelSystem.Get();
    // Indices count from 0: of 20 levels, index 19 is the last.
    return levels.CurrentLevelIndex() == levels.TotalLevelCount() - 1;
}

void LastLevelSwitch::OnActivated() {
    const bool last = IsLastLevel();
    onLastLevel->SetActive(last);
    otherwise->SetActive(!last);
}

void LastLevelSwitch::Register(Engine::TypeRegistry& r) {
    r.Component<LastLevelSwitch>("GameAssets.Scripts.UI.LastLevelSwitch")
        .Base<Engine::Behaviour>()
        .Field("gameLevelSystem", &LastLevelSwitch::gameLevelSystem)
        .Field("onLastLevel", &LastLevelSwitch::onLastLevel)
        .Field("otherwise", &LastLevelSwitch::otherwise);
}

}  // namespace GameAssets::Scripts::UI
