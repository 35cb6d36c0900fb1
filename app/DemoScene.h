#pragma once
// A scene built in code until content scenes are loaded: a wooden board, a column of food, a metal
// knife that drops while the primary pointer is held and cuts the food on its way, and an interface
// with the title, the level caption and a progress bar. Needs an input module in the runtime.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace Engine {
class AudioClip;
class Scene;
}  // namespace Engine

namespace Slicefall {

/// Colour of the title label; nothing else on screen uses it.
inline constexpr Engine::Color kTitleColor{1.0f, 0.82f, 0.25f, 1.0f};
/// The title's anchors inside the safe area (fractions, origin bottom-left).
inline constexpr float kTitleAnchorBottom = 0.86f;
inline constexpr float kTitleAnchorTop = 0.96f;

struct DemoDef {
    /// Clips by name ("slice", "chop", ...); missing ones are simply not played.
    std::map<std::string, std::shared_ptr<Engine::AudioClip>> clips;
    /// Print the knife's height every 30 frames (the headless demo's report).
    bool report = false;
};

/// Fills `scene` with the demo.
void BuildDemoScene(Engine::Scene& scene, const DemoDef& def);

}  // namespace Slicefall
