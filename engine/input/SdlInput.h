#pragma once
// SdlInputMapper: turns SDL mouse, touch, space-bar and window events into the input module's
// finger changes. The left mouse button is finger 0, the space bar finger -1, touches 1 and up.
// Touch-synthesised mouse events are skipped so that a touch is never counted twice.
#include <cstdint>
#include <map>

#include <SDL.h>

#include "engine/input/InputModule.h"

namespace Engine::Input {

class SdlInputMapper {
public:
    /// The window's size in the units of its mouse events; positions are flipped to y up with it.
    void SetWindowSize(int width, int height);
    /// Feeds `event` into `input`; returns true when it was an input event this mapper used.
    bool Handle(const SDL_Event& event, InputModule& input);

private:
    int TouchFinger(SDL_FingerID id);

    int width_ = 540;
    int height_ = 960;
    std::map<SDL_FingerID, int> touches_;  // SDL's finger ids to ours
};

}  // namespace Engine::Input
