/*
 * Checks what the player sees around the game: the level caption and progress bar, a text setter,
 * the camera's aspect and the fitting to the screen's safe area. For the panel the order is fixed:
 * the level system is started first, the knife takes its height from it, and the panel picks up
 * knife and finish when it is activated. After that each frame turns the knife's position into a
 * bar fill. The safe-area tests change process-wide screen values and restore them afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "UiFixture.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "game/gameplay/Player.h"
#include "game/levels/LevelSystem.h"
#include "game/ui/CameraAspectSetter.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/SafeArea.h"
#include "game/ui/Text.h"

using GameAssets::Scripts::UI::InGamePanel;
using UiTest::UiFixture;

namespace {

// A level scene's knife and finish, and the panel that reads them.
class HudFixture : public UiFixture {
protected:
    HudFixture() {
        Engine::PhysicsWorld::Of(runtime);
        // With the finish at 0 this height makes the numbers easy: y = 14 is an empty bar, 7 is
        // half and 0 is full.
        level.knifeYValue = 14;
        TarnGame::LevelSystem::LevelSystem::SubLevel chapter;
        chapter.levels.emplace_back(&level);
        levels.levels.push_back(chapter);
        // One event serves both fields, as no test here listens to it.
        levels.onLevelPassed = &passed;
        levels.onChapterPassed = &passed;
    }

    /// The level system with a stored level counter, activated.
    void StartLevels(int counter) {
        // The counter is stored before Activate so that the level system finds it there.
        Engine::Preferences::SetInt(TarnGame::LevelSystem::LevelSystem::virtualLevel, counter);
        levels.Activate();
    }
    /// The knife, hung at the level's height by its own activation.
    Player& MakeKnife() {
        Engine::Entity& k = MakeInactive("Knife");
        // Kinematic, so gravity does not pull the knife away from where PlaceKnife put it before
        // the panel reads its height.
        auto& body = k.AddComponent<Engine::Rigidbody>(Engine::RigidbodyDef{.isKinematic = true});
        auto& p = k.AddComponent<Player>();
        // Needed before activation, which moves the knife to the level's height; StartLevels must
        // therefore have run already.
        p.gameLevelSystem = &levels;
        p.knifeRigidbody = &body;
        k.SetActive(true);
        return p;
    }
    Engine::Entity& MakeFinish(float y) {
        // Nobody hands this entity to the panel, which has to find it by itself, so it must exist
        // before the panel is activated.
        Engine::Entity& f = scene->CreateEntity("Finish");
        f.SetTag("Finish");
        f.GetTransform().SetPosition({0, y, 0});
        return f;
    }
    InGamePanel& MakePanel() {
        // Leaves caption and bar pointing to the new children for the tests to read. The caption
        // is written during activation, the bar from the next frame on.
        Engine::Entity& e = MakeInactive("Panel");
        caption = &e.CreateChild("Caption").AddComponent<Engine::RichText>();
        bar = &e.CreateChild("Bar").AddComponent<Engine::Image>();
        auto& panel = e.AddComponent<InGamePanel>();
        panel.levelText = caption;
        panel.gameLevelSystem = &levels;
        panel.fillImage = bar;
        e.SetActive(true);
        return panel;
    }
    void PlaceKnife(Player& knife, float y) { knife.GetTransform().SetPosition({0, y, 0}); }

    Relay::IntGameEvent passed;
    // Declared before the level system that points to it, so it is destroyed after it.
    GameAssets::Scripts::Level::GameLevel level;
    GameAssets::Scripts::Level::GameLevelSystem levels;
    Engine::RichText* caption = nullptr;
    Engine::Image* bar = nullptr;
};

}  // namespace

TEST(InGamePanelProgress, TheBarFillsAsTheKnifeNearsTheFinish) {
    struct Case {
        float knife, finish, start, fill;
    };
    // The fill is 1 - (knife - finish) / start. Halfway this is 1 - 7/14 = 0.5. The divisor is the
    // start height itself, not its distance to the finish, so a finish at 3.5 already gives 1 -
    // 10.5/14 = 0.25 at the start. The result is not clamped: a knife at -2 gives 16/14.
    for (const Case& c : {Case{7, 0, 14, 0.5f}, Case{14, 0, 14, 0}, Case{0, 0, 14, 1}, Case{-2, 0, 14, 16.0f / 14},
                          Case{14, 3.5f, 14, 0.25f}}) {
        EXPECT_FLOAT_EQ(InGamePanel::Progress(c.knife, c.finish, c.start), c.fill) << c.knife << " " << c.finish;
    }
}

TEST_F(HudFixture, TheCaptionCountsFromOneAndTheBarIsHalfFullHalfwayDown) {
    StartLevels(0);
    MakeFinish(0);
    Player& knife = MakeKnife();
    MakePanel();
    EXPECT_EQ(caption->GetText(), "Level 1");
    Frames(1);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.0f);  // the knife starts at the level's height
    PlaceKnife(knife, 7);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
    PlaceKnife(knife, -1);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);  // below the finish: clamped by the image
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

namespace {
struct CaptionCase {
    int counter;
    const char* caption;
    // GoogleTest finds this by argument lookup and prints the counter for a failing case instead
    // of the struct's raw bytes.
    friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.counter; }
};
// HudFixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class HudCaption : public HudFixture, public ::testing::WithParamInterface<CaptionCase> {};
}  // namespace

TEST_P(HudCaption, FollowsTheCounterWhateverLevelIsLoadedToTheEndsOfItsRange) {
    StartLevels(GetParam().counter);
    MakeFinish(0);
    MakeKnife();
    MakePanel();
    EXPECT_EQ(caption->GetText(), GetParam().caption);
}

// The caption is the counter plus one, although the fixture has a single level. At the top of the
// range 2147483647 + 1 no longer fits an int, so the sum has to be made in a wider type; the
// lowest counter gives -2147483647.
INSTANTIATE_TEST_SUITE_P(Counters, HudCaption,
                         ::testing::Values(CaptionCase{8, "Level 9"},
                                           CaptionCase{std::numeric_limits<int>::max(), "Level 2147483648"},
                                           CaptionCase{-1, "Level 0"},
                                           CaptionCase{std::numeric_limits<int>::min(), "Level -2147483647"}));

TEST_F(HudFixture, WithoutAKnifeOrAFinishTheBarIsLeftAlone) {
    StartLevels(0);
    InGamePanel& panel = MakePanel();
    // A value the panel would not arrive at here, so any write to the bar would show.
    bar->SetFillAmount(0.3f);
    Frames(2);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.3f);
    EXPECT_TRUE(errors.empty());
    // Reactivation takes the references again.
    MakeFinish(0);
    Player& knife = MakeKnife();
    PlaceKnife(knife, 7);
    // The panel was activated before knife and finish existed and does not look for them each
    // frame, so it has to be switched off and on to pick them up.
    panel.GetEntity().SetActive(false);
    panel.GetEntity().SetActive(true);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
}

TEST_F(UiFixture, TextShowsNumbersInDecimalAndStringsAsTheyAre) {
    Engine::Entity& e = MakeInactive("Label");
    auto& label = e.AddComponent<Engine::Text>();
    auto& text = e.AddComponent<TarnFramework::Game::UI::Text>();
    text.text = &label;
    e.SetActive(true);
    text.SetText(-42);
    EXPECT_EQ(label.GetText(), "-42");
    text.SetText(std::string("Tap to play"));
    EXPECT_EQ(label.GetText(), "Tap to play");
}

TEST_F(UiFixture, TheCameraTakesTheVariablesAspectOnceAtCreation) {
    Relay::FloatVariable aspect;
    // 9/16, which a float holds exactly.
    aspect.SetValue(0.5625f);
    Engine::Entity& e = MakeInactive("Camera");
    auto& camera = e.AddComponent<Engine::Camera>();
    // The setter is given just the variable; the camera it changes is the one on its own entity.
    e.AddComponent<TarnFramework::Game::AspectSetter::CameraAspectSetter>().aspect = &aspect;
    e.SetActive(true);
    EXPECT_FLOAT_EQ(camera.Aspect(), 0.5625f);
    // The aspect is copied at activation, so a later change of the variable does not reach the
    // camera.
    aspect.SetValue(2.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(camera.Aspect(), 0.5625f);
}

namespace {

class SafeAreaFixture : public UiFixture {
protected:
    // Screen values are static and outlive the test, so the old ones are saved before anything is
    // set. 1080 by 2200 gives plain fractions: 108 / 1080 and 220 / 2200 are both 0.1.
    SafeAreaFixture() : previousInsets_(Engine::Screen::Insets()) {
        previousWidth_ = Engine::Screen::Width();
        previousHeight_ = Engine::Screen::Height();
        Engine::Screen::SetSize(1080, 2200);
        Engine::Screen::SetInsets({});
        Engine::Entity& e = MakeInactive("Panel");
        rect = &e.AddComponent<Engine::RectTransform>();
        fit = &e.AddComponent<AppAssets::Scripts::SafeArea>();
        e.SetActive(true);
    }
    ~SafeAreaFixture() override {
        Engine::Screen::SetSize(previousWidth_, previousHeight_);
        Engine::Screen::SetInsets(previousInsets_);
    }

    Engine::ScreenInsets previousInsets_;
    int previousWidth_ = 0, previousHeight_ = 0;
    Engine::RectTransform* rect = nullptr;
    AppAssets::Scripts::SafeArea* fit = nullptr;
};

}  // namespace

TEST_F(SafeAreaFixture, AnchorsAreTheSafeAreaAsFractionsOfTheScreen) {
    rect->offsetMin = {3, 4};
    Frames(2);  // started at the first frame, applied at the next
    EXPECT_EQ(rect->anchorMin, Engine::Vector2(0, 0));
    EXPECT_EQ(rect->anchorMax, Engine::Vector2(1, 1));

    // The rectangle is x, y, width, height with y counted from the bottom: 100 is cut at each end,
    // so it starts at 100 and is 2200 - 200 = 2000 high. The anchors are its edges divided by the
    // screen size.
    Engine::Screen::SetInsets({.top = 100, .bottom = 100});
    Frames(1);
    EXPECT_EQ(fit->LastSafeArea(), (Engine::Rect{0, 100, 1080, 2000}));
    EXPECT_FLOAT_EQ(rect->anchorMin.x, 0);
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 100.0f / 2200);
    EXPECT_FLOAT_EQ(rect->anchorMax.x, 1);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 2100.0f / 2200);
    EXPECT_EQ(rect->offsetMin, Engine::Vector2(3, 4));  // offsets are not touched
}

TEST_F(SafeAreaFixture, AnchorsAreRewrittenOnlyWhenTheSafeAreaChanges) {
    Frames(2);
    rect->anchorMin = {0.2f, 0.2f};  // moved by someone else; an unchanged safe area leaves it
    Frames(2);
    EXPECT_EQ(rect->anchorMin, Engine::Vector2(0.2f, 0.2f));
    // A change rewrites both coordinates: x becomes 108 / 1080 = 0.1, and y loses the 0.2 set by
    // hand.
    Engine::Screen::SetInsets({.left = 108});
    Frames(1);
    EXPECT_FLOAT_EQ(rect->anchorMin.x, 0.1f);
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 0);
}

TEST_F(SafeAreaFixture, BeginTwiceLeavesOneSubscriptionThatStopEnds) {
    Frames(2);
    // It has been following since the first frame, so these calls are a second and a third start;
    // each must replace the running subscription for the single Stop to end it all.
    fit->Begin();
    fit->Begin();
    Frames(1);
    fit->Stop();
    EXPECT_FALSE(fit->IsFollowing());
    Engine::Screen::SetInsets({.top = 220});
    Frames(3);
    // Had a second subscription survived, it would have applied the new safe area.
    EXPECT_EQ(rect->anchorMax, Engine::Vector2(1, 1));
    // Following can be taken up again after Stop, and the inset set meanwhile is applied then:
    // (2200 - 220) / 2200 = 0.9.
    fit->Begin();
    Frames(2);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.9f);
}
