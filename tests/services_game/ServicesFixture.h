/*
 * Sets up what the service tests act on and keeps direct access to the parts they inspect. The
 * haptics backend is swapped before the runtime exists. On the way out the scenes are unloaded
 * first, so components shut down against the recorder, and then the earlier backend returns.
 */
#pragma once
// A headless runtime with one scene, recording haptics (put back when the test ends) and a null audio
// device; the runtime's preferences are its own in-memory store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Entity.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/services/Haptics.h"

namespace ServicesGameTest {

class ServicesFixture : public ::testing::Test {
protected:
    ServicesFixture()
        : haptics(std::make_shared<Engine::RecordingHaptics>()),
          previousHaptics_(Engine::Haptics::Use(haptics)) {
        auto backend = std::make_unique<Engine::NullAudioBackend>();
        // Taken before the move; the audio system owns the backend, so this pointer is valid as
        // long as the runtime.
        audio = backend.get();
        runtime.AddModule(std::make_unique<Engine::AudioSystem>(std::move(backend)));
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        scene = &runtime.Scenes().CreateScene("Services");
    }
    ~ServicesFixture() override {
        runtime.Scenes().UnloadAll();
        Engine::Haptics::Use(previousHaptics_);
    }

    // One fixed step of time per frame.
    void Frames(int count) { runtime.RunFrames(count, runtime.GetTime().fixedDeltaTime); }

    // Must be declared before previousHaptics_, whose initialiser passes it on.
    std::shared_ptr<Engine::RecordingHaptics> haptics;
    std::shared_ptr<Engine::HapticsBackend> previousHaptics_;
    Engine::Runtime runtime;
    Engine::Scene* scene = nullptr;
    Engine::NullAudioBackend* audio = nullptr;
    // Exceptions the runtime reported, as "where: message".
    std::vector<std::string> errors;
};

}  // namespace ServicesGameTest
