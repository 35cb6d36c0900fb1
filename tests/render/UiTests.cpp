#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RenderFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Ui.h"

using namespace Engine;
using RenderTest::RenderFixture;

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

struct PressCounter : Behaviour {
    int presses = 0;
    int* alsoCount = nullptr;  // outlives the behaviour, for tests that destroy it
    void OnPointerPress() override {
        ++presses;
        if (alsoCount) ++*alsoCount;
    }
};

}  // namespace

TEST(RectTransformLayout, AnchorsAndOffsetsInsideParent) {
    struct Case {
        Vector2 aMin, aMax, oMin, oMax;
        float scale;
        Rect expected;
    };
    const Rect parent{100, 50, 400, 200};
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, 1, {100, 50, 400, 200}},          // stretch to fill
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {-20, -10}, {20, 10}, 1, {280, 140, 40, 20}},  // fixed size, centred
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {-20, -10}, {20, 10}, 2, {260, 130, 80, 40}},  // offsets scale
        {{0, 0.9f}, {1, 1}, {10, 0}, {-10, 0}, 1, {110, 230, 380, 20}},    // top band with margins
    };
    for (const Case& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.aMin;
        rt.anchorMax = c.aMax;
        rt.offsetMin = c.oMin;
        rt.offsetMax = c.oMax;
        const Rect r = rt.ComputeRect(parent, c.scale);
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(RenderFixture, ScreenRectNestsThroughParentsAndCanvasScale) {
    Entity& root = Make("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().referenceHeight = 1100;  // 2200 px tall screen: two pixels per unit
    Entity& panel = Make("Panel", &root);
    auto& prt = panel.AddComponent<RectTransform>();
    prt.anchorMin = {0, 0.5f};
    prt.anchorMax = {1, 1};
    Entity& label = Make("Label", &panel);
    auto& lrt = label.AddComponent<RectTransform>();
    lrt.anchorMin = {0, 0};
    lrt.anchorMax = {0.5f, 0.5f};
    lrt.offsetMin = {10, 10};
    ExpectRect(prt.ScreenRect(), 0, 1100, 1080, 1100);
    ExpectRect(lrt.ScreenRect(), 20, 1120, 520, 530);
}

TEST_F(RenderFixture, AHeldButtonAndItsChildrenShrinkAboutTheButtonsCentreByItsPressedScale) {
    Entity& root = Make("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().referenceHeight = 1100;  // two pixels per unit
    Entity& panel = Make("Panel", &root);
    auto& panelRect = panel.AddComponent<RectTransform>();
    panelRect.scale = 0.5f;  // shrinks the panel and, with it, the offsets below
    Entity& held = Make("Button", &panel);
    auto& buttonRect = held.AddComponent<RectTransform>();
    buttonRect.anchorMin = buttonRect.anchorMax = {0.5f, 0.5f};
    buttonRect.offsetMin = {-100, -50};
    buttonRect.offsetMax = {100, 50};
    auto& button = held.AddComponent<Button>();
    button.pressedScale = 0.8f;
    Entity& label = Make("Label", &held);
    auto& labelRect = label.AddComponent<RectTransform>();
    labelRect.offsetMin = {10, 0};
    // Panel: 540 x 1100 about the screen's centre (540, 1100); button 200 x 100 units, at 2 px a unit
    // and the panel's half size: 200 x 100 px; the label inside it less 10 units (10 px) on the left.
    ExpectRect(panelRect.ScreenRect(), 270, 550, 540, 1100);
    ExpectRect(buttonRect.ScreenRect(), 440, 1050, 200, 100);
    ExpectRect(labelRect.ScreenRect(), 450, 1050, 190, 100);
    EXPECT_FLOAT_EQ(labelRect.InheritedScale(), 0.5f);
    button.SetHeldDown(true);
    ExpectRect(buttonRect.ScreenRect(), 460, 1060, 160, 80);
    ExpectRect(labelRect.ScreenRect(), 460 + 10 * 0.8f, 1060, 160 - 10 * 0.8f, 80);
    EXPECT_FLOAT_EQ(labelRect.InheritedScale(), 0.4f);
    button.SetHeldDown(false);
    ExpectRect(labelRect.ScreenRect(), 450, 1050, 190, 100);
}

TEST_F(RenderFixture, ChildrenLaidOutInTheirParentsLayoutLandWhereTheirOwnScreenRectsDo) {
    Entity& root = Make("Canvas");
    root.AddComponent<RectTransform>().offsetMin = {30, 40};
    root.AddComponent<Canvas>().referenceHeight = 1100;
    Entity& parent = Make("Stock", &root);
    auto& parentRect = parent.AddComponent<RectTransform>();
    parentRect.anchorMin = {0.25f, 0.1f};
    parentRect.scale = 0.75f;
    parent.GetTransform().SetLocalPosition({12, -7, 0});
    // Siblings moved and scaled by their transforms, one with a canvas of its own.
    std::vector<const RectTransform*> children;
    for (int i = 0; i < 3; ++i) {
        Entity& child = Make("Coin", &parent);
        auto& r = child.AddComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0.5f, 0.5f};
        r.offsetMin = {-20.0f - i, -20};
        r.offsetMax = {20, 20.0f + i};
        child.GetTransform().SetLocalPosition({5.0f * i, -3.0f * i, 0});
        child.GetTransform().SetLocalScale({1 + 0.5f * i, 1, 1});
        if (i == 2) child.AddComponent<Canvas>().referenceHeight = 550;
        children.push_back(&r);
    }
    const RectLayout below = LayoutBelow(&parent);
    EXPECT_FLOAT_EQ(below.canvasScale, 2.0f);
    EXPECT_FLOAT_EQ(below.CanvasScaleAt(children[2]->GetEntity()), 4.0f);
    for (const RectTransform* r : children) {
        const Rect alone = r->ScreenRect(), shared = r->ScreenRectIn(below);
        ExpectRect(shared, alone.x, alone.y, alone.width, alone.height);
    }
    // The root 60..1080 x 80..2200 px; the parent from a quarter and a tenth of it, moved by (24, -14) px
    // and shrunk to 0.75 about its centre (721.5, 1232); the first coin 40 units at 1.5 px a unit there.
    ExpectRect(children[0]->ScreenRectIn(below), 691.5f, 1202, 60, 60);
    const Rect screen = parentRect.ScreenRectIn(LayoutBelow(&root));
    ExpectRect(parentRect.ScreenRect(), screen.x, screen.y, screen.width, screen.height);
}

TEST(SafeArea, FullScreenByDefaultAndInsetsCutEdges) {
    ExpectRect(SafeAreaOf(1080, 2200, {}), 0, 0, 1080, 2200);
    // A notch of 100 px at the top and a 100 px home indicator at the bottom.
    ExpectRect(SafeAreaOf(1080, 2200, {.top = 100, .bottom = 100}), 0, 100, 1080, 2000);
    ExpectRect(SafeAreaOf(1080, 2200, {.left = 40, .right = 60}), 40, 0, 980, 2200);
    // Insets larger than the screen leave an empty area, never a negative one.
    const Rect none = SafeAreaOf(100, 100, {.top = 80, .bottom = 80});
    EXPECT_GE(none.height, 0);
    EXPECT_FLOAT_EQ(none.width, 100);
}

TEST_F(RenderFixture, ScreenSafeAreaFollowsSizeAndInsets) {
    ExpectRect(Screen::SafeArea(), 0, 0, 1080, 2200);
    Screen::SetInsets({.top = 100, .bottom = 100});
    ExpectRect(Screen::SafeArea(), 0, 100, 1080, 2000);
    Screen::SetInsets({.top = -5});  // negative insets are treated as none
    ExpectRect(Screen::SafeArea(), 0, 0, 1080, 2200);
}

TEST(ImageFill, ClampedToUnitRangeAndFillsFromTheLeft) {
    struct Case {
        float in, stored;
    };
    const Case cases[] = {{0.5f, 0.5f}, {-0.2f, 0}, {1.7f, 1}, {0, 0}, {1, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 1}};
    for (const Case& c : cases) {
        Image image;
        image.fillMethod = FillMethod::Horizontal;
        image.SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(image.FillAmount(), c.stored) << "input " << c.in;
        const Rect drawn = image.FilledRect({10, 20, 200, 30});
        ExpectRect(drawn, 10, 20, 200 * c.stored, 30);
    }
    Image whole;  // without a fill method the fill does not crop
    whole.SetFillAmount(0.25f);
    ExpectRect(whole.FilledRect({0, 0, 100, 10}), 0, 0, 100, 10);
}

TEST(Labels, PlainTextKeepsMarkupRichTextStylesIt) {
    Text plain;
    plain.color = {1, 0, 0, 1};
    plain.fontSize = 20;
    plain.SetText("<b>Level 3</b>");
    ASSERT_EQ(plain.Runs().size(), 1u);
    EXPECT_EQ(plain.Runs()[0].text, "<b>Level 3</b>");
    EXPECT_FALSE(plain.Runs()[0].style.bold);

    RichText rich;
    rich.color = {1, 0, 0, 1};
    rich.fontSize = 20;
    rich.SetText("Level <b>3</b>");
    const auto runs = rich.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Level ");
    EXPECT_EQ(runs[0].style, (TextStyle{{1, 0, 0, 1}, 20, false}));
    EXPECT_EQ(runs[1].text, "3");
    EXPECT_TRUE(runs[1].style.bold);

    Text empty;
    EXPECT_TRUE(empty.Runs().empty());
}

class ButtonFixture : public RenderFixture {
protected:
    Button& AddButton(const std::string& name, Vector2 aMin, Vector2 aMax) {
        Entity& e = Make(name);
        auto& rt = e.AddComponent<RectTransform>();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
        return e.AddComponent<Button>();
    }
};

TEST_F(ButtonFixture, PressInsideCallsListenersAndPressMoment) {
    Button& b = AddButton("Next", {0.25f, 0.25f}, {0.75f, 0.5f});  // (270, 550) to (810, 1100)
    auto& counter = b.GetEntity().AddComponent<PressCounter>();
    int calls = 0;
    b.AddListener([&] { ++calls; });

    EXPECT_TRUE(PressButtonAt(runtime.Scenes(), {540, 800}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counter.presses, 1);
    EXPECT_FALSE(PressButtonAt(runtime.Scenes(), {100, 800}));   // left of it
    EXPECT_FALSE(PressButtonAt(runtime.Scenes(), {540, 1100}));  // on the open top edge
    EXPECT_TRUE(PressButtonAt(runtime.Scenes(), {270, 550}));    // on the closed bottom-left corner
    EXPECT_EQ(calls, 2);
}

TEST_F(ButtonFixture, TopmostWinsAndInactiveOrDisabledButtonsAreSkipped) {
    Button& under = AddButton("Under", {0, 0}, {1, 1});
    Button& over = AddButton("Over", {0.4f, 0.4f}, {0.6f, 0.6f});
    const Vector2 middle{540, 1100};
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), middle), &over);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), {10, 10}), &under);

    over.interactable = false;
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), middle), &under);
    over.interactable = true;
    over.GetEntity().SetActive(false);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), middle), &under);
    under.SetEnabled(false);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), middle), nullptr);
}

