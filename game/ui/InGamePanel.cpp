/*
 * Each activation looks up the level, knife and finish, keeps them as handles and writes the
 * caption; each frame then turns their heights into the bar's fill. A level change while the panel
 * stays active reaches neither caption nor handles until the next activation.
 */
#include "game/ui/InGamePanel.h"

#include <cstdint>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/gameplay/Player.h"

namespace GameAssets::Scripts::UI {

using GameAssets::Scripts::Level::GameLevel;

float InGamePanel::Progress(float knifeY, float finishY, float knifeYValue) {
    // With knifeYValue 20 and the finish at 0, a knife at 5 gives 1 - 5/20 = 0.75; level with the
    // finish it gives 1.
    return 1.0f - (knifeY - finishY) / knifeYValue;
}

void InGamePanel::OnActivated() {
    auto& levels = gameLevelSystem.Get();
    // A current level of another type casts to null, which leaves OnFrame idle.
    currentLevel = Engine::Handle<GameLevel>(dynamic_cast<GameLevel*>(&levels.Current()));
    auto& scenes = Engine::Runtime::Current().Scenes();
    player = Engine::Handle<Player>(scenes.FindFirstActive<Player>());
    finish = Engine::Handle<Engine::Entity>(scenes.FindWithTag("Finish"));
    // Counted in a wider type, so the top of the counter's range shows the next number instead of overflowing.
    levelText->SetText("Level " + std::to_string(std::int64_t{levels.VirtualLevelIndexForUI()} + 1));
}

void InGamePanel::OnFrame() {
    const GameLevel* level = currentLevel.Get();
    const Player* knife = player.Get();
    const Engine::Entity* goal = finish.Get();
    if (!level || !knife || !goal) return;
    const float knifeY = knife->GetTransform().Position().y;
    const float finishY = goal->GetTransform().Position().y;
    fillImage->SetFillAmount(Progress(knifeY, finishY, level->KnifeYValue()));
}

void InGamePanel::Register(Engine::TypeRegistry& r) {
    r.Component<InGamePanel>("GameAssets.Scripts.UI.InGamePanel")
        .Base<Engine::Behaviour>()
        .Field("levelText", &InGamePanel::levelText)
        .Field("gameLevelSystem", &InGamePanel::gameLevelSystem)
        .Field("fillImage", &InGamePanel::fillImage);
}

}  // namespace GameAssets::Scripts::UI
