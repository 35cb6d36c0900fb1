#pragma once
// SafeArea: keeps an interface panel inside the screen's safe area, checking it every frame and
// rewriting the panel's anchors only when it changed.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Ui.h"
#include "engine/rx/Disposable.h"

namespace Engine {
class TypeRegistry;
}

namespace AppAssets::Scripts {

class SafeArea : public Engine::Behaviour {
public:
    /// Starts following the safe area, replacing a running subscription. Runs at the first frame.
    void Begin();
    /// Stops following; the anchors keep their last values.
    void Stop();

    /// True while a subscription is live.
    bool IsFollowing() const { return !disposable.IsDisposed(); }
    /// The safe area applied last, (0, 0, 0, 0) before the first.
    const Engine::Rect& LastSafeArea() const { return lastSafeArea; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Takes the entity's rectangle transform; a missing one is a clear error.
    void OnCreated() override;
    void OnFirstFrame() override { Begin(); }

private:
    void Refresh();
    void ApplySafeArea(const Engine::Rect& r);

    Engine::Handle<Engine::RectTransform> panel;
    Engine::Rect lastSafeArea{0, 0, 0, 0};
    Engine::Rx::Disposable disposable;
};

}  // namespace AppAssets::Scripts
