// The shipped interface against a table of screens: on every panel (the ready screen, play with each
// tutorial, win, lose, settings) no two elements overlap unless one holds the other, every element lies
// inside the safe area (full-screen dimming aside) and inside the element that holds it, no text is
// cut off, and at a level's start no element covers the level's column.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/render/Camera.h"
#include "engine/render/TextRasterizer.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/ui/LevelFraming.h"
#include "tests/app/ShippedLevels.h"
#include "tests/app/ShippedMenu.h"

using Engine::Rect;

namespace {

constexpr float kSlack = 1.0f;  // a pixel of rounding

struct ScreenCase {
    const char* name;
    int width, height;
    Engine::ScreenInsets insets;
};

const std::vector<ScreenCase>& Screens() {
    static const std::vector<ScreenCase> screens{
        {"smallest window 320x480", 320, 480, {}},
        {"old phone 360x640", 360, 640, {}},
        {"default window 540x960", 540, 960, {}},
        {"phone 1080x1920", 1080, 1920, {}},
        {"tall phone 1080x2400 with a notch and a home bar", 1080, 2400, {.top = 110, .bottom = 60}},
        {"tallest 1440x3200 with a notch and round corners", 1440, 3200, {.left = 24, .right = 24, .top = 150, .bottom = 90}},
        {"narrow window 320x900", 320, 900, {}},
        {"landscape 960x540", 960, 540, {}},
        {"landscape 1920x1080", 1920, 1080, {}},
        {"landscape 2400x1080 with a side notch", 2400, 1080, {.left = 110, .right = 40}},
    };
    return screens;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack && inner.y + inner.height <= outer.y + outer.height + kSlack;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x + kSlack < b.x + b.width && b.x + kSlack < a.x + a.width && a.y + kSlack < b.y + b.height &&
           b.y + kSlack < a.y + a.height;
}

std::string Describe(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

bool Holds(const Engine::Entity& outer, const Engine::Entity& inner) {
    for (const Engine::Entity* e = &inner; e; e = e->ParentEntity())
        if (e == &outer) return true;
    return false;
}

struct Element {
    const Engine::Entity* entity;
    Rect rect;
};

// What is drawn now: every shown graphic with its screen rectangle.
std::vector<Element> Drawn(ShippedMenu& menu) {
    std::vector<Element> out;
    menu.runtime.Scenes().ForEachComponent([&](Engine::Component& c) {
        auto* g = dynamic_cast<Engine::Graphic*>(&c);
        if (!g || !g->IsActiveAndEnabled()) return true;
        const auto* rt = g->GetEntity().GetComponent<Engine::RectTransform>();
        // Nothing is seen of a see-through graphic (an edge flash at rest).
        if (!rt || rt->InheritedAlpha() * g->color.a <= 0) return true;
        out.push_back({&g->GetEntity(), rt->ScreenRect()});
        return true;
    });
    return out;
}

bool FullScreen(const Rect& r) {
    return r.width >= static_cast<float>(Engine::Screen::Width()) - kSlack &&
           r.height >= static_cast<float>(Engine::Screen::Height()) - kSlack;
}

// The nearest ancestor entity that draws something, if any.
const Element* DrawnParent(const std::vector<Element>& drawn, const Engine::Entity& e) {
    for (const Engine::Entity* up = e.ParentEntity(); up; up = up->ParentEntity())
        for (const Element& d : drawn)
            if (d.entity == up) return &d;
    return nullptr;
}

// The level's column as the camera shows it, in screen pixels.
Rect ColumnOnScreen(ShippedMenu& menu) {
    const Engine::Camera& camera = *Engine::Camera::MainIn(menu.runtime.Scenes());
    const auto& framing = *camera.GetEntity().GetComponent<GameAssets::Scripts::UI::LevelFraming>();
    const float knifeY = menu.KnifeHeight();
    const Engine::Vector3 lo = framing.BoxMin(), hi = framing.BoxMax(knifeY);
    const Engine::Matrix4 viewProj = camera.ProjectionMatrix() * camera.ViewMatrix();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const Engine::Vector4 clip = viewProj * Engine::Vector4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1);
        const float px = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(Engine::Screen::Width());
        const float py = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(Engine::Screen::Height());
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void CheckLayout(ShippedMenu& menu, Engine::TextRasterizer& text, bool levelStart) {
    const std::vector<Element> drawn = Drawn(menu);
    ASSERT_FALSE(drawn.empty());
    const Rect safe = Engine::Screen::SafeArea();
    for (const Element& e : drawn) {
        const std::string name = e.entity->Name() + " " + Describe(e.rect);
        if (!FullScreen(e.rect)) EXPECT_TRUE(Inside(e.rect, safe)) << name << " leaves the safe area " << Describe(safe);
        if (const Element* parent = DrawnParent(drawn, *e.entity); parent && !FullScreen(parent->rect))
            EXPECT_TRUE(Inside(e.rect, parent->rect)) << name << " sticks out of " << parent->entity->Name();
        // Text is cut off when its picture is larger than its rectangle (sized as the renderer does: laid
        // out unscaled, then drawn at the scale of its motion).
        if (const auto* label = e.entity->GetComponent<Engine::Label>()) {
            const float motion = e.entity->GetComponent<Engine::RectTransform>()->InheritedScale();
            const float width = e.rect.width / motion, height = e.rect.height / motion;
            float scale = Engine::CanvasScaleOf(*e.entity);
            if (label->shrinkToFit) scale = text.ScaleToFit(label->Runs(), scale, width);
            const Engine::Bitmap picture =
                text.Render(label->Runs(), scale, static_cast<int>(label->alignment), label->wrap ? static_cast<int>(width) : 0);
            EXPECT_LE(static_cast<float>(picture.width), width + kSlack) << name << " is cut off: \"" << label->GetText() << "\"";
            EXPECT_LE(static_cast<float>(picture.height), height + kSlack) << name << " is cut off: \"" << label->GetText() << "\"";
        }
    }
    // Elements that hold each other (a button's label) may overlap; nothing else may, the dimming of
    // a panel aside (it lies over the screen on purpose).
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const Element &a = drawn[i], &b = drawn[j];
            if (FullScreen(a.rect) || FullScreen(b.rect) || Holds(*a.entity, *b.entity) || Holds(*b.entity, *a.entity)) continue;
            // An open panel's dimming lies over what is under it on purpose: an element on the panel and
            // one under the dimming are not compared.
            const bool acrossDimming = std::any_of(drawn.begin(), drawn.end(), [&](const Element& d) {
                return FullScreen(d.rect) && Holds(*d.entity, *a.entity) != Holds(*d.entity, *b.entity);
            });
            if (acrossDimming) continue;
            EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.entity->Name() << " " << Describe(a.rect) << " overlaps "
                                                  << b.entity->Name() << " " << Describe(b.rect);
        }
    if (!levelStart) return;
    const Rect column = ColumnOnScreen(menu);
    EXPECT_TRUE(Inside(column, Engine::Screen::SafeArea())) << "the column " << Describe(column) << " is not all in view";
    for (const Element& e : drawn)
        if (!FullScreen(e.rect))
            EXPECT_FALSE(Overlap(e.rect, column)) << e.entity->Name() << " " << Describe(e.rect) << " covers the column "
                                                  << Describe(column);
}

// Each panel of the game, reached as a player reaches it; `true` when it is a level's start.
struct PanelCase {
    std::string name;
    std::vector<std::pair<std::string, int>> stored;
    std::function<void(ShippedMenu&)> reach;
    bool levelStart;
    std::string shows;  // an element the panel must show (so the case checks what it says)
};

const std::vector<PanelCase>& Panels() {
    const auto start = [](ShippedMenu& m) {
        m.input->PushFingerDown(1, 10, 300);
        m.Frames(30);  // held: the knife drops, the tutorial comes in
    };
    // Held down to the finish, lifted: the hint to press again; pressed: the chop's hint.
    const auto toFinish = [](ShippedMenu& m) {
        m.input->PushFingerDown(1, 10, 300);
        const auto* knife = m.Find("Knife")->GetComponent<PlayerMovement>();
        for (int frame = 0; frame < 60 * 30 && !knife->IsReachedFinish(); ++frame) m.Frames(1);
        m.input->PushFingerUp(1, 10, 300);
        m.Frames(90);
    };
    const auto chop = [toFinish](ShippedMenu& m) {
        toFinish(m);
        m.input->PushFingerDown(1, 10, 300);
        m.Frames(20);
    };
    auto lastLevel = ShippedLevels::At(ShippedLevels::Count() - 1);
    for (const auto& [name, level] : ShippedLevels::Tutorials()) lastLevel.emplace_back("tutorial_" + name, 1);
    static const std::vector<PanelCase> panels = [&] {
        std::vector<PanelCase> all{
        {"ready screen", {}, [](ShippedMenu&) {}, true, "TapToPlay"},
        {"ready screen, level 100 and 1234567 coins", {{"virtualLevel", 99}, {"currency", 1234567}}, [](ShippedMenu&) {}, true,
         "LevelCaption"},
        {"at the finish, the finger lifted", {}, toFinish, false, "PressToChop"},
        {"chopping at the finish", {}, chop, false, "HoldToChop"},
        {"win", {}, [](ShippedMenu& m) { m.Tap({10, 300}); m.game->WinGame(); m.Frames(120); }, false, "WinPanelTitle"},
        {"win of the last level", lastLevel,
         [](ShippedMenu& m) { m.Tap({10, 300}); m.game->WinGame(); m.Frames(120); }, false, "WinFinaleText"},
        {"lose", {}, [](ShippedMenu& m) { m.Tap({10, 300}); m.game->LoseGame(); m.Frames(120); }, false, "RetryButton"},
        {"settings", {}, [](ShippedMenu& m) { m.Tap("SettingsGear"); }, false, "SoundSwitch"},
        };
        // Play with each tutorial showing, in its level.
        for (const auto& [name, level] : ShippedLevels::Tutorials())
            all.push_back({"tutorial " + name, ShippedLevels::At(level), start, false, "Tutorial_" + name});
        return all;
    }();
    return panels;
}

}  // namespace

