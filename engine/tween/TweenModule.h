#pragma once
// TweenModule: the runtime module that owns and advances every tween of one run. Add it to the
// runtime once (the app and test fixtures do); RotateTo and MoveX find it in the current runtime.
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/tween/Tween.h"

namespace Engine::Tweening {

class TweenModule final : public RuntimeModule {
public:
    TweenModule();
    ~TweenModule() override;

    /// The module of the current runtime; throws EngineError when none was added.
    static TweenModule& Current();
    /// Adds a TweenModule to `runtime` unless it has one. Call it while no frame is running.
    static TweenModule& Install(Runtime& runtime);

    Tween RotateTo(Transform& transform, const Vector3& degrees, float time, TweenDef def);
    Tween MoveX(Transform& transform, float x, float time, TweenDef def);

    /// Tweens running now (started and not yet finished or killed).
    std::size_t ActiveCount() const;
    /// Kills every tween without completing it.
    void KillAll();

    void BeforeSimulate(float step) override;
    void LateFrame() override;

private:
    /// A clean state record: a recycled one when a finished record is no longer held by any handle.
    std::shared_ptr<detail::TweenState> NewState();
    Tween Start(std::shared_ptr<detail::TweenState> state, float time);
    void Advance(UpdateMode mode, float seconds);
    /// Keeps a finished record for reuse: spare at once, or retired while a handle still holds it.
    void Recycle(std::shared_ptr<detail::TweenState> state);

    std::vector<std::shared_ptr<detail::TweenState>> running_;
    std::vector<std::shared_ptr<detail::TweenState>> started_;  // started while advancing; join after
    std::vector<std::shared_ptr<detail::TweenState>> retired_;  // finished, a handle still reads it
    std::vector<std::shared_ptr<detail::TweenState>> spare_;    // finished, no handle: reusable
    bool advancing_ = false;
};

}  // namespace Engine::Tweening
