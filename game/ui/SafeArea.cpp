#include "game/ui/SafeArea.h"

#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Screen.h"

namespace AppAssets::Scripts {

void SafeArea::OnCreated() {
    panel = Engine::Handle<Engine::RectTransform>(
        &Engine::Require(GetEntity().GetComponent<Engine::RectTransform>(), this, "panel"));
}

void SafeArea::OnFrame() {
    if (following_) Refresh();
}

void SafeArea::OnActivated() {
    // Shown again: the safe area may have changed while it was hidden.
    if (following_) Refresh();
}

void SafeArea::Refresh() {
    const Engine::Rect r = Engine::Screen::SafeArea();
    if (!(r == lastSafeArea)) ApplySafeArea(r);
}

void SafeArea::ApplySafeArea(const Engine::Rect& r) {
    // The screen is never smaller than one pixel, so the fractions are always finite.
    const float width = static_cast<float>(Engine::Screen::Width());
    const float height = static_cast<float>(Engine::Screen::Height());
    lastSafeArea = r;
    Engine::RectTransform* rect = panel.Get();
    if (!rect) return;  // removed from the entity; nothing to fit
    rect->SetAnchorMin({r.x / width, r.y / height});
    rect->SetAnchorMax({(r.x + r.width) / width, (r.y + r.height) / height});
}

void SafeArea::Register(Engine::TypeRegistry& r) {
    r.Component<SafeArea>("AppAssets.Scripts.SafeArea")
        .Base<Engine::Behaviour>()
        .Operation("Begin", &SafeArea::Begin)
        .Operation("Stop", &SafeArea::Stop);
}

}  // namespace AppAssets::Scripts
