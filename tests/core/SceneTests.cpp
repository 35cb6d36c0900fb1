/*
 * Exercises loading, unloading, searching and reparenting of scenes through SceneManager. The
 * loading tests install a build list of names with builder lambdas, load by name, and read the
 * outcome from lookups or from a journal of strings whose order is compared. LoadSceneNow has
 * finished when it returns, while asynchronous requests, and a LoadScene made during a frame, need
 * the runtime to be stepped before their effect shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Errors.h"
#include "engine/core/Scene.h"

using namespace Engine;
using TestSupport::Journal;
using TestSupport::QuietRuntime;
using TestSupport::Recorder;

namespace {
// Has no behaviour of its own; it gives the type searches a component whose only instance in a
// built scene sits on the first root.
struct Marker : Behaviour {};

// Builds a build list of "Game", "Level1", "Level2"; each scene gets a root carrying a Recorder.
void UseBuild(SceneManager& sm, Journal& j) {
    std::vector<BuildEntry> build;
    // The builder runs long after this loop, so it holds its own copy of name. The journal is
    // captured by reference and has to live as long as scenes can be built.
    for (std::string name : {"Game", "Level1", "Level2"})
        build.push_back({name, [&j, name](Scene& s) {
                             Entity& root = s.CreateEntity(name + "Root");
                             root.AddComponent<Recorder>(j, name);
                             root.AddComponent<Marker>();
                             // The tag goes on the second root, so a tag search has to get past
                             // the first one.
                             s.CreateEntity(name + "Second").SetTag("Finish");
                         }});
    sm.SetBuildList(std::move(build));
}
}  // namespace

TEST(SceneManager, BuildListAndLookups) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    UseBuild(sm, j);
    EXPECT_EQ(sm.SceneCountInBuild(), 3);
    EXPECT_EQ(sm.BuildIndexOf("Level2"), 2);
    EXPECT_EQ(sm.BuildIndexOf("Level9"), -1);
    // Loading an unknown name throws at the call, whereas the lookups report a missing scene with
    // -1 or nullptr.
    EXPECT_THROW(sm.LoadScene("Level9"), EngineError);
    EXPECT_EQ(sm.GetSceneByName("Game"), nullptr);

    Scene& game = sm.LoadSceneNow("Game");
    EXPECT_EQ(sm.GetSceneByName("Game"), &game);
    EXPECT_TRUE(game.IsLoaded());
    ASSERT_EQ(game.RootEntities().size(), 2u);
    EXPECT_EQ(game.RootEntities()[0]->Name(), "GameRoot");
    EXPECT_EQ(game.RootEntities()[1]->Name(), "GameSecond");
    EXPECT_EQ(sm.FindWithTag("Finish"), game.RootEntities()[1]);
    EXPECT_EQ(sm.FindWithTag("Nothing"), nullptr);
    EXPECT_NE(sm.FindFirstActive<Marker>(), nullptr);
    game.RootEntities()[0]->SetActive(false);
    EXPECT_EQ(sm.FindFirstActive<Marker>(), nullptr);
}

TEST(SceneManager, SearchesWalkScenesRootsAndChildrenInOrderAndTakeTheFirstActiveAndEnabled) {
    // The name tells the instances apart, so an expectation can state exactly which component a
    // search picked.
    struct Tagged : Behaviour {
        explicit Tagged(std::string n) : name(std::move(n)) {}
        std::string name;
    };
    struct Sub : Tagged {
        using Tagged::Tagged;
    };
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    Scene& first = sm.CreateScene("First");
    Scene& second = sm.CreateScene("Second");
    Entity& a = first.CreateEntity("A");
    // This component is disabled on an active entity, while "hidden" is enabled on an inactive
    // one: two separate reasons for a search to pass it over. "under-hidden" adds a third, an
    // inactive ancestor.
    a.AddComponent<Tagged>("a-disabled").SetEnabled(false);
    Entity& hidden = first.CreateEntity("Hidden", &a);
    hidden.AddComponent<Tagged>("hidden");
    hidden.SetActive(false);
    first.CreateEntity("UnderHidden", &hidden).AddComponent<Sub>("under-hidden");
    // The inner call makes AChild under A first and then serves as parent, so Deep lies two levels
    // below the root.
    Entity& deep = first.CreateEntity("Deep", &first.CreateEntity("AChild", &a));
    deep.AddComponent<Marker>();
    deep.AddComponent<Sub>("deep-sub");
    first.CreateEntity("B").AddComponent<Tagged>("b");
    second.CreateEntity("C").AddComponent<Tagged>("c");

    // Depth first within a root, roots in order, scenes in load order; a subclass counts.
    std::vector<std::string> visited;
    sm.ForEachComponent([&](Component& c) {
        if (auto* t = dynamic_cast<Tagged*>(&c)) visited.push_back(t->name);
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"a-disabled", "hidden", "under-hidden", "deep-sub", "b", "c"}));
    ASSERT_NE(sm.FindFirstActive<Tagged>(), nullptr);
    EXPECT_EQ(sm.FindFirstActive<Tagged>()->name, "deep-sub");
    EXPECT_EQ(sm.FindFirstActive<Sub>()->name, "deep-sub");

    // The walk stops when told.
    int seen = 0;
    // Returning true continues the walk. Components that are not Tagged pass without counting; the
    // first Tagged makes seen 1, and 1 < 2 goes on; the second makes it 2 and returns false.
    // Without the stop, seen would reach 6.
    sm.ForEachComponent([&](Component& c) { return !dynamic_cast<Tagged*>(&c) || ++seen < 2; });
    EXPECT_EQ(seen, 2);

    deep.SetActive(false);
    EXPECT_EQ(sm.FindFirstActive<Tagged>()->name, "b");
    EXPECT_EQ(sm.FindFirstActive<Sub>(), nullptr);
    hidden.SetActive(true);
    EXPECT_EQ(sm.FindFirstActive<Tagged>()->name, "hidden");
    EXPECT_EQ(sm.FindFirstActive<Sub>()->name, "under-hidden");
    // Index 1 is B, because Hidden, AChild and Deep are children of A and not roots. Turning A off
    // as well removes its whole subtree from the search, which then moves on to the second scene.
    first.RootEntities()[1]->SetActive(false);
    a.SetActive(false);
    EXPECT_EQ(sm.FindFirstActive<Tagged>()->name, "c");
}

TEST(SceneManager, TheLoadRevisionChangesWithEveryLoadAndUnloadAndOnlyThen) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    UseBuild(sm, j);
    std::uint64_t seen = sm.LoadRevision();
    // Stores the current revision after comparing, so each call answers only for what happened
    // since the call before. Calling it twice in a row would make the second answer false.
    const auto changed = [&] {
        const bool moved = sm.LoadRevision() != seen;
        seen = sm.LoadRevision();
        return moved;
    };
    sm.LoadSceneNow("Game");
    EXPECT_TRUE(changed());
    sm.GetSceneByName("Game")->CreateEntity("Extra");
    EXPECT_NE(sm.FindEntity("Extra"), nullptr);
    EXPECT_FALSE(changed()) << "searching and building inside a loaded scene is no load";
    sm.LoadSceneNow("Level1", LoadSceneMode::Additive);
    EXPECT_TRUE(changed());
    // Build index 1 is Level1. The unload needs stepping to take effect, and the further idle step
    // below shows that the revision then stays put.
    sm.UnloadSceneAsync(1);
    q.runtime.Step(0.02f);
    q.runtime.Step(0.02f);
    EXPECT_EQ(sm.GetSceneByName("Level1"), nullptr);
    EXPECT_TRUE(changed());
    q.runtime.Step(0.02f);
    EXPECT_FALSE(changed());
    sm.LoadSceneNow("Game");  // single: unloads, then loads
    EXPECT_TRUE(changed());
}

TEST(SceneManager, AdditiveAsyncLoadCompletesInALaterFrameAndNotifiesWithModeOne) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    UseBuild(sm, j);
    sm.LoadSceneNow("Game");
    sm.AddSceneLoadedHandler([&](Scene& s, LoadSceneMode mode) {
        j.push_back("loaded " + s.Name() + " mode " + std::to_string(static_cast<int>(mode)));
    });

    // Asks for the load once, from inside a frame update, and lets the completion callback note
    // whether the scene can already be found and is loaded by then.
    struct Requester : Behaviour {
        Journal* j;
        bool requested = false;
        void OnFrame() override {
            if (requested) return;
            requested = true;
            auto op = Runtime::Current().Scenes().LoadSceneAsync("Level1", LoadSceneMode::Additive);
            op->OnCompleted([this](AsyncOperation&) {
                Scene* s = Runtime::Current().Scenes().GetSceneByName("Level1");
                j->push_back(std::string("completed, found: ") + (s && s->IsLoaded() ? "yes" : "no"));
            });
        }
    };
    auto& requester = sm.GetSceneByName("Game")->CreateEntity("Requester").AddComponent<Requester>();
    requester.j = &j;
    // Drops what loading Game wrote, so the comparison below starts with the first step.
    j.clear();

    q.runtime.Step(0.005f);
    EXPECT_EQ(sm.GetSceneByName("Level1"), nullptr);  // requested in this frame: not done yet
    // This step brings the whole load in a fixed order: creation and activation, the loaded
    // handler, the operation's own callback, and only then the first frame of Level1.
    q.runtime.Step(0.005f);
    ASSERT_NE(sm.GetSceneByName("Level1"), nullptr);
    // The load completes in step 2 of the second frame, before that frame's updates.
    EXPECT_EQ(j, (Journal{"Game: first frame", "Game: frame", "Level1: created", "Level1: activated",
                          "loaded Level1 mode 1", "completed, found: yes", "Level1: first frame", "Game: frame",
                          "Level1: frame"}));
    EXPECT_EQ(sm.LoadedScenes().size(), 2u);
}

// Preparing hands the scene's builder a head start and nothing else: no scene is made or loaded by it,
// an asynchronous load prepares at its request, and a scene without a prepare step loads as before.
TEST(SceneManager, PreparingAScenePassesToItsBuilderAndLoadsNothing) {
    Journal j;
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    std::vector<BuildEntry> build;
    for (std::string name : {"Game", "Level1", "Plain"}) {
        BuildEntry entry{name, [&j, name](Scene&) { j.push_back("build " + name); }, [&j, name] { j.push_back("prepare " + name); }};
        // An empty function stands for a scene without a prepare step; both PrepareScene and
        // LoadSceneAsync have to cope with it.
        if (name == "Plain") entry.prepare = nullptr;
        build.push_back(std::move(entry));
    }
    sm.SetBuildList(std::move(build));

    sm.PrepareScene("Level1");
    sm.PrepareScene("Plain");
    EXPECT_EQ(j, (Journal{"prepare Level1"}));
    EXPECT_TRUE(sm.LoadedScenes().empty());
    EXPECT_THROW(sm.PrepareScene("Level9"), EngineError);

    j.clear();
    // Level1 is prepared a second time here although the earlier preparation was never followed by
    // a load: each request calls the prepare step anew.
    sm.LoadSceneAsync("Level1", LoadSceneMode::Additive);
    sm.LoadSceneAsync("Plain", LoadSceneMode::Additive);
    EXPECT_EQ(j, (Journal{"prepare Level1"}));  // at the request, before any frame
    // The returned operations were dropped, yet both loads still finish, in the order they were
    // requested.
    q.runtime.Step(0.005f);
    q.runtime.Step(0.005f);
    EXPECT_EQ(j, (Journal{"prepare Level1", "build Level1", "build Plain"}));
    EXPECT_EQ(sm.LoadedScenes().size(), 2u);
}

TEST(SceneManager, SingleLoadReplacesEveryLoadedSceneAtTheEndOfTheFrame) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    UseBuild(sm, j);
    sm.LoadSceneNow("Game");
    sm.LoadSceneNow("Level1", LoadSceneMode::Additive);
    std::vector<int> modes;
    sm.AddSceneLoadedHandler([&](Scene&, LoadSceneMode m) { modes.push_back(static_cast<int>(m)); });
    j.clear();

    // Belongs to a scene that its own request replaces, so the replacement has to wait until this
    // update has returned; otherwise the component would be destroyed while running.
    struct Reloader : Behaviour {
        void OnFrame() override {
            Runtime::Current().Scenes().LoadScene("Game");
            stillThere = Runtime::Current().Scenes().GetSceneByName("Level1") != nullptr;
        }
        bool stillThere = false;
    };
    auto& reloader = sm.GetSceneByName("Game")->CreateEntity("Reloader").AddComponent<Reloader>();
    // The step below destroys the component and leaves the reference dangling, so its fate can
    // only be asked through a handle.
    Handle<Reloader> rh(reloader);
    q.runtime.Step(0.01f);
    EXPECT_FALSE(rh.Alive());
    EXPECT_EQ(sm.LoadedScenes().size(), 1u);
    EXPECT_EQ(sm.LoadedScenes()[0]->Name(), "Game");
    EXPECT_EQ(sm.GetSceneByName("Level1"), nullptr);
    EXPECT_EQ(modes, (std::vector<int>{0}));
    // Both old scenes tore down before the new one came up.
    EXPECT_EQ(std::count(j.begin(), j.end(), "Level1: destroyed"), 1);
    EXPECT_EQ(j.back(), "Game: activated");
}

TEST(SceneManager, AsyncUnloadByBuildIndex) {
    Journal j;  // outlives the runtime, whose teardown still writes to it
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    UseBuild(sm, j);
    sm.LoadSceneNow("Game");
    sm.LoadSceneNow("Level2", LoadSceneMode::Additive);
    auto op = sm.UnloadSceneAsync(2);
    EXPECT_FALSE(op->IsDone());
    EXPECT_NE(sm.GetSceneByName("Level2"), nullptr);
    q.runtime.Step(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(sm.GetSceneByName("Level2"), nullptr);
    // The list has the indices 0 to 2; one outside it throws at the call and yields no operation.
    EXPECT_THROW(sm.UnloadSceneAsync(7), EngineError);
}

TEST(SceneManager, AFailingBuilderLeavesNoHalfLoadedScene) {
    QuietRuntime q;
    SceneManager& sm = q.runtime.Scenes();
    sm.SetBuildList({{"Broken", [](Scene& s) {
                          s.CreateEntity("A");
                          // The failure comes after A was made, so there is a partly filled scene
                          // to discard, and the exception still has to reach the caller of
                          // LoadSceneNow.
                          throw EngineError("content/scenes/Broken.json: entities[0].tag: expected a string");
                      }}});
    EXPECT_THROW(sm.LoadSceneNow("Broken"), EngineError);
    EXPECT_TRUE(sm.LoadedScenes().empty());
}

TEST(SceneManager, ReparentingAcrossScenesMovesTheEntity) {
    QuietRuntime q;
    Scene& a = q.runtime.Scenes().CreateScene("A");
    Scene& b = q.runtime.Scenes().CreateScene("B");
    Entity& e = a.CreateEntity("Mover");
    Entity& child = e.CreateChild("Child");
    Entity& anchor = b.CreateEntity("Anchor");
    // The whole subtree changes scene: child reports b although its own parent is the same, and a
    // loses its only root.
    e.GetTransform().SetParent(&anchor.GetTransform());
    EXPECT_EQ(e.GetScene(), &b);
    EXPECT_EQ(child.GetScene(), &b);
    EXPECT_EQ(a.RootCount(), 0u);
    // Letting go of the parent does not send the entity back to a; it becomes the last root of the
    // scene it is in.
    e.GetTransform().SetParent(nullptr);
    EXPECT_EQ(b.RootEntities().back(), &e);
    EXPECT_THROW(anchor.GetTransform().SetParent(&anchor.GetTransform()), EngineError);
    // Restores the chain anchor, e, child, so that putting anchor under child would close a loop.
    // The check must therefore look at all ancestors, not just at the transform itself as in the
    // case above.
    e.GetTransform().SetParent(&anchor.GetTransform());
    EXPECT_THROW(anchor.GetTransform().SetParent(&child.GetTransform()), EngineError);
}

TEST(SceneManager, PiecesLetGoBecomeRootsInOrderPastTheSpareRoom) {
    QuietRuntime q;
    Scene& s = q.runtime.Scenes().CreateScene("Pieces");
    Entity& whole = s.CreateEntity("Whole");
    std::vector<Entity*> pieces;
    for (int i = 0; i < 150; ++i) pieces.push_back(&whole.CreateChild("Piece" + std::to_string(i)));
    for (Entity* p : pieces) p->GetTransform().SetParent(nullptr);
    const std::vector<Entity*> roots = s.RootEntities();
    // That makes 151 roots: Whole stays in front, and each piece lines up behind it in the order
    // it was let go, so Piece0 is at index 1 and Piece149 at index 150.
    ASSERT_EQ(roots.size(), pieces.size() + 1);
    EXPECT_EQ(roots.front(), &whole);
    EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), roots.begin() + 1));
    for (Entity* p : pieces) EXPECT_EQ(p->GetScene(), &s);
}
