/*
 * Keeps one finger-down handler registered while the component is active and turns each press into
 * a StartGame call on the shared GameManager.
 */
#include "game/gameplay/MainMenuInput.h"

#include "engine/reflect/TypeRegistry.h"

void MainMenuInput::OnActivated() {
    fingerDown_ = Engine::Input::AddFingerDown(*this, [this](const Engine::Input::Finger& f) { OnFingerDown(f); });
}

void MainMenuInput::OnDeactivated() {
    Engine::Input::RemoveFingerDown(fingerDown_);
    fingerDown_ = 0;
}

void MainMenuInput::OnFingerDown(const Engine::Input::Finger&) { gameManager->StartGame(); }

void MainMenuInput::Register(Engine::TypeRegistry& r) {
    r.Component<MainMenuInput>("MainMenuInput").Base<Engine::Behaviour>().Field("gameManager", &MainMenuInput::gameManager);
}
