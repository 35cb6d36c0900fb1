// The win panel's "+10 coins" ticks up from nothing each time the panel is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/Ui.h"
#include "game/effects/CountUpText.h"

TEST(CountUpText, CountsUpToItsNumberEveryTimeItIsShown) {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.Scenes().CreateScene("Panel");
    Engine::Entity& panel = scene.CreateEntity("WinCoins");
    panel.SetActive(false);
    auto& label = panel.AddComponent<Engine::Text>();
    auto& count = panel.AddComponent<CountUpText>();
    count.label = &label;
    count.format = "+{0} coins";
    count.to = 10;
    count.seconds = 0.5f;
    count.delay = 0.1f;
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown == 0 ? "first showing" : "shown again");
        panel.SetActive(true);
        EXPECT_EQ(label.GetText(), "+0 coins");
        std::vector<int> seen;
        for (int frame = 0; frame < 60; ++frame) {
            runtime.Step(1.0f / 60.0f);
            if (seen.empty() || seen.back() != count.Shown()) seen.push_back(count.Shown());
        }
        // Never down, never past the number, and there in the end with the text to match.
        EXPECT_GT(seen.size(), 3u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 10);
        EXPECT_EQ(label.GetText(), "+10 coins");
        panel.SetActive(false);
    }
}
