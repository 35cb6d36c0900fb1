#pragma once
// SafeArea: keeps an interface panel inside the screen's safe area, checking it every frame (and as
// it is shown again) and rewriting the panel's anchors only when it changed. Following is a flag
// read by the frame callback, so a panel shown in play (a tutorial) subscribes to nothing.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

namespace AppAssets::Scripts {

class SafeArea : public Engine::Behaviour {
public:
    /// Starts following the safe area (again: still once per frame). Runs at the first frame.
    void Begin() { following_ = true; }
    /// Stops following; the anchors keep their last values.
    void Stop() { following_ = false; }

    /// True while it follows the safe area.
    bool IsFollowing() const { return following_; }
    /// The safe area applied last, (0, 0, 0, 0) before the first.
    const Engine::Rect& LastSafeArea() const { return lastSafeArea; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Takes the entity's rectangle transform; a missing one is a clear error.
    void OnCreated() override;
    void OnFirstFrame() override { Begin(); }
    void OnFrame() override;
    void OnActivated() override;

private:
    void Refresh();
    void ApplySafeArea(const Engine::Rect& r);

    Engine::Handle<Engine::RectTransform> panel;
    Engine::Rect lastSafeArea{0, 0, 0, 0};
    bool following_ = false;
};

}  // namespace AppAssets::Scripts
