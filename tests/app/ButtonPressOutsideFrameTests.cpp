// A button pressed outside a frame (by a tool or a test) whose click removes the button itself: the
// removal must wait until the press is over, then take effect before Press returns.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"

using namespace Engine;

namespace {

struct PressMoment : Behaviour {
    std::vector<std::string>* journal = nullptr;
    void OnPointerPress() override { journal->push_back("press moment"); }
};

// A one-scene build whose scene holds a full-screen button; `wire` adds the click's listeners.
class OutsideFrame : public ::testing::Test {
protected:
    void Build(std::function<void(Button&)> wire) {
        Screen::SetSize(540, 960);
        runtime.SetErrorHandler([this](std::exception_ptr, const std::string& where) { errors.push_back(where); });
        runtime.Scenes().SetBuildList({{"Menu", [this, wire](Scene& s) {
            Entity& e = s.CreateEntity("Gear");
            e.AddComponent<RectTransform>();
            e.AddComponent<PressMoment>().journal = &journal;
            wire(e.AddComponent<Button>());
        }}});
        runtime.Scenes().LoadSceneNow("Menu");
    }
    Entity* Gear() { return runtime.Scenes().FindEntity("Gear"); }

    Runtime runtime;
    std::vector<std::string> journal;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(OutsideFrame, AClickThatRemovesItsOwnButtonFinishesThePressFirst) {
    struct Case {
        const char* name;
        std::function<void()> removal;
        bool sceneReloaded;
    };
    const std::vector<Case> cases{
        {"reloads its scene in single mode", [this] { runtime.Scenes().LoadScene("Menu", LoadSceneMode::Single); }, true},
        {"destroys its entity", [this] { Destroy(*Gear()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build([this, &c](Button& b) {
            b.AddListener([this, &c] {
                journal.push_back("first listener");
                c.removal();
            });
            b.AddListener([this] { journal.push_back("second listener"); });
        });
        const Handle<Entity> before(Gear());
        ASSERT_FALSE(runtime.InFrame());

        EXPECT_TRUE(PressButtonAt(runtime.Scenes(), {270, 480}));

        // Every listener and the press moment ran on the live button; the removal came after them.
        EXPECT_EQ(journal, (std::vector<std::string>{"first listener", "second listener", "press moment"}));
        EXPECT_FALSE(before.Alive()) << "the removal took effect before Press returned";
        EXPECT_EQ(Gear() != nullptr, c.sceneReloaded);
        EXPECT_TRUE(errors.empty()) << errors.front();
        journal.clear();
        runtime.Scenes().UnloadAll();
    }
}

TEST_F(OutsideFrame, SceneLoadsOutsideAPressStayImmediate) {
    Build([](Button&) {});
    const Handle<Entity> before(Gear());
    runtime.Scenes().LoadScene("Menu", LoadSceneMode::Single);
    EXPECT_FALSE(before.Alive());
    EXPECT_NE(Gear(), nullptr);
}

TEST_F(OutsideFrame, AFailingClickStillLetsWhatItRemovedGo) {
    Build([this](Button& b) {
        b.AddListener([this] {
            Destroy(*Gear());
            throw std::runtime_error("click failed");
        });
    });
    const Handle<Entity> before(Gear());
    EXPECT_THROW(PressButtonAt(runtime.Scenes(), {270, 480}), std::runtime_error);
    EXPECT_FALSE(before.Alive());
    EXPECT_TRUE(journal.empty()) << "the press ended at the failure";

    // Nothing is held any more: a load outside a frame is immediate again.
    runtime.Scenes().LoadScene("Menu", LoadSceneMode::Single);
    EXPECT_NE(Gear(), nullptr);
}
