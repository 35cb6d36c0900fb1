// Every sliceable food of the shipped levels, cut as the knife cuts it: closed pieces whose cut faces
// carry the food's own inside material (never a random colour) with texture coordinates on the cut.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/ContentRun.h"
#include "engine/core/Entity.h"
#include "engine/core/SceneManager.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MeshQuery.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/SliceableAsync.h"
#include "game/levels/LevelSystem.h"
#include "support/ShippedContent.h"

namespace {

// Gathers the foods before any is cut, because a cut replaces the food's entity and would change
// the scenes in the middle of the walk. Inactive or disabled ones are left out.
std::vector<Engine::SliceableAsync*> Sliceables(Engine::SceneManager& scenes) {
    std::vector<Engine::SliceableAsync*> found;
    scenes.ForEachComponent([&](Engine::Component& c) {
        if (auto* s = dynamic_cast<Engine::SliceableAsync*>(&c); s && s->IsActiveAndEnabled()) found.push_back(s);
        return true;
    });
    return found;
}

}  // namespace

TEST(ShippedFood, CutFacesShowTheFoodsInside) {
    int total = 0;
    {
        // This content serves only to read the level count and is destroyed at the end of the
        // block, before the first level gets its own.
        TestSupport::ShippedContent probe;
        total = probe.content->Assets().Load<TarnGame::LevelSystem::LevelSystem>("levels/GameLevels").TotalLevelCount();
    }
    // Holds names rather than material pointers, since each level loads its content anew. An
    // inside used in several levels counts once.
    std::set<std::string> insides;
    for (int level = 1; level <= total; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TestSupport::ShippedContent game;
        // An empty string means the level was accepted; otherwise the returned text appears in the
        // failure.
        ASSERT_EQ(Slicefall::StartAtLevel(*game.content, level), "");
        game.AddModules();
        game.runtime.Start();
        game.runtime.RunFrames(3, 1.0f / 60.0f);
        ASSERT_TRUE(game.errors.empty()) << game.errors.front();
        for (Engine::SliceableAsync* food : Sliceables(game.runtime.Scenes())) {
            const std::string name = food->GetEntity().Name();
            SCOPED_TRACE(name);
            const Engine::SliceableDef& settings = food->Settings();
            EXPECT_FALSE(settings.randomColor);
            ASSERT_TRUE(settings.defaultCapMaterial);
            const auto& skins = food->GetEntity().GetComponent<Engine::MeshRenderer>()->materials;
            // Compares which material object is used, not its colour: two separate materials that
            // look alike would pass.
            for (const auto& skin : skins) EXPECT_NE(skin, settings.defaultCapMaterial) << "the inside differs from the skin";
            insides.insert(settings.defaultCapMaterial->Name());
            // The cut replaces the food's entity by its parts: keep what is checked afterwards.
            const std::shared_ptr<Engine::Material> inside = settings.defaultCapMaterial;

            std::vector<Engine::Handle<Engine::Entity>> parts;
            const float x = food->GetTransform().Position().x + 0.05f;
            // The plane faces along x and lies 0.05 beyond the food's origin, so a food at x = 2
            // is cut at x = 2.05. The callback fills `parts` through a reference, and the outcome
            // has to arrive by the end of the one frame run next.
            ASSERT_TRUE(food->Cut({Engine::Plane{{1, 0, 0}, x}, 7, [&](const Engine::CutOutcome& o) { parts = o.parts; }}));
            game.runtime.RunFrames(1, 1.0f / 60.0f);
            ASSERT_GE(parts.size(), 2u);
            for (const auto& handle : parts) {
                const Engine::Entity* part = handle.Get();
                ASSERT_NE(part, nullptr);
                const Engine::Mesh& mesh = *part->GetComponent<Engine::MeshFilter>()->GetMesh();
                EXPECT_EQ(Engine::OpenEdgeCount(mesh), 0u);
                // The cut face is expected last in both lists: the last material here and the last
                // submesh below belong together.
                EXPECT_EQ(part->GetComponent<Engine::MeshRenderer>()->materials.back(), inside);
                const Engine::SubMesh cap = mesh.submeshes.back();
                ASSERT_GT(cap.indexCount, 0u);
                // The cap is a range of the mesh's shared index list: a start of 300 with a count
                // of 60 covers entries 300 to 359. Each entry then picks the vertex whose
                // coordinates are checked.
                for (std::uint32_t i = cap.indexStart; i < cap.indexStart + cap.indexCount; ++i) {
                    const Engine::Vector2 uv = mesh.uvs[mesh.indices[i]];
                    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
                    EXPECT_LT(std::abs(uv.x) + std::abs(uv.y), 4.0f) << "cap coordinates follow the cut, a few texture repeats at most";
                }
            }
        }
        game.runtime.Scenes().UnloadAll();
    }
    // Counted over all levels together, so a single level may show fewer.
    EXPECT_GE(insides.size(), 5u) << "cheese, bread, carrot, sausage and gold are cut somewhere";
}
