// The reporter and the shared-asset list read from content files, reached by name as callback lists reach them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/services/Analytics.h"
#include "game/events/Registration.h"
#include "game/levels/Registration.h"
#include "game/services/Managers.h"
#include "game/services/MallowReporter.h"
#include "game/services/ReportingRegistration.h"
#include "game/ui/Registration.h"

namespace fs = std::filesystem;

// Follows one report from JSON to the recorder. Two preference values are set, the Managers asset
// is loaded by name, the reporter is taken from its list, and its methods are called through the
// registry by string. The two recorded reports must then carry those preference values.
TEST(ReportingContent, AReporterAssetReportsThroughItsWiredWalletAndLevels) {
    // The process id keeps test processes running at the same time in separate folders. The folder
    // is cleared first because an earlier process may have had the same id and left files behind.
    const fs::path root = fs::temp_directory_path() / ("slicefall-reporting-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Parent folders are made first because an output stream does not create them. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement, before the loader
    // reads it.
    auto write = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    };
    write("build.json", R"({"scenes": []})");
    for (const char* e : {"Changed", "ChangedBy", "LevelPassed", "ChapterPassed"})
        write(std::string("assets/events/") + e + ".json", R"({"type": "Relay.IntGameEvent"})");
    write("assets/events/Reset.json", R"({"type": "Relay.GameEvent"})");
    write("assets/Wallet.json", R"({"type": "Currency", "onCurrencyChanged": {"asset": "events/Changed"},
        "onCurrencyReset": {"asset": "events/Reset"}, "onCurrencyChangedBy": {"asset": "events/ChangedBy"}})");
    write("assets/Level1.json", R"({"type": "GameLevel"})");
    write("assets/Levels.json", R"({"type": "GameLevelSystem", "levels": [{"levels": [{"asset": "Level1"}]}],
        "onLevelPassed": {"asset": "events/LevelPassed"}, "onChapterPassed": {"asset": "events/ChapterPassed"}})");
    write("assets/Reporter.json", R"({"type": "MallowReporter", "currency": {"asset": "Wallet"}, "levels": {"asset": "Levels"}})");
    write("assets/Managers.json", R"({"type": "Managers", "managers": [{"asset": "Wallet"}, {"asset": "Reporter"}]})");

    Engine::Runtime runtime;  // its own in-memory preferences store
    auto sdk = std::make_shared<Engine::RecordingAnalytics>();
    // Use returns the recorder's predecessor, which is kept so that it can be put back after the
    // block.
    auto previousSdk = Engine::Analytics::Use(sdk);
    // These two values come back in the report: 12 as the score 12.0 and 2 as the level name
    // "Level2".
    Engine::Preferences::SetInt("currency", 12);
    Engine::Preferences::SetInt("virtualLevel", 2);
    {
        Engine::TypeRegistry registry;
        Relay::RegisterTypes(registry);
        GameAssets::Scripts::Level::RegisterTypes(registry);
        GameAssets::Scripts::UI::RegisterTypes(registry);
        GameAssets::Scripts::Services::RegisterReportingTypes(registry);
        Engine::ContentLoader content(registry, root);
        auto& managers = content.Assets().Load<TarnFramework::Game::Managers>("Managers");
        ASSERT_EQ(managers.GetManagers().size(), 2u);
        // Index 1 is the reporter because Managers.json lists the wallet first. The cast yields
        // null if the entry has another type.
        auto* reporter = dynamic_cast<MallowReporter*>(managers.GetManagers()[1].Get());
        ASSERT_NE(reporter, nullptr);
        // The method is found by its name in the registry, and a null JSON value stands in for the
        // argument.
        registry.Call(*reporter, "OnGameStart", nlohmann::json());
        registry.Call(*reporter, "OnGameWon", nlohmann::json());
    }
    // The reports stay readable after this swap because the local pointer still owns the recorder.
    Engine::Analytics::Use(previousSdk);
    fs::remove_all(root);

    ASSERT_EQ(sdk->Reports().size(), 2u);
    EXPECT_EQ(sdk->Reports()[0].levelName, "Level2");
    EXPECT_EQ(sdk->Reports()[1].event, Engine::AnalyticsEvent::GameFinished);
    EXPECT_TRUE(sdk->Reports()[1].completed);
    EXPECT_FLOAT_EQ(sdk->Reports()[1].score, 12.0f);
}
