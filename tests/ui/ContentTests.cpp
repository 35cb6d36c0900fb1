// The interface types read from content files and wired the way a scene wires them.
#include <gtest/gtest.h>

#include "support/ContentDir.h"


#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Preferences.h"
#include "game/ui/Currency.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Screen.h"
#include "game/events/Registration.h"
#include "game/levels/Registration.h"
#include "game/ui/CurrencyMovementHandler.h"
#include "game/ui/Registration.h"
#include "game/ui/Text.h"

namespace fs = std::filesystem;
using Framework::Game::Currency::Currency;

namespace {

using TestSupport::ContentDir;

// Writes a small but complete game: a build list with one scene, the scene, and the assets it
// names. A "ref" points to an id within the scene, an "asset" to a path below assets without its
// extension, so renaming an id or a file means changing both ends.
void WriteGame(ContentDir& dir) {
    dir.Write("build.json", R"({"scenes": ["Game"]})");
    dir.Write("scenes/Game.json", R"({"entities": [
        {"name": "Counter", "components": [
            {"type": "Engine.RichText", "id": "coinLabel"},
            {"type": "CurrencyPopup", "currency": {"asset": "wallet/Wallet"}, "currencyText": {"ref": "coinLabel"}}]},
        {"name": "CoinIcon", "id": "icon", "transform": {"position": [5, 9, 0]}},
        {"name": "Coins", "components": [{"type": "CurrencyMovementHandler",
            "animatedCoinTemplate": {"asset": "wallet/Coin"}, "target": {"ref": "icon"},
            "maxCoins": 6, "minAnimDuration": 0.3, "maxAnimDuration": 0.5, "spread": 0}]},
        {"name": "Camera", "components": [{"type": "Engine.Camera", "id": "cam"},
            {"type": "CameraAspectSetter", "aspect": {"asset": "settings/Aspect"}}]},
        {"name": "Top", "components": [{"type": "Engine.RectTransform", "id": "topRect"}, {"type": "SafeArea"}]},
        {"name": "Caption", "components": [{"type": "Engine.Text", "id": "caption"},
            {"type": "TarnFramework.Game.UI.Text", "id": "captionSetter", "text": {"ref": "caption"}}]}]})");
    for (const char* e : {"CurrencyChanged", "CurrencyChangedBy"})
        dir.Write(std::string("assets/events/") + e + ".json", R"({"type": "Relay.IntGameEvent"})");
    // The reset event carries no value, unlike the two integer events written above.
    dir.Write("assets/events/CurrencyReset.json", R"({"type": "Relay.GameEvent"})");
    // A fractional multiplier, so that the test also sees how a broken amount is rounded.
    dir.Write("assets/wallet/Wallet.json", R"({"type": "Currency", "multiplier": 1.5,
        "onCurrencyChanged": {"asset": "events/CurrencyChanged"}, "onCurrencyReset": {"asset": "events/CurrencyReset"},
        "onCurrencyChangedBy": {"asset": "events/CurrencyChangedBy"}})");
    dir.Write("assets/wallet/Coin.json", R"({"type": "EntityTemplate", "entity": {"name": "Coin"}})");
    dir.Write("assets/settings/Aspect.json", R"({"type": "Relay.FloatVariable", "_value": 0.5})");
}

struct ContentWorld {
    // Types are registered and files written before the loader is made from them, and the runtime
    // must know the build list before Start.
    ContentWorld() {
        Relay::RegisterTypes(registry);
        Engine::RegisterRenderTypes(registry);
        GameAssets::Scripts::Level::RegisterTypes(registry);
        GameAssets::Scripts::UI::RegisterTypes(registry);
        WriteGame(dir);
        content = std::make_unique<Engine::ContentLoader>(registry, dir.Root());
        runtime.Scenes().SetBuildList(content->BuildList());
    }
    // Scenes are unloaded while the loader, with the assets they refer to, is still alive.
    ~ContentWorld() { runtime.Scenes().UnloadAll(); }

    // Members are destroyed in reverse order: the runtime first, then the loader, the registry,
    // and last the directory the content came from.
    ContentDir dir;
    Engine::TypeRegistry registry;
    std::unique_ptr<Engine::ContentLoader> content;
    Engine::Runtime runtime;
};

}  // namespace

TEST(UiContent, AContentSceneWiresTheWalletCounterStockAndScreenFitting) {
    ContentWorld w;
    // Stored before Start, so the balance is there whenever the wallet comes to read it.
    Engine::Preferences::SetInt(Currency::currencyKey, 40);
    w.runtime.Start();
    // Two frames because the safe area starts following in the first and sets its anchors in the
    // next.
    w.runtime.RunFrames(2, 0.02f);
    auto& scenes = w.runtime.Scenes();
    // This gives the same wallet the scene's counter uses: adding to it below changes the
    // counter's label.
    auto& wallet = w.content->Assets().Load<Currency>("wallet/Wallet");
    EXPECT_FLOAT_EQ(wallet.Multiplier(), 1.5f);
    EXPECT_EQ(wallet.CurrentCurrency(), 40);

    auto* label = scenes.FindEntity("Counter")->GetComponent<Engine::RichText>();
    EXPECT_EQ(label->GetText(), "40");
    // Callback lists reach the wallet's operations by name.
    w.registry.Call(wallet, "AddCurrency", nlohmann::json::array({5}));
    w.runtime.RunFrames(1, 0.02f);
    // 5 times the multiplier 1.5 is 7.5; added to 40 the balance shows 47, so the fraction is
    // dropped and not rounded up.
    EXPECT_EQ(label->GetText(), "47");

    auto& coins = *AppAssets::Scripts::CurrencyMovementHandler::Instance();
    EXPECT_EQ(coins.StockCount(), 6u);
    EXPECT_EQ(coins.TargetPosition(), Engine::Vector3(5, 9, 0));
    // The outer array is the argument list: a vector, itself written as an array, and then the
    // number of coins. Two of the six leave the stock, hence 4.
    w.registry.Call(coins, "AddCoins", nlohmann::json::array({nlohmann::json::array({1, 2, 3}), 2}));
    EXPECT_EQ(coins.StockCount(), 4u);

    EXPECT_FLOAT_EQ(scenes.FindEntity("Camera")->GetComponent<Engine::Camera>()->Aspect(), 0.5f);

    auto& caption = *scenes.FindEntity("Caption")->GetComponent<TarnFramework::Game::UI::Text>();
    // The registry tells the number and string forms of SetText apart by name, where C++ code
    // picks between them by argument type.
    w.registry.Call(caption, "SetTextNumber", nlohmann::json::array({-8}));
    EXPECT_EQ(caption.text->GetText(), "-8");
    w.registry.Call(caption, "SetText", nlohmann::json::array({"Go"}));
    EXPECT_EQ(caption.text->GetText(), "Go");

    auto* top = scenes.FindEntity("Top")->GetComponent<Engine::RectTransform>();
    // The anchors span the whole screen because no insets are set. Screen is shared by the whole
    // process, so a test that changes its insets has to put them back.
    EXPECT_EQ(top->anchorMin, Engine::Vector2(0, 0));
    EXPECT_EQ(top->anchorMax, Engine::Vector2(1, 1));
}
