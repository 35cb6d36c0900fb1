/*
 * Feeds hand-made SDL events to the mapper and checks which finger events come out. The mapper
 * turns mouse, touch and space bar into presses and releases pushed into the input module; the
 * handlers hear of them when the next frame runs. The log therefore stays empty until Frame() is
 * called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/Recorder.h"
#include "engine/core/Time.h"
#include "engine/input/SdlInput.h"

using namespace Engine;
using namespace Engine::Input;
using TestSupport::QuietRuntime;

namespace {
// A `which` of 0 stands for a real mouse; passing SDL_TOUCH_MOUSEID instead marks an event that
// SDL made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// Touch positions are fractions of the window from 0 to 1, not pixels.
SDL_Event Touch(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

struct SdlFixture : ::testing::Test {
    QuietRuntime q;
    InputModule& input = InputModule::Install(q.runtime);
    SdlInputMapper mapper;
    std::vector<std::string> log;
    SdlFixture() {
        // Needed for scaling touches and flipping y; width and height differ, so mixing them up
        // would show.
        mapper.SetWindowSize(500, 1000);
        input.AddFingerDown([this](const Finger& f) { Write("down", f); });
        input.AddFingerUp([this](const Finger& f) { Write("up", f); });
    }
    void Write(const char* kind, const Finger& f) {
        log.push_back(std::string(kind) + " " + std::to_string(f.id) + " " + std::to_string(int(f.screenPosition.x)) +
                      "," + std::to_string(int(f.screenPosition.y)));
    }
    void Feed(const SDL_Event& e) { mapper.Handle(e, input); }
    void Frame() { q.runtime.Step(0.02f); }
};
}  // namespace

TEST_F(SdlFixture, MouseTouchAndSpaceBarAreFingersWithPositionsFlippedToYUp) {
    Feed(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    Feed(Touch(SDL_FINGERDOWN, 777, 0.5f, 0.25f));
    Feed(Key(SDL_KEYDOWN, SDLK_SPACE));
    Frame();
    EXPECT_TRUE(input.PointerHeld());
    Feed(Mouse(SDL_MOUSEBUTTONUP, 110, 120));
    Feed(Touch(SDL_FINGERUP, 777, 0.5f, 0.5f));
    Feed(Key(SDL_KEYUP, SDLK_SPACE));
    Frame();
    // Mouse y 100 becomes 1000 - 100 = 900. The touch (0.5, 0.25) becomes x 250 and y 1000 - 250 =
    // 750. The space bar has no position and gets the window's centre.
    EXPECT_EQ(log, (std::vector<std::string>{"down 0 100,900", "down 1 250,750", "down -1 250,500", "up 0 110,880",
                                             "up 1 250,500", "up -1 250,500"}));
    EXPECT_FALSE(input.PointerHeld());
}

TEST_F(SdlFixture, SynthesisedMouseOtherButtonsKeyRepeatsAndOtherKeysAreIgnored) {
    // Handle() returns false for an event it does not use. Counting this one would press twice for
    // a single touch.
    EXPECT_FALSE(mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), input));
    EXPECT_FALSE(mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT), input));
    EXPECT_FALSE(mapper.Handle(Key(SDL_KEYDOWN, SDLK_SPACE, 1), input));
    EXPECT_FALSE(mapper.Handle(Key(SDL_KEYDOWN, SDLK_a), input));
    Frame();
    EXPECT_TRUE(log.empty());
}

TEST_F(SdlFixture, TwoTouchesGetTwoIdsAndAFreedIdIsReused) {
    Feed(Touch(SDL_FINGERDOWN, 11, 0, 0));
    Feed(Touch(SDL_FINGERDOWN, 22, 0, 0));
    Feed(Touch(SDL_FINGERUP, 11, 0, 0));
    Feed(Touch(SDL_FINGERDOWN, 33, 0, 0));
    Frame();
    // Touch 33 takes id 1, freed by touch 11, although both events fall in one frame.
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 0,1000", "down 2 0,1000", "up 1 0,1000", "down 1 0,1000"}));
}

TEST_F(SdlFixture, LosingFocusLiftsEverythingHeld) {
    Feed(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
    Feed(Touch(SDL_FINGERDOWN, 5, 0, 0));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Feed(focus);
    Frame();
    EXPECT_FALSE(input.PointerHeld());
    // Two downs and two ups: presses from the same frame are still told before they are lifted.
    EXPECT_EQ(log.size(), 4u);
}
