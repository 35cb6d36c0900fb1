/*
 * Makes entities from templates, some loaded from JSON content and some filled by a builder
 * function, and checks what each copy holds and when its moments run. The Probe component writes
 * to the shared Log() what it sees of its Lamp when it is created, so the log shows whether a copy
 * was complete by then. Because that log outlives a single test, tests clear it before the part
 * they measure. Placement checks compare world and local positions of copies made under a parent.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Runtime.h"
#include "ContentTypes.h"

namespace ContentTests {
namespace {

class TemplateTest : public ::testing::Test {
protected:
    // The loader gets the registry by the time its body runs already filled, thanks to the member
    // order below.
    TemplateTest() : content(registry, DataRoot("game")) {
        Log().clear();
        runtime.Scenes().SetBuildList(content.BuildList());
    }

    Engine::TypeRegistry registry;
    // Members are initialised in the order they are declared, so this registers the types after
    // registry exists and before content is built from it. The comma expression only serves to run
    // the call there.
    bool registered = (RegisterAll(registry), true);
    Engine::ContentLoader content;
    Engine::Runtime runtime;
};

// Compares each axis with a tolerance of 0.0001, since positions worked out through a parent may
// carry rounding.
bool Near(const Engine::Vector3& a, const Engine::Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST_F(TemplateTest, CopiesAreBuiltWholeBeforeTheirMomentsRun) {
    auto& spark = content.Assets().Load<Engine::EntityTemplate>("fx/Spark");
    EXPECT_EQ(spark.Name(), "Spark");  // the template entity's name, the key pools use
    Log().clear();                     // loading checked the template without running any moment

    Engine::Scene& scene = runtime.Scenes().CreateScene("Play");
    Engine::Entity& copy = spark.Instantiate(scene);
    // "lamp ready" means the Probe found its Lamp already filled in, and neither moment ran before
    // that.
    EXPECT_EQ(Log(), (Journal{"probe created: lamp ready", "probe activated"}));
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(copy.Name(), "Spark");
    EXPECT_EQ(copy.Tag(), "Effect");
    EXPECT_EQ(copy.GetScene(), &scene);
    EXPECT_TRUE(Near(copy.GetTransform().Position(), {0, 5, 0}));
}

TEST_F(TemplateTest, EachCopyReferencesItsOwnEntities) {
    auto& spark = content.Assets().Load<Engine::EntityTemplate>("fx/Spark");
    Engine::Scene& scene = runtime.Scenes().CreateScene("Play");
    Engine::Entity& first = spark.Instantiate(scene);
    Engine::Entity& second = spark.Instantiate(scene);
    ASSERT_NE(&first, &second);
    ASSERT_EQ(first.ChildCount(), 1u);
    // The reference inside the template must point to the child of this very copy, not to the
    // template's or the other copy's.
    EXPECT_EQ(&first.GetComponent<Lamp>()->buddy.Get(), &first.Child(0));
    EXPECT_EQ(&second.GetComponent<Lamp>()->buddy.Get(), &second.Child(0));
    EXPECT_EQ(scene.RootCount(), 2u);
}

TEST_F(TemplateTest, ACopyUnderAParentKeepsTheTemplatesWorldPlacement) {
    auto& spark = content.Assets().Load<Engine::EntityTemplate>("fx/Spark");
    Engine::Scene& scene = runtime.Scenes().CreateScene("Play");
    Engine::Entity& holder = scene.CreateEntity("Holder");
    holder.GetTransform().SetPosition({10, 0, 0});
    Engine::Entity& copy = spark.Instantiate(holder.GetTransform());
    EXPECT_EQ(copy.ParentEntity(), &holder);
    EXPECT_TRUE(Near(copy.GetTransform().Position(), {0, 5, 0}));
    // The world position stays at x = 0 under a holder at x = 10, so the local x becomes 0 - 10 =
    // -10.
    EXPECT_TRUE(Near(copy.GetTransform().LocalPosition(), {-10, 5, 0}));
    EXPECT_TRUE(Near(copy.Child(0).GetTransform().Position(), {0, 6, 0}));
}

TEST_F(TemplateTest, AnInactiveTemplateGivesInactiveCopiesWithoutMoments) {
    TempContent temp("inactive");
    temp.Write("build.json", R"({"scenes": []})");
    temp.Write("assets/Coin.json",
               R"({"type": "EntityTemplate", "entity": {"name": "Coin", "active": false,
                   "components": [{"type": "Probe"}]}})");
    // Built after both files are written, on the registry the fixture has already filled.
    Engine::ContentLoader other(registry, temp.Root());
    auto& coin = other.Assets().Load<Engine::EntityTemplate>("Coin");
    Engine::Scene& scene = runtime.Scenes().CreateScene("Play");
    Engine::Entity& copy = coin.Instantiate(scene);
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_TRUE(Log().empty());
    // The moments held back at instantiation run on the first activation. This template has a
    // Probe but no Lamp, hence "lamp missing" below.
    copy.SetActive(true);
    EXPECT_EQ(Log(), (Journal{"probe created: lamp missing", "probe activated"}));
}

}  // namespace
}  // namespace ContentTests

namespace ContentTests {
namespace {

TEST(CodeTemplateTest, ABuilderTemplateFillsEachCopyBeforeItsMomentsRun) {
    Log().clear();
    Engine::Runtime runtime;
    // The builder describes the root in code, and it runs for a copy before that copy's moments,
    // so the Probe finds the Lamp although it was added first.
    auto made = Engine::EntityTemplate::FromBuilder("Coin", [](Engine::Entity& root) {
        root.AddComponent<Probe>();
        Lamp& lamp = root.AddComponent<Lamp>();
        lamp.buddy = &root.CreateChild("Shine");
        root.GetTransform().SetPosition({1, 2, 3});
    });
    EXPECT_TRUE(made->IsActivated());
    Engine::Scene& scene = runtime.Scenes().CreateScene("Play");
    Engine::Entity& holder = scene.CreateEntity("Holder");
    holder.GetTransform().SetPosition({1, 0, 0});
    Engine::Entity& copy = made->Instantiate(holder.GetTransform());
    EXPECT_EQ(Log(), (Journal{"probe created: lamp ready", "probe activated"}));
    EXPECT_EQ(copy.Name(), "Coin");
    EXPECT_EQ(copy.ParentEntity(), &holder);
    // Position {1, 2, 3} is again kept in the world: under a holder at {1, 0, 0} it takes a local
    // position of {0, 2, 3}.
    EXPECT_TRUE(Near(copy.GetTransform().Position(), {1, 2, 3}));
    // A template made from a builder has no JSON definition to give, so asking for one throws.
    EXPECT_THROW(made->Definition(), Engine::EngineError);

    // The last argument makes the copies start inactive, so the Probe stays silent.
    auto idle = Engine::EntityTemplate::FromBuilder("Idle", [](Engine::Entity& root) { root.AddComponent<Probe>(); }, false);
    Log().clear();
    EXPECT_FALSE(idle->Instantiate(scene).ActiveSelf());
    EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace ContentTests
