#include "engine/render/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"

namespace Engine {

Rect RectTransform::ComputeRect(const Rect& parent, float scale) const {
    const float x0 = parent.x + parent.width * anchorMin.x + offsetMin.x * scale;
    const float y0 = parent.y + parent.height * anchorMin.y + offsetMin.y * scale;
    const float x1 = parent.x + parent.width * anchorMax.x + offsetMax.x * scale;
    const float y1 = parent.y + parent.height * anchorMax.y + offsetMax.y * scale;
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectTransform::ScreenRect() const {
    Rect parent{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (const Entity* up = GetEntity().ParentEntity())
        if (const auto* parentRect = up->GetComponentInParent<RectTransform>()) parent = parentRect->ScreenRect();
    return ComputeRect(parent, CanvasScaleOf(GetEntity()));
}

float Canvas::ScaleFactor() const {
    if (referenceHeight <= 0) return 1.0f;
    return static_cast<float>(Screen::Height()) / referenceHeight;
}

float CanvasScaleOf(const Entity& entity) {
    const Canvas* canvas = entity.GetComponentInParent<Canvas>();
    return canvas ? canvas->ScaleFactor() : 1.0f;
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

Rect Image::FilledRect(const Rect& rect) const {
    if (fillMethod == FillMethod::None) return rect;
    return {rect.x, rect.y, rect.width * fillAmount_, rect.height};
}

std::vector<TextRun> Text::Runs() const {
    if (GetText().empty()) return {};
    return {TextRun{GetText(), BaseStyle()}};
}

void Button::Press() {
    if (!interactable) return;
    const auto deliver = [this] {
        // A call may destroy the button: only the entity's handle is used afterwards.
        const Handle<Entity> entity(GetEntity());
        onClick.Invoke();
        if (Entity* e = entity.Get())
            for (Behaviour* b : e->GetComponents<Behaviour>())
                if (b->IsActiveAndEnabled()) b->OnPointerPress();
    };
    // Outside a frame a destruction or single-mode load would free this button while onClick still
    // runs; held, they take effect once the press is over.
    if (Runtime::HasCurrent())
        Runtime::Current().HoldChanges(deliver);
    else
        deliver();
}

Button* HitTestButtons(const SceneManager& scenes, const Vector2& point) {
    Button* hit = nullptr;
    scenes.ForEachComponent([&](Component& c) {
        auto* button = dynamic_cast<Button*>(&c);
        if (!button || !button->IsActiveAndEnabled() || !button->interactable) return true;
        const auto* rt = button->GetEntity().GetComponent<RectTransform>();
        if (!rt) return true;
        const Rect r = rt->ScreenRect();
        // Later in scene order is drawn on top, so the last hit wins.
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height) hit = button;
        return true;
    });
    return hit;
}

bool PressButtonAt(const SceneManager& scenes, const Vector2& point) {
    Button* button = HitTestButtons(scenes, point);
    if (!button) return false;
    button->Press();
    return true;
}

}  // namespace Engine
