#include "engine/render/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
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

namespace {

const RectTransform* ParentRectOf(const RectTransform& rect) {
    const Entity* up = rect.GetEntity().ParentEntity();
    return up ? up->GetComponentInParent<RectTransform>() : nullptr;
}

float OwnScale(const RectTransform& rect) {
    const auto* button = rect.GetEntity().GetComponent<Button>();
    return rect.scale * (button && button->IsHeldDown() ? button->pressedScale : 1.0f);
}

// The rectangle on screen of `r`, given what lies above it and its own scale (OwnScale).
Rect PlacedIn(const RectTransform& r, const RectLayout& above, float s) {
    const float units = above.canvasScale * above.inherited;
    Rect rect = r.ComputeRect(above.parent, units);
    // An element also follows its transform: the local position moves it (in canvas units) and the
    // local scale grows it about its centre, so what a behaviour moves or pulses is placed and drawn
    // so; the rectangle's own scale (motion, a held button's dip) grows it about its centre too.
    const Transform& t = r.GetTransform();
    const Vector3& at = t.LocalPosition();
    const Vector3& size = t.LocalScale();
    if (at.x != 0 || at.y != 0 || size.x != 1 || size.y != 1 || s != 1) {
        const float cx = rect.x + rect.width / 2 + at.x * units, cy = rect.y + rect.height / 2 + at.y * units;
        rect.width *= size.x * s;
        rect.height *= size.y * s;
        rect.x = cx - rect.width / 2;
        rect.y = cy - rect.height / 2;
    }
    return rect;
}

// Lays out every rectangle from the top of the hierarchy down to `e`, in one walk: a rectangle's place
// needs all those above it, and asking each parent for its own would walk the chain again per level.
void LayOutDownTo(const Entity& e, RectLayout& above) {
    if (const Entity* up = e.ParentEntity()) LayOutDownTo(*up, above);
    above.canvasScale = above.CanvasScaleAt(e);
    if (const auto* rect = e.GetComponent<RectTransform>()) {
        const float own = OwnScale(*rect);
        above.parent = PlacedIn(*rect, above, own);
        above.inherited = own * above.inherited;
    }
}

}  // namespace

float RectLayout::CanvasScaleAt(const Entity& entity) const {
    const auto* canvas = entity.GetComponent<Canvas>();
    return canvas ? canvas->ScaleFactor() : canvasScale;
}

RectLayout LayoutBelow(const Entity* entity) {
    RectLayout above{{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
    if (entity) LayOutDownTo(*entity, above);
    return above;
}

Rect RectTransform::ScreenRect() const { return ScreenRectIn(LayoutBelow(GetEntity().ParentEntity())); }

Rect RectTransform::ScreenRectIn(const RectLayout& above) const {
    RectLayout here = above;
    here.canvasScale = above.CanvasScaleAt(GetEntity());
    return PlacedIn(*this, here, OwnScale(*this));
}

float RectTransform::InheritedScale() const {
    const RectTransform* up = ParentRectOf(*this);
    return OwnScale(*this) * (up ? up->InheritedScale() : 1.0f);
}

float RectTransform::InheritedAlpha() const {
    const RectTransform* up = ParentRectOf(*this);
    return alpha * (up ? up->InheritedAlpha() : 1.0f);
}

float Canvas::ScaleFactor() const {
    if (referenceHeight <= 0) return 1.0f;
    const float byHeight = static_cast<float>(Screen::Height()) / referenceHeight;
    if (referenceWidth <= 0) return byHeight;
    return std::min(byHeight, static_cast<float>(Screen::Width()) / referenceWidth);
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

namespace {

// Buttons between their activated and deactivated moments, in no order. Active means in a loaded scene
// (or one being torn down), so a hit test needs only these, not every component. Constant-initialised,
// so it outlives every button, even one torn down at exit.
constinit std::vector<Button*> activeButtons;

std::vector<Button*>& ActiveButtons() { return activeButtons; }

void Forget(Button& button) {
    auto& buttons = ActiveButtons();
    if (const auto it = std::find(buttons.begin(), buttons.end(), &button); it != buttons.end()) {
        *it = buttons.back();
        buttons.pop_back();
    }
}

// One step of a depth-first walk: an entity's components come before its children.
struct Step {
    int kind;  // 0: a component of the entity reached so far, 1: one of its children (or a root)
    std::size_t index;
    auto operator<=>(const Step&) const = default;
};

std::size_t IndexOf(const std::vector<Entity*>& entities, const Entity& entity) {
    return static_cast<std::size_t>(std::find(entities.begin(), entities.end(), &entity) - entities.begin());
}

// The steps from the scene's roots down to `component`, as ForEachComponent reaches it.
std::vector<Step> WalkPath(const Component& component) {
    std::vector<Step> path;
    const auto& components = component.GetEntity().Components();
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i].get() == &component) path.push_back({0, i});
    for (const Entity* e = &component.GetEntity(); e;) {
        const Entity* parent = e->ParentEntity();
        std::size_t index = 0;
        if (parent) {
            while (index < parent->ChildCount() && &parent->Child(index) != e) ++index;
        } else if (e->GetScene()) {
            index = IndexOf(e->GetScene()->RootEntities(), *e);
        }
        path.push_back({1, index});
        e = parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether ForEachComponent reaches `a` after `b` (both in loaded scenes of `scenes`).
bool WalkedAfter(const SceneManager& scenes, const Button& a, const Button& b) {
    const int sceneA = scenes.LoadOrderOf(*a.GetEntity().GetScene());
    const int sceneB = scenes.LoadOrderOf(*b.GetEntity().GetScene());
    if (sceneA != sceneB) return sceneA > sceneB;
    return WalkPath(a) > WalkPath(b);
}

}  // namespace

Button::~Button() { Forget(*this); }

void Button::AfterActivated() { ActiveButtons().push_back(this); }

void Button::AfterDeactivated() { Forget(*this); }

Button* HitTestButtons(const SceneManager& scenes, const Vector2& point) {
    Button* hit = nullptr;
    for (Button* button : ActiveButtons()) {
        if (!button->interactable) continue;
        const Scene* scene = button->GetEntity().GetScene();
        if (!scene || scenes.LoadOrderOf(*scene) < 0) continue;
        const auto* rt = button->GetEntity().GetComponent<RectTransform>();
        if (!rt || rt->InheritedAlpha() < 0.5f) continue;  // a panel fading out no longer takes presses
        const Rect r = rt->ScreenRect();
        if (!(point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height)) continue;
        // Later in scene order is drawn on top, so of overlapping buttons the last in the walk wins.
        if (!hit || WalkedAfter(scenes, *button, *hit)) hit = button;
    }
    return hit;
}

bool PressButtonAt(const SceneManager& scenes, const Vector2& point) {
    Button* button = HitTestButtons(scenes, point);
    if (!button) return false;
    button->Press();
    return true;
}

}  // namespace Engine
