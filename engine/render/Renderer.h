#pragma once
// Renderers take part in the frame's render phase. The null renderer draws nothing, for headless runs.
#include <cstdint>

#include "engine/core/Runtime.h"

namespace Engine {

class NullRenderer final : public RuntimeModule {
public:
    void Render() override { ++framesRendered_; }
    /// Render phases seen; headless runs still pass through it.
    std::uint64_t FramesRendered() const { return framesRendered_; }

private:
    std::uint64_t framesRendered_ = 0;
};

}  // namespace Engine
