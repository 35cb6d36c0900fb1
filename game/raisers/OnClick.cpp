/*
 * Registers the press raiser with its callback list, which makes the list editable as content.
 */
#include "game/raisers/OnClick.h"

#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game::Input {

void OnClick::Register(Engine::TypeRegistry& r) {
    r.Component<OnClick>("TarnFramework.Game.Input.OnClick").Field("onClicked", &OnClick::onClicked);
}

}  // namespace TarnFramework::Game::Input
