#pragma once
// A headless runtime with one scene beside a wired wallet; failures of behaviours are collected.
#include <string>
#include <vector>

#include "WalletFixture.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace UiTest {

class UiFixture : public WalletFixture {
protected:
    UiFixture() {
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        scene = &runtime.Scenes().CreateScene("UI");
    }
    ~UiFixture() override { runtime.Scenes().UnloadAll(); }

    void Frames(int count) { runtime.RunFrames(count, 0.02f); }

    /// An inactive entity, so fields can be set before its behaviours are created.
    Engine::Entity& MakeInactive(const std::string& name, Engine::Entity* parent = nullptr) {
        Engine::Entity& e = scene->CreateEntity(name, parent);
        e.SetActive(false);
        return e;
    }

    Engine::Scene* scene = nullptr;
    std::vector<std::string> errors;
};

}  // namespace UiTest