// Of overlapping buttons the one a walk of the loaded scenes reaches last is on top: an entity's own
// components before its children, children and roots in order, later-loaded scenes after earlier ones.
TEST_F(ButtonFixture, OverlapGoesToTheButtonLastInSceneOrder) {
    const Vector2 point{540, 1100};
    const auto fullScreen = [](Entity& e) {
        e.AddComponent<RectTransform>();
        return &e.AddComponent<Button>();
    };
    Entity& parent = Make("Parent");
    Button* onParent = fullScreen(parent);
    Entity& first = Make("First", &parent);
    Entity& second = Make("Second", &parent);
    Button* onSecond = fullScreen(second);
    Button* onFirst = fullScreen(first);  // activated after onSecond, but walked before it
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), onSecond);
    second.SetActive(false);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), onFirst);
    Entity& grandchild = Make("Grandchild", &first);
    Button* deep = fullScreen(grandchild);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), deep);
    first.SetActive(false);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), onParent);

    // A root made later in the same scene is walked later, and so is a scene loaded after this one.
    Button* laterRoot = fullScreen(Make("LaterRoot"));
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), laterRoot);
    Scene& overlay = runtime.Scenes().CreateScene("Overlay");
    Button* inOverlay = fullScreen(overlay.CreateEntity("Top"));
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), inOverlay);
    Destroy(inOverlay->GetEntity());
    runtime.Step(1.0f / 60.0f);
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), point), laterRoot);
}

