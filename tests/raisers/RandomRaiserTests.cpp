// Random reactions to a game event: the proxy's one-of-n choice and the random text.
#include <array>
#include <memory>

#include "RaisersFixture.h"
#include "engine/core/Errors.h"
#include "engine/render/Ui.h"
#include "game/events/GameEvents.h"
#include "game/raisers/RandomGameEventProxy.h"
#include "game/raisers/RandomTextEventRaiser.h"

using namespace RaisersTest;
using namespace TarnFramework::EventRaisers;

namespace {

class Random : public RaisersFixture {
protected:
    // Candidate i calls Take(i), so the which of a hit names the candidate that was chosen. The
    // run-time listener counts passes apart from that choice. A test that needs a delay or
    // raiseOnce sets it on the returned proxy before it raises the event.
    RandomGameEventProxy& Proxy(int candidates) {
        // Wired while inactive, as content does, so activation finds its event.
        Engine::Entity& e = scene->CreateEntity("Proxy");
        e.SetActive(false);
        auto& proxy = e.AddComponent<RandomGameEventProxy>();
        proxy.gameEvent = event.get();
        for (int i = 0; i < candidates; ++i) proxy.onGameEventTriggered.AddPersistent(TakeCall(i));
        proxy.onGameEventTriggered.AddListener([this] { ++runtimeListenerRuns; });
        e.SetActive(true);
        return proxy;
    }
    // Wires while inactive for the same reason as Proxy. Both labels sit on the raiser's own
    // entity, so rich and plain must not be used once that entity has been removed.
    RandomTextEventRaiser& TextRaiser(std::vector<std::string> texts) {
        Engine::Entity& e = scene->CreateEntity("Texts");
        e.SetActive(false);
        rich = &e.AddComponent<Engine::RichText>();
        plain = &e.AddComponent<Engine::Text>();
        auto& raiser = e.AddComponent<RandomTextEventRaiser>();
        raiser.randomTexts = std::move(texts);
        raiser.richTextField = rich;
        raiser.uiTextField = plain;
        raiser.gameEvent = event.get();
        e.SetActive(true);
        return raiser;
    }

