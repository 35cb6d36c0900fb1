/*
 * Tests the event types as content uses them: JSON files are written to a temporary folder, loaded
 * by a real content loader and run in a scene. One table of samples drives both the writing and
 * the checking, so a value type added there is covered in both. The fixture registers the types,
 * writes the files, then loads the scene, in that order. In the scene a raised event reaches a
 * listener, whose response sets a target variable, and the tests read that variable's text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/Recorder.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/events/Collections.h"
#include "game/events/Listeners.h"
#include "game/events/References.h"
#include "game/events/Registration.h"
#include "game/events/Settings.h"

using namespace Relay;
using nlohmann::json;

namespace {

// One value type of the families: a sample as content writes it and the text the value then reads as.
struct Sample {
    // Forms both the type names, such as "Int" with "Variable" or "GameEventListener", and the
    // asset file names, so it must match the registered spelling exactly.
    std::string prefix;
    json value;
    std::string text;
    bool hasEvent = true;  // the typed events and listeners cover fewer value types than variables
};

std::vector<Sample> Samples() {
    // Several numbers fit only their own type: 60000 is too big for a signed 16-bit integer,
    // 4000000000 for a signed 32-bit one and 18000000000000000000 for a signed 64-bit one. Reading
    // one through a narrower or signed type would change its text.
    return {
        {"Bool", true, "True"},
        {"Byte", 200, "200"},
        {"SByte", -5, "-5"},
        {"Char", "A", "A"},
        {"Short", -300, "-300"},
        {"UShort", 60000, "60000"},
        {"Int", 7, "7"},
        {"UInt", 4000000000u, "4000000000"},
        {"Long", -9000000000, "-9000000000"},
        {"ULong", 18000000000000000000u, "18000000000000000000"},
        {"Float", 0.5, "0.5"},
        {"Double", 0.25, "0.25"},
        {"String", "hi", "hi"},
        {"Vector2", {1, 2}, "(1, 2)"},
        {"Vector3", {1, 2, 3}, "(1, 2, 3)"},
        {"Vector4", {1, 2, 3, 4}, "(1, 2, 3, 4)"},
        {"Quaternion", {0, 0, 0, 1}, "(0, 0, 0, 1)"},
        {"Entity", nullptr, "null"},
        {"Transform", nullptr, "null"},
        {"Object", nullptr, "null"},
        {"Color", {1, 0, 0, 1}, "RGBA(1, 0, 0, 1)", false},
        {"Color32", {1, 2, 3, 4}, "RGBA(1, 2, 3, 4)", false},
        {"AnimationCurve", {{"keys", json::array({{{"time", 0}, {"value", 1}}})}}, "AnimationCurve(1 keys)", false},
        {"AudioClip", nullptr, "null", false},
        {"Scene", {{"_sceneName", "Level1"}, {"_sceneIndex", 1}}, "Level1", false},
    };
}

// A content root written by the test and removed afterwards.
class TempContent {
public:
    TempContent() {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Anything left there under the same id is removed before use.
        root_ = std::filesystem::temp_directory_path() / ("slicefall-relay-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
    }
    ~TempContent() {
        // With an error code the removal reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Write(const std::string& relative, const json& data) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and can be read straight after.
        std::ofstream(path) << data.dump(2);
    }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Writes, for every sample type: a variable holding the sample, a collection of it, and where the type
// has one, a typed event with it as debug value and a scene listener passing raised values to the variable.
void WriteContent(const TempContent& content) {
    content.Write("build.json", {{"scenes", {"Wiring"}}});
    json entities = json::array();
    for (const Sample& s : Samples()) {
        content.Write("assets/variables/" + s.prefix + ".json", {{"type", s.prefix + "Variable"}, {"_value", s.value}});
        // A scene collection lists references to variable assets, the others list plain values.
        // json::array keeps the sample as one element even when it is an array itself: {1, 2} is
        // stored as [[1, 2]], a collection of one.
        content.Write("assets/collections/" + s.prefix + ".json",
                      {{"type", s.prefix + "Collection"}, {"_list", s.prefix == "Scene"
                                                                       ? json::array({{{"asset", "variables/Scene"}}})
                                                                       : json::array({s.value})}});
        if (!s.hasEvent) continue;
        content.Write("assets/events/" + s.prefix + ".json", {{"type", s.prefix + "GameEvent"}, {"_debugValue", s.value}});
        // The target is an asset apart from the sample's variable and is written without a value,
        // so the sample's text can't come from its own file.
        content.Write("assets/targets/" + s.prefix + ".json", {{"type", s.prefix + "Variable"}});
        entities.push_back(
            {{"name", s.prefix + " listener"},
             {"components",
              {{{"type", s.prefix + "GameEventListener"},
                {"_event", {{"asset", "events/" + s.prefix}}},
                {"_debugValue", s.value},
                {"response",
                 {{{"target", {{"asset", "targets/" + s.prefix}}}, {"operation", "SetValue"}, {"passArgs", true}}}}}}}});
    }
    // The wiring a game scene uses most: a no-argument listener on a variable raising another event,
    // and a behaviour whose reference field names a variable.
    content.Write("assets/events/Changed.json", {{"type", "GameEvent"}, {"DeveloperDescription", "told of Int"}});
    // Debugging is on by default, so writing false here lets a test tell the loaded asset from a
    // default one.
    content.Write("assets/Relay_Settings.json", {{"type", "Relay_Settings"}, {"_enableDebug", false}});
    // The listener's event is a variable: setting variables/Int notifies it as a raised event
    // would. Its start duration holds the response back for 0.25 s before events/Changed is
    // raised.
    entities.push_back({{"name", "On Int changed"},
                        {"components",
                         {{{"type", "GameEventListener"},
                           {"_event", {{"asset", "variables/Int"}}},
                           {"startDuration", 0.25},
                           {"_response", {{{"target", {{"asset", "events/Changed"}}}, {"operation", "Raise"}}}}},
                          {{"type", "FloatUser"},
                           {"speed", {{"_useConstant", false}, {"_variable", {{"asset", "variables/Float"}}}}}}}}});
    content.Write("scenes/Wiring.json", {{"entities", entities}});
}

// A stand-alone behaviour for the reference field; its type and field names in the registry must
// match those written in the scene file.
struct FloatUser : Engine::Behaviour {
    FloatReference speed;
};

// The members initialise in the order they are declared, and the fixture relies on it: types
// registered, files written, loader opened on the folder, then the runtime. Destruction runs
// backwards, so the runtime goes first and the folder is removed last.
struct RelayContentTest : testing::Test {
    TempContent files;
    Engine::TypeRegistry registry;
    // The comma expression runs the registration as part of member initialisation, ahead of the
    // loader; the flag itself only gives it a place to happen.
    bool registered = (RegisterTypes(registry),
                       registry.Component<FloatUser>("FloatUser").Field("speed", &FloatUser::speed), true);
    bool written = (WriteContent(files), true);
    Engine::ContentLoader content{registry, files.Root()};
    TestSupport::QuietRuntime q;

    RelayContentTest() {
        // The scene is loaded by name, so the build list, read from build.json, is handed over
        // first.
        q.runtime.Scenes().SetBuildList(content.BuildList());
        q.runtime.Scenes().LoadSceneNow("Wiring");
    }
    // Paths are relative to the assets folder and have no extension: "variables/Int" is
    // assets/variables/Int.json.
    Engine::DataAsset& Asset(const std::string& path) { return content.Assets().Load(path); }
};

}  // namespace

TEST_F(RelayContentTest, EveryVariableAndCollectionTypeIsDeclaredInContent) {
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.prefix);
        auto* variable = dynamic_cast<BaseVariable*>(&Asset("variables/" + s.prefix));
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->ToString(), s.text);
        EXPECT_EQ(variable->TypeName(), s.prefix + "Variable");

        auto* collection = dynamic_cast<BaseCollection*>(&Asset("collections/" + s.prefix));
        ASSERT_NE(collection, nullptr);
        EXPECT_EQ(collection->Count(), 1u);
        EXPECT_EQ(collection->TypeName(), s.prefix + "Collection");
    }
}

TEST_F(RelayContentTest, EveryTypedListenerWiredInContentPassesRaisedValuesOn) {
    for (const Sample& s : Samples()) {
        if (!s.hasEvent) continue;
        SCOPED_TRACE(s.prefix);
        auto& event = Asset("events/" + s.prefix);
        // The target starts at its type's zero value; the listener's response assigns the raised value.
        auto& target = dynamic_cast<BaseVariable&>(Asset("targets/" + s.prefix));
        EXPECT_EQ(event.TypeName(), s.prefix + "GameEvent");
        // Raise is called by name with a list of arguments. Wrapping the sample makes a vector
        // such as {1, 2} one argument and not two.
        registry.Call(event, "Raise", json::array({s.value}));
        // These listeners have no start duration, so a single step of zero length is enough for
        // the response to have run.
        q.runtime.Step(0.0f);
        EXPECT_EQ(target.ToString(), s.text);
    }
}

TEST_F(RelayContentTest, ANoArgumentListenerAndAReferenceWiredInContent) {
    auto& score = dynamic_cast<IntVariable&>(Asset("variables/Int"));
    auto& changed = dynamic_cast<GameEvent&>(Asset("events/Changed"));
    EXPECT_EQ(changed.DeveloperDescription, std::string("told of Int"));
    int told = 0;
    // Counts through a pointer to the local `told`, so that a bound member function can act as the
    // listener.
    struct Counter : Engine::Object {
        int* n;
        void Count() { ++*n; }
    } counter;
    counter.n = &told;
    changed.AddListener(Action::Bind<&Counter::Count>(counter));

    // The sample was 7, so this is a real change. After 0.2 s the 0.25 s delay still runs and
    // nothing is told; another 0.1 s makes 0.3 s, and the count becomes 1.
    score.SetValue(3);
    q.runtime.Step(0.2f);
    EXPECT_EQ(told, 0);
    q.runtime.Step(0.1f);
    EXPECT_EQ(told, 1);

    Engine::Scene* scene = q.runtime.Scenes().GetSceneByName("Wiring");
    ASSERT_NE(scene, nullptr);
    FloatUser* user = nullptr;
    for (Engine::Entity* e : scene->RootEntities())
        if (auto* u = e->GetComponent<FloatUser>()) user = u;
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->speed._variable.Get(), &Asset("variables/Float"));
    // The reference is set not to use its constant, so the write goes through to the shared
    // variable asset, which held 0.5.
    user->speed.SetValue(2.5f);
    EXPECT_EQ(dynamic_cast<FloatVariable&>(Asset("variables/Float")).Value(), 2.5f);
}

TEST_F(RelayContentTest, SettingsComeFromTheContentsSettingsAssetAndTheirAbsenceIsAClearError) {
    Relay_Settings::SetResourceLookup(Relay_Settings::LookupIn(content.Assets()));
    EXPECT_FALSE(Relay_Settings::Instance().EnableDebug());
    EXPECT_EQ(&Relay_Settings::Instance(), &content.Assets().Load<Relay_Settings>("Relay_Settings"));

    std::filesystem::remove(files.Root() / "assets/Relay_Settings.json");
    // The first loader has already loaded the settings, so a new one is needed to meet the folder
    // without the file. Setting its lookup must also drop the instance found before, or the call
    // below would return that one.
    Engine::ContentLoader without(registry, files.Root());
    Relay_Settings::SetResourceLookup(Relay_Settings::LookupIn(without.Assets()));
    EXPECT_THROW(Relay_Settings::Instance(), Engine::MissingReferenceError);
    // The lookup was made from a loader local to this test, so it is cleared before that loader is
    // destroyed.
    Relay_Settings::SetResourceLookup(nullptr);
}
