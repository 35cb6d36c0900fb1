#pragma once
// Easing curves: map a tween's linear progress in [0, 1] to the eased progress.
namespace Engine::Tweening {

enum class Ease {
    Default,  // OutQuad
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,  // overshoots by about a tenth, then settles: things that arrive with a bounce
};

/// The eased progress for linear progress `t` (clamped to [0, 1]); 0 maps to 0 and 1 to 1 (OutBack
/// passes above 1 on its way).
float Evaluate(Ease ease, float t);

}  // namespace Engine::Tweening
