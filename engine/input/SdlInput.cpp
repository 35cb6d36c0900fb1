/*
 * Translates SDL events into finger downs, moves and ups in pixels with y up, and reports whether
 * each event was used. Mouse and space bar have fixed finger numbers, while touches get theirs
 * from a table that lives from the first event of a touch until its up or a focus loss. The stored
 * window size scales touches and flips y, so it must follow the window.
 */
#include "engine/input/SdlInput.h"

namespace Engine::Input {

// A zero or negative dimension is ignored and the last usable one kept, each on its own.
void SdlInputMapper::SetWindowSize(int width, int height) {
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
}

int SdlInputMapper::TouchFinger(SDL_FingerID id) {
    if (auto it = touches_.find(id); it != touches_.end()) return it->second;
    // The smallest free id from 1, so ids stay small and are reused after a lift.
    int candidate = 1;
    // Each pass scans all held touches for the candidate. The break skips the increment, so the
    // free number itself is returned: with 1 and 3 held, the result is 2.
    for (bool taken = true; taken; ++candidate) {
        taken = false;
        for (const auto& [sdl, ours] : touches_)
            if (ours == candidate) taken = true;
        if (!taken) break;
    }
    touches_[id] = candidate;
    return candidate;
}

bool SdlInputMapper::Handle(const SDL_Event& event, InputModule& input) {
    // At height 960, a mouse y of 100 becomes 860.
    const auto flipY = [this](float y) { return static_cast<float>(height_) - y; };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return false;
            const float x = static_cast<float>(event.button.x);
            const float y = flipY(static_cast<float>(event.button.y));
            if (event.type == SDL_MOUSEBUTTONDOWN)
                input.PushFingerDown(kMouseFinger, x, y);
            else
                input.PushFingerUp(kMouseFinger, x, y);
            return true;
        }
        case SDL_MOUSEMOTION:
            // Motion without the left button held is hovering, not a finger moving.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) return false;
            input.PushFingerMove(kMouseFinger, static_cast<float>(event.motion.x),
                                 flipY(static_cast<float>(event.motion.y)));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Touch positions are normalised to the window, y down.
            const float x = event.tfinger.x * static_cast<float>(width_);
            const float y = (1.0f - event.tfinger.y) * static_cast<float>(height_);
            const int id = TouchFinger(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                input.PushFingerDown(id, x, y);
            } else if (event.type == SDL_FINGERUP) {
                input.PushFingerUp(id, x, y);
                // Erased only after the up has been pushed under its number; from here a new touch
                // may take that number.
                touches_.erase(event.tfinger.fingerId);
            } else {
                input.PushFingerMove(id, x, y);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends repeated downs; only the first counts.
            if (event.key.keysym.sym != SDLK_SPACE || event.key.repeat) return false;
            // The space bar presses the middle of the screen.
            const float x = static_cast<float>(width_) / 2;
            const float y = static_cast<float>(height_) / 2;
            if (event.type == SDL_KEYDOWN)
                input.PushFingerDown(kKeyboardFinger, x, y);
            else
                input.PushFingerUp(kKeyboardFinger, x, y);
            return true;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SetWindowSize(event.window.data1, event.window.data2);
                return true;
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Ups would never arrive for what is held now.
                input.PushReleaseAll();
                // Their numbers are freed as well, so the next touch starts again from 1.
                touches_.clear();
                return true;
            }
            return false;
        default: return false;
    }
}

}  // namespace Engine::Input
