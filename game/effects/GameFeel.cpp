/*
 * Passes each effect on to an engine or scene service and keeps no timing of its own. Slow motions
 * and hit-pauses both go through the current runtime's TimeWarp, a pause being a slow motion at
 * scale 0. Activation asks for that warp ahead of the first effect, and deactivation gives the
 * time scale back.
 */
#include "game/effects/GameFeel.h"

#include "engine/core/Runtime.h"
#include "engine/core/TimeWarp.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/CameraShake.h"
#include "game/services/PlaySound.h"

void PlayFeelSound(Engine::AudioClip* clip) {
    if (!clip) return;
    if (auto* player = Engine::Runtime::Current().Scenes().FindFirstActive<TarnFramework::Game::Sound::PlaySound>())
        player->PlaySoundByClip(*clip);
}

GameFeel* GameFeel::Find() { return Engine::Runtime::Current().Scenes().FindFirstActive<GameFeel>(); }

void GameFeel::Shake(float amplitude, float seconds) {
    if (hapticController->IsActive()) Engine::CameraShake::Add(amplitude, seconds);
}

void GameFeel::SlowMotion(float scale, float seconds) {
    Engine::TimeWarp::Of(Engine::Runtime::Current()).Play(scale, seconds);
}

void GameFeel::HitPause(float seconds) { SlowMotion(0.0f, seconds); }

void GameFeel::RestoreTime() {
    // Looks the warp up and accepts null: without one there is no time scale to give back.
    if (auto* warp = Engine::Runtime::Current().FindModule<Engine::TimeWarp>()) warp->Restore();
}

void GameFeel::OnActivated() { Engine::TimeWarp::Of(Engine::Runtime::Current()); }

void GameFeel::OnDeactivated() {
    // RestoreTime goes through the current runtime, so it is skipped when there is none.
    if (Engine::Runtime::HasCurrent()) RestoreTime();
}

void GameFeel::Register(Engine::TypeRegistry& r) {
    r.Component<GameFeel>("GameFeel")
        .Base<Engine::Behaviour>()
        .Field("hapticController", &GameFeel::hapticController)
        .Operation("Shake", &GameFeel::Shake)
        .Operation("SlowMotion", &GameFeel::SlowMotion)
        .Operation("HitPause", &GameFeel::HitPause)
        .Operation("RestoreTime", &GameFeel::RestoreTime);
}
