#pragma once
// Fingers: the touches, mouse button and keys that act as the player's finger, and what is
// delivered about them. Screen positions are in pixels from the bottom-left corner, y up.
#include <cstdint>

#include "engine/core/Math.h"

namespace Engine::Input {

/// Ids of the fingers that are not touches; touches use 1 and up.
inline constexpr int kMouseFinger = 0;
inline constexpr int kKeyboardFinger = -1;

/// A finger as a handler sees it.
struct Finger {
    /// Stable while the finger is down; reused after it is lifted.
    int id = 0;
    /// Where the finger is now (for an up: where it was lifted).
    Vector2 screenPosition{0, 0};
    /// Where it went down.
    Vector2 startScreenPosition{0, 0};
    /// The frame it went down in.
    std::uint64_t downFrame = 0;
    /// Taken by the interface (a button was under it): it neither holds the pointer nor is told up.
    bool claimed = false;
};

/// One change waiting for delivery.
struct FingerEvent {
    enum class Kind { Down, Up, Move, ReleaseAll };
    Kind kind = Kind::Down;
    int id = 0;
    Vector2 screenPosition{0, 0};
};

}  // namespace Engine::Input
