// Destruction keeps its lists from one destroy to the next; these pin the orders that reuse must keep:
// a teardown started from inside another, and destructions chained over passes and frames.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::Journal;
using TestSupport::QuietRuntime;
using TestSupport::Recorder;

namespace {

// Destroys its target when it is itself destroyed (at once outside a frame, at the frame's end inside).
struct DestroysOnDestroyed : Component {
    Handle<Entity> target;
    Journal* journal = nullptr;
    void OnDestroyed() override {
        journal->push_back("chain: destroyed");
        if (Entity* t = target.Get()) Engine::Destroy(*t);
    }
};

}  // namespace

TEST(DestroyReuse, ATeardownStartedInsideAnotherRunsWholeAndTheOuterOneCarriesOn) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    Entity& other = scene.CreateEntity("Other");
    other.AddComponent<Recorder>(j, "other");
    other.CreateChild("OtherChild").AddComponent<Recorder>(j, "other child");
    Entity& first = scene.CreateEntity("First");
    auto& chain = first.AddComponent<DestroysOnDestroyed>();
    chain.target = &other;
    chain.journal = &j;
    first.CreateChild("FirstChild").AddComponent<Recorder>(j, "first child");
    j.clear();

    q.runtime.Destroy(first);  // outside a frame: the nested destroy runs inside the outer teardown
    EXPECT_EQ(j, (Journal{"first child: deactivated", "chain: destroyed", "other: deactivated", "other child: deactivated",
                          "other: destroyed", "other child: destroyed", "first child: destroyed"}));
    EXPECT_EQ(scene.RootCount(), 0u);
    EXPECT_TRUE(q.errors.empty());
}

TEST(DestroyReuse, DestructionsChainedOverPassesAndFramesAllTakeEffect) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    Scene& scene = q.runtime.Scenes().CreateScene("Test");
    // Each frame destroys the head of a three-link chain; each link's destroyed moment asks for the next,
    // which the same end of frame handles in a further pass.
    struct Killer : Behaviour {
        std::vector<Handle<Entity>> heads;
        std::size_t next = 0;
        void OnFrame() override {
            if (next < heads.size())
                if (Entity* e = heads[next++].Get()) Engine::Destroy(*e);
        }
    };
    auto& killer = scene.CreateEntity("Killer").AddComponent<Killer>();
    std::vector<std::vector<Handle<Entity>>> chains;
    for (int c = 0; c < 3; ++c) {
        std::vector<Handle<Entity>> links;
        Entity* previous = nullptr;
        for (int l = 0; l < 3; ++l) {
            Entity& link = scene.CreateEntity("Link");
            auto& d = link.AddComponent<DestroysOnDestroyed>();
            d.journal = &j;
            if (previous) previous->GetComponent<DestroysOnDestroyed>()->target = &link;
            previous = &link;
            links.emplace_back(&link);
        }
        killer.heads.push_back(links.front());
        chains.push_back(links);
    }
    for (std::size_t frame = 0; frame < chains.size(); ++frame) {
        j.clear();
        q.runtime.Step(0.01f);
        EXPECT_EQ(j.size(), 3u) << "frame " << frame;
        for (std::size_t c = 0; c < chains.size(); ++c)
            for (const Handle<Entity>& link : chains[c]) EXPECT_EQ(link.Alive(), c > frame) << "chain " << c << " after frame " << frame;
    }
    EXPECT_EQ(scene.RootCount(), 1u);  // the killer
    EXPECT_TRUE(q.errors.empty());
}
