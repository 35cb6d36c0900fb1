#pragma once
// A runtime with one empty scene and a known screen size, restored afterwards.
#include <gtest/gtest.h>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"

namespace RenderTest {

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() : scene(runtime.Scenes().CreateScene("Test")) {
        Engine::Screen::SetSize(1080, 2200);
        Engine::Screen::SetInsets({});
    }
    ~RenderFixture() override {
        Engine::Screen::SetSize(540, 960);
        Engine::Screen::SetInsets({});
    }
    Engine::Entity& Make(const std::string& name, Engine::Entity* parent = nullptr) {
        return scene.CreateEntity(name, parent);
    }

    Engine::Runtime runtime;
    Engine::Scene& scene;
};

}  // namespace RenderTest