TEST(Layout, EveryPanelHoldsOnEveryScreen) {
    Engine::TextRasterizer text;
    for (const ScreenCase& screen : Screens()) {
        for (const PanelCase& panel : Panels()) {
            SCOPED_TRACE(std::string(screen.name) + ", " + panel.name);
            ShippedMenu menu(panel.stored);
            Engine::Screen::SetSize(screen.width, screen.height);
            Engine::Screen::SetInsets(screen.insets);
            menu.Frames(30);  // the safe area and the camera follow the screen; the panels come in
            panel.reach(menu);
            ASSERT_TRUE(menu.Shown(panel.shows.c_str())) << panel.shows << " is not shown";
            CheckLayout(menu, text, panel.levelStart);
            EXPECT_TRUE(menu.errors.empty()) << menu.errors.front();
        }
    }
}

TEST(Layout, EveryLevelStartsWithItsWholeColumnInViewAndNothingOverIt) {
    Engine::TextRasterizer text;
    const std::vector<ScreenCase> screens{Screens()[0], Screens()[5], Screens()[9]};  // smallest, tallest, landscape
    for (int level = 0; level < ShippedLevels::Count(); ++level)
        for (const ScreenCase& screen : screens) {
            SCOPED_TRACE("Level" + std::to_string(level + 1) + ", " + screen.name);
            ShippedMenu menu(ShippedLevels::At(level));
            Engine::Screen::SetSize(screen.width, screen.height);
            Engine::Screen::SetInsets(screen.insets);
            menu.Frames(30);
            ASSERT_TRUE(menu.Shown("TapToPlay"));
            CheckLayout(menu, text, true);
        }
}