TEST_F(ButtonFixture, ButtonsOfAnotherSceneManagerAreNotHit) {
    SceneManager other;
    Scene& elsewhere = other.CreateScene("Elsewhere");
    Entity& e = elsewhere.CreateEntity("Foreign");
    e.AddComponent<RectTransform>();
    Button& foreign = e.AddComponent<Button>();
    ASSERT_TRUE(foreign.IsActiveAndEnabled());
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), {5, 5}), nullptr);
    EXPECT_EQ(HitTestButtons(other, {5, 5}), &foreign);
}

TEST_F(ButtonFixture, ListenersCanBeRemovedAndNotInteractableIgnoresPress) {
    Button& b = AddButton("Retry", {0, 0}, {1, 1});
    int a = 0, c = 0;
    const auto idA = b.AddListener([&] { ++a; });
    b.AddListener([&] { ++c; });
    b.RemoveListener(idA);
    b.Press();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 1);
    b.interactable = false;
    b.Press();
    EXPECT_EQ(c, 1);
}

TEST_F(ButtonFixture, ListenerMayDestroyTheButton) {
    Button& b = AddButton("Gone", {0, 0}, {1, 1});
    int moments = 0;
    b.GetEntity().AddComponent<PressCounter>().alsoCount = &moments;
    Entity* entity = &b.GetEntity();
    b.AddListener([entity] { Destroy(*entity); });
    // Pressed inside a frame, as input delivery does it.
    bool pressed = false;
    runtime.GetScheduler().NextFrame([&] { pressed = PressButtonAt(runtime.Scenes(), {5, 5}); });
    runtime.Step(1.0f / 60.0f);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(moments, 1);  // the destruction waited for the end of the frame
    EXPECT_EQ(HitTestButtons(runtime.Scenes(), {5, 5}), nullptr);
}