    std::unique_ptr<Relay::GameEvent> event = std::make_unique<Relay::GameEvent>();
    int runtimeListenerRuns = 0;
    Engine::RichText* rich = nullptr;
    Engine::Text* plain = nullptr;
};

TEST_F(Random, TheProxyRunsExactlyOneOfThreeCandidatesPerPassWithAboutEqualFrequency) {
    // The entity stays alive in the scene, so the returned reference is not needed.
    Proxy(3);
    Steps(1);
    constexpr int kPasses = 900;
    std::array<int, 3> counts{};
    for (int pass = 0; pass < kPasses; ++pass) {
        const std::size_t before = tally->hits.size();
        event->Raise();
        // The choice is not made inside Raise, so a frame has to run before the hits are counted.
        Steps(1);
        ASSERT_EQ(tally->hits.size(), before + 1) << "pass " << pass;
        ++counts.at(static_cast<std::size_t>(tally->hits.back().which));
    }
    // For 900 fair choices among three, the expected count is 300 with a standard deviation of
    // about 14. A margin of 75 is more than five of those, so chance alone will hardly fail the
    // test.
    for (int c : counts) EXPECT_NEAR(c, kPasses / 3, 75) << "each candidate about a third of the time";
    EXPECT_EQ(runtimeListenerRuns, kPasses) << "run-time listeners run on every pass";
}

// Two raises before one frame stay two passes: they are not merged, and an empty candidate list is
// no fault.
TEST_F(Random, WithoutCandidatesOnlyTheRunTimeListenersRun) {
    Proxy(0);
    Steps(1);
    event->Raise();
    event->Raise();
    Steps(1);
    EXPECT_EQ(runtimeListenerRuns, 2);
    EXPECT_TRUE(tally->hits.empty());
    EXPECT_TRUE(errors.empty());
}

// The second raise comes 25 steps, or 0.5 s, after the first and must not restart or replace its
// delay. After 70 more steps the raises are 1.9 s and 1.4 s old, so nothing has run. Another 40
// steps make that 2.7 s and 2.2 s, past the delay of 2 for both.
TEST_F(Random, EachRaiseLeadsToItsOwnDelayedChoice) {
    auto& proxy = Proxy(2);
    proxy.delay = 2;
    Steps(1);
    const double first = Engine::Time::GameTime();
    event->Raise();
    Steps(25);
    const double second = Engine::Time::GameTime();
    event->Raise();
    Steps(70);
    EXPECT_TRUE(tally->hits.empty()) << "1.9 s after the first raise";
    Steps(40);
    ASSERT_EQ(tally->hits.size(), 2u);
    EXPECT_NEAR(tally->hits[0].time - first, 2.0, 0.021);
    EXPECT_NEAR(tally->hits[1].time - second, 2.0, 0.021);
}

TEST_F(Random, WithoutRaiseOnceAPendingChoiceEndsWithTheProxy) {
    auto& proxy = Proxy(2);
    proxy.delay = 1;
    Steps(1);
    event->Raise();
    Steps(10);
    // The entity goes 0.2 s into a delay of 1 s. The 60 steps after that cover 1.2 s, so a choice
    // that had survived would have run by then.
    Engine::Destroy(proxy.GetEntity());
    Steps(60);
    EXPECT_TRUE(tally->hits.empty());
    EXPECT_EQ(runtimeListenerRuns, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Random, TheProxyListensOnlyWhileActive) {
    auto& proxy = Proxy(1);
    Steps(1);
    proxy.GetEntity().SetActive(false);
    event->Raise();
    Steps(2);
    EXPECT_EQ(runtimeListenerRuns, 0);
    proxy.GetEntity().SetActive(true);
    event->Raise();
    Steps(2);
    EXPECT_EQ(runtimeListenerRuns, 1) << "registered once, however often it was activated";
    // The count would be 2 if the second activation had added to the first registration instead of
    // replacing it.
    EXPECT_EQ(event->ActionCount(), 1u);
}

// The counterpart of the test without raiseOnce: here the pending choice outlives the entity. Of
// two raises in one frame the first takes the proxy off the event, so the second adds no further
// choice.
TEST_F(Random, RaiseOnceStillRunsItsDelayedChoiceAfterRemovingItsEntity) {
    auto& proxy = Proxy(3);
    proxy.delay = 0.5;
    proxy.raiseOnce = true;
    Steps(1);
    // Recorded inside the frame, because the entity is already gone when Steps returns.
    bool presentInItsFrame = false;
    runtime.GetScheduler().NextFrame([&] {
        event->Raise();
        EXPECT_EQ(event->ActionCount(), 0u) << "it stops listening in the pass";
        event->Raise();
        presentInItsFrame = runtime.Scenes().FindEntity("Proxy") != nullptr;
    });
    Steps(1);
    EXPECT_TRUE(presentInItsFrame);
    EXPECT_EQ(runtime.Scenes().FindEntity("Proxy"), nullptr) << "gone at the end of the frame";
    // Forty steps are 0.8 s, enough for the delay of 0.5 s.
    Steps(40);
    EXPECT_EQ(tally->hits.size(), 1u) << "the one choice of the pass still happens";
    EXPECT_EQ(runtimeListenerRuns, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Random, AMissingEventIsAClearErrorOnActivation) {
    Engine::Entity& e = scene->CreateEntity("Unwired");
    e.SetActive(false);
    e.AddComponent<RandomGameEventProxy>();
    // The failure does not leave SetActive as an exception. It goes to the runtime's error
    // handler, which the fixture turns into an entry of errors.
    e.SetActive(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("gameEvent"), std::string::npos) << errors[0];
}

// No frame runs between a raise and the reading of the labels: the text is set within Raise. A
// choice that left out the last entry would show "Perfect" 0 times, well outside 100 plus or minus
// 45.
TEST_F(Random, EveryTextCanBeShownTheLastOneIncluded) {
    TextRaiser({"Nice", "Great", "Perfect"});
    std::array<int, 3> shown{};
    for (int pass = 0; pass < 300; ++pass) {
        event->Raise();
        const std::string text = rich->GetText();
        EXPECT_EQ(plain->GetText(), text) << "both labels get the same text";
        if (text == "Nice") ++shown[0];
        else if (text == "Great") ++shown[1];
        else if (text == "Perfect") ++shown[2];
        else ADD_FAILURE() << "unexpected text " << text;
    }
    for (int n : shown) EXPECT_NEAR(n, 100, 45);
}

TEST_F(Random, ASingleTextIsAlwaysShown) {
    TextRaiser({"Only"});
    event->Raise();
    EXPECT_EQ(rich->GetText(), "Only");
    EXPECT_EQ(plain->GetText(), "Only");
}

TEST_F(Random, AbsentLabelsAreSkipped) {
    auto& raiser = TextRaiser({"A", "B"});
    // Cleared after activation, so the raiser must look at its labels when the event is raised.
    // The fixture's own pointer still reaches the label for the check.
    raiser.uiTextField = nullptr;
    event->Raise();
    EXPECT_FALSE(rich->GetText().empty());
    EXPECT_TRUE(plain->GetText().empty());
}

TEST_F(Random, RaiseOnceChangesTheTextOnceAndRemovesTheEntityAtTheEndOfTheFrame) {
    auto& raiser = TextRaiser({"Once"});
    raiser.raiseOnce = true;
    Steps(1);
    std::string shown;
    runtime.GetScheduler().NextFrame([&] {
        event->Raise();
        shown = rich->GetText();  // the label lives until the end of the frame
        EXPECT_EQ(event->ActionCount(), 0u);
    });
    Steps(1);
    EXPECT_EQ(shown, "Once");
    EXPECT_EQ(runtime.Scenes().FindEntity("Texts"), nullptr);
    event->Raise();  // nothing left listening
    EXPECT_TRUE(errors.empty());
}

// With nothing to choose from, the exception passes through Raise to the caller. The choice
// therefore comes before both the label change and the raise-once step, and the raiser stays
// registered with its entity intact.
TEST_F(Random, NoTextsWithALabelFailsBeforeAnyTextIsSetAndKeepsListening) {
    auto& raiser = TextRaiser({});
    raiser.raiseOnce = true;
    rich->SetText("before");
    EXPECT_THROW(event->Raise(), Engine::EngineError);
    EXPECT_EQ(rich->GetText(), "before");
    EXPECT_EQ(event->ActionCount(), 1u) << "the raise-once step did not run";
}

}  // namespace
