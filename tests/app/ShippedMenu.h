#pragma once
// The shipped content in a headless runtime with finger presses routed to buttons as in the window;
// no bot: tests drive the fingers themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "engine/services/Haptics.h"
#include "game/gameplay/GameManager.h"
#include "support/ShippedContent.h"

inline constexpr float kFrame = 1.0f / 60.0f;

struct ShippedMenu : TestSupport::ShippedContent {
    explicit ShippedMenu(const std::vector<std::pair<std::string, int>>& stored = {})
        : ShippedContent(stored),
          haptics(std::make_shared<Engine::RecordingHaptics>()),
          previousHaptics(Engine::Haptics::Use(haptics)) {
        Engine::Screen::SetSize(540, 960);
        Engine::Screen::SetInsets({});
        AddModules();
        game = &content->Assets().Load<TarnGame::GameManager>("game/GameManager");
        runtime.Start();
        Frames(10);  // the level scene arrives beside Game
    }
    ~ShippedMenu() {
        runtime.Scenes().UnloadAll();
        Engine::Haptics::Use(previousHaptics);
    }

    void Frames(int n) { runtime.RunFrames(n, kFrame); }
    Engine::Entity* Find(const char* name) { return runtime.Scenes().FindEntity(name); }
    bool Shown(const char* name) {
        const Engine::Entity* e = Find(name);
        return e && e->ActiveInHierarchy();
    }
    /// The middle of a shown interface element, in screen pixels.
    Engine::Vector2 Middle(const char* name) {
        const Engine::Entity* e = Find(name);
        EXPECT_TRUE(e && e->ActiveInHierarchy()) << name << " is not shown";
        if (!e) return {-1, -1};
        const Engine::Rect r = e->GetComponent<Engine::RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    /// A finger down at `at` for `heldFrames` frames, then up; then a third of a second for the panels
    /// it opens or closes to move in or out, as between a player's taps.
    void Tap(Engine::Vector2 at, int heldFrames = 1) {
        input->PushFingerDown(1, at.x, at.y);
        Frames(heldFrames);
        input->PushFingerUp(1, at.x, at.y);
        Frames(20);
    }
    void Tap(const char* name) { Tap(Middle(name)); }
    std::string LabelOf(const char* name) {
        const Engine::Entity* e = Find(name);
        return e ? e->GetComponent<Engine::Label>()->GetText() : "(no " + std::string(name) + ")";
    }
    float KnifeHeight() { return Find("Knife")->GetTransform().Position().y; }

    std::shared_ptr<Engine::RecordingHaptics> haptics;
    std::shared_ptr<Engine::HapticsBackend> previousHaptics;
    TarnGame::GameManager* game = nullptr;
};
