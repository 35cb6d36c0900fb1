/*
 * Checks which tutorials appear on a level, how flags in the preferences stop them from appearing
 * twice, and how a panel reveals its content for a limited time. Most tutorial tests run a manager
 * against a level system of three chapters with two levels each and read two journals: the names
 * shown and the preference writes. The panel tests need no manager: they raise the panel's two
 * events by hand and advance the runtime clock, so the order of raises and the simulated seconds
 * decide each outcome.
 */
#include <gtest/gtest.h>

#include "LevelsFixture.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/levels/TutorialManager.h"
#include "game/ui/TutorialPanel.h"

using LevelsTest::Journal;
using LevelsTest::LevelSet;
using LevelsTest::ScopedStore;
using TarnFramework::Game::Level::TutorialData;
using TarnFramework::Game::Level::TutorialManager;

namespace {

/// Chapters of two levels and tutorials on the given global level indices, each journaling when shown.
struct Tutorials {
    // Activating the level system stores its position, so the journal is cleared afterwards and
    // holds just tutorial flags when a test begins. The listeners capture this object, which must
    // therefore stay where it was built.
    Tutorials(std::vector<std::pair<int, std::string>> list) : set({2, 2, 2}) {
        manager.levelSystem = &set.system;
        for (auto& [level, name] : list) {
            TutorialData& t = manager.tutorialData.emplace_back(level, name);
            t.EnsureOnTutorialShowed().AddListener([this, name = name] { shown.push_back(name); });
        }
        set.system.Activate();
        store.writes.clear();
    }
    ScopedStore store;
    LevelSet set;
    TutorialManager manager;
    Journal shown;
};

}  // namespace

TEST(Tutorials, ShownOnTheirLevelOncePerInstallation) {
    Tutorials t({{0, "hold"}, {3, "obstacles"}, {0, "finish"}});
    t.manager.Show();
    EXPECT_EQ(t.shown, (Journal{"hold", "finish"}));
    EXPECT_EQ(t.store.writes, (Journal{"tutorial_hold=1", "tutorial_finish=1"}));

    t.manager.Show();  // the same level again
    EXPECT_EQ(t.shown.size(), 2u);

    // Global index 3: the second level of the second chapter.
    t.set.system.SetLevel(1, 1);
    t.shown.clear();
    t.manager.Show();
    EXPECT_EQ(t.shown, (Journal{"obstacles"}));

    // Wrapping back to the first level does not show its tutorials again.
    t.set.system.SetLevel(2, 1);
    t.set.system.restartChapterIndex = 0;
    t.set.system.restartLevelIndex = 0;
    // SetLevel(2, 1) was global index 5, the last of six, so the next level is the restart point,
    // index 0. The flags of both its tutorials are still 1, which keeps them hidden.
    t.set.system.ProceedToNextLevel();
    ASSERT_EQ(t.set.system.CurrentLevelIndex(), 0);
    t.shown.clear();
    t.manager.Show();
    EXPECT_TRUE(t.shown.empty());
}

TEST(Tutorials, ResetShowsListedTutorialsAgainAndLeavesOtherKeys) {
    Tutorials t({{0, "hold"}, {0, "finish"}});
    // This key has the tutorial prefix but no entry in the manager's list. It survives because the
    // reset deletes the keys of listed tutorials, not everything with the prefix.
    Engine::Preferences::SetInt("tutorial_retired", 1);
    t.manager.Show();
    t.store.writes.clear();

    t.manager.ResetTutorials();
    EXPECT_EQ(t.store.writes, (Journal{"delete tutorial_hold", "delete tutorial_finish"}));
    EXPECT_TRUE(Engine::Preferences::HasKey("tutorial_retired"));
    t.shown.clear();
    t.manager.Show();
    EXPECT_EQ(t.shown, (Journal{"hold", "finish"}));
}

TEST(Tutorials, OnlyTheValueOneCountsAsShown) {
    Tutorials t({{0, "hold"}});
    Engine::Preferences::SetInt("tutorial_hold", 2);
    t.manager.Show();
    EXPECT_EQ(t.shown, (Journal{"hold"}));
    EXPECT_EQ(Engine::Preferences::GetInt("tutorial_hold"), 1);
}

TEST(Tutorials, TheFlagIsWrittenAfterTheCallbacksAndAlsoWithoutAList) {
    ScopedStore store;
    TutorialData withList(0, "a");
    // The callback writes into the same journal as the store, which puts both in one sequence. It
    // reads 0 because the key does not exist until the callbacks have returned.
    withList.EnsureOnTutorialShowed().AddListener([&] {
        store.writes.push_back("callback sees " + std::to_string(Engine::Preferences::GetInt("tutorial_a")));
    });
    withList.Show();
    EXPECT_EQ(store.writes, (Journal{"callback sees 0", "tutorial_a=1"}));

    TutorialData withoutList(0, "b");
    ASSERT_EQ(withoutList.OnTutorialShowed(), nullptr);
    withoutList.Show();
    EXPECT_EQ(Engine::Preferences::GetInt("tutorial_b"), 1);
    EXPECT_EQ(withoutList.TutorialName(), "tutorial_b");
}

