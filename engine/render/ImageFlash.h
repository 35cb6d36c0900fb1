#pragma once
// ImageFlash: makes its entity's image flare up and fade out again (a red edge on a hit, a white
// flash on a win). Timed in unscaled seconds, so it plays at its own pace through a slow motion.
#include "engine/core/Behaviour.h"

namespace Engine {

class TypeRegistry;

class ImageFlash : public Behaviour {
public:
    /// The image's alpha at the start of a flash.
    float peakAlpha = 0.6f;
    /// Seconds from the peak to transparent.
    float seconds = 0.2f;

    /// Starts a flash (again from the peak when one is running).
    void Flash();
    bool Flashing() const { return flashing_; }
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

    void OnActivated() override;
    void OnFrame() override;

private:
    void SetAlpha(float alpha);
    bool flashing_ = false;
    double start_ = 0;
};

}  // namespace Engine