TEST(Tutorials, TwoTutorialsWithOneNameShareTheirFlag) {
    Tutorials t({{0, "same"}, {0, "same"}});
    // The first entry sets tutorial_same before the second is examined, so one Show call yields
    // one name, not two.
    t.manager.Show();
    EXPECT_EQ(t.shown, (Journal{"same"}));
}

namespace {

struct PanelWorld {
    PanelWorld() {
        Engine::Scene& scene = runtime.Scenes().CreateScene("Game");
        Engine::Entity& ui = scene.CreateEntity("Ui");
        // The content is a sibling of the panel, not its child, so deactivating or destroying the
        // panel's entity leaves it alone.
        content = &scene.CreateEntity("TutorialContent", &ui);
        panelEntity = &ui.CreateChild("Panel");
        panelEntity->SetActive(false);  // fields are set before the panel comes alive, as content does
        panel = &panelEntity->AddComponent<GameAssets::Scripts::UI::TutorialPanel>();
        panel->content = content;
        panel->onGameStart = &gameStarted;
        panel->onFirstTutorialShowed = &tutorialShowed;
        panel->skipTutorialDuration = 1;
        panelEntity->SetActive(true);
    }
    void RunSeconds(double s) { runtime.RunFor(s, 0.1f); }

    Engine::Runtime runtime;
    Relay::GameEvent gameStarted, tutorialShowed;
    Engine::Entity* content = nullptr;
    Engine::Entity* panelEntity = nullptr;
    GameAssets::Scripts::UI::TutorialPanel* panel = nullptr;
};

}  // namespace

TEST(TutorialPanel, ShowsTheContentForItsDurationAfterAStartOnATutorialLevel) {
    PanelWorld w;
    EXPECT_FALSE(w.content->ActiveSelf()) << "hidden when created";
    w.tutorialShowed.Raise();
    EXPECT_FALSE(w.content->ActiveSelf()) << "shown only once the game starts";
    w.RunSeconds(0.3);
    w.gameStarted.Raise();
    EXPECT_TRUE(w.content->ActiveSelf());
    // Now 1.05 s have passed since the tutorial event but 0.75 s since the start. The content is
    // still visible, so the one-second duration counts from the start; the next 0.5 s brings it to
    // 1.25 s, past the end.
    w.RunSeconds(0.75);
    EXPECT_TRUE(w.content->ActiveSelf());
    w.RunSeconds(0.5);
    EXPECT_FALSE(w.content->ActiveSelf());
}

TEST(TutorialPanel, StaysHiddenWhenTheLevelAnnouncedNoTutorial) {
    PanelWorld w;
    w.gameStarted.Raise();
    EXPECT_FALSE(w.content->ActiveSelf());
    w.RunSeconds(2);
    EXPECT_FALSE(w.content->ActiveSelf());
    EXPECT_FALSE(w.panel->ThisTutorialLevel());
}

TEST(TutorialPanel, ASecondStartWhileVisibleIsHiddenByTheFirstTimer) {
    // The timers are due at 1.0 s and 1.55 s. At 1.15 s the first has hidden the content; it is
    // shown again by hand, and at 1.75 s the second has hidden it too. A second start neither
    // cancels nor extends the first timer.
    PanelWorld w;
    w.tutorialShowed.Raise();
    w.gameStarted.Raise();
    w.RunSeconds(0.55);
    w.gameStarted.Raise();
    w.RunSeconds(0.6);  // the first timer has fired, the second has not
    EXPECT_FALSE(w.content->ActiveSelf());
    w.content->SetActive(true);
    w.RunSeconds(0.6);  // the second one fires too
    EXPECT_FALSE(w.content->ActiveSelf());
}

TEST(TutorialPanel, SubscriptionsEndWithTheEntityNotWithDeactivation) {
    PanelWorld w;
    w.panelEntity->SetActive(false);
    w.tutorialShowed.Raise();
    w.gameStarted.Raise();
    EXPECT_TRUE(w.content->ActiveSelf()) << "an inactive panel still hears its events";
    Engine::Handle<Engine::Entity> content(w.content);
    w.runtime.DestroyImmediate(*w.panelEntity);
    w.RunSeconds(2);
    ASSERT_TRUE(content.Alive());
    EXPECT_TRUE(content.Get()->ActiveSelf()) << "the pending timer died with the panel";
    content.Get()->SetActive(false);
    EXPECT_NO_THROW(w.gameStarted.Raise());
    EXPECT_FALSE(content.Get()->ActiveSelf()) << "a destroyed panel no longer hears the start";
}

TEST(TutorialPanel, APanelRemovedFromALivingEntityIsNeverReached) {
    PanelWorld w;
    w.tutorialShowed.Raise();
    w.gameStarted.Raise();
    // Just the component goes and its entity stays alive, so the timer and the subscriptions must
    // be tied to the panel itself.
    w.runtime.DestroyImmediate(*w.panel);
    w.RunSeconds(2);
    EXPECT_TRUE(w.content->ActiveSelf()) << "its timer went with it";
    w.content->SetActive(false);
    w.gameStarted.Raise();
    EXPECT_FALSE(w.content->ActiveSelf());
}
