/*
 * Builds scenes and assets from JSON files and checks the resulting objects, the errors and what
 * is kept between builds. A type registry maps names in the files to C++ types, a content loader
 * reads the files under one root, and scenes are built from it either directly or through the
 * runtime's build list. Test components append to a shared journal, which shows the order in which
 * they were created and called. Several tests write temporary roots and change files between
 * builds to tell a fresh read from a kept one, while Describe turns a whole scene into text that
 * can be compared.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "ContentTypes.h"

namespace ContentTests {
namespace {

class ContentTest : public ::testing::Test {
protected:
    ContentTest() : content(registry, DataRoot("game")) {
        // The journal is shared between tests, so it has to be emptied before a test compares it.
        Log().clear();
        // Errors caught by the runtime are handed to this callback, which keeps their text so that
        // a test can assert that there were none.
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
        runtime.Scenes().SetBuildList(content.BuildList());
    }
    Engine::TypeRegistry registry;
    // Members are initialised in declaration order, so this flag registers the types after the
    // registry exists and before the loader is built on it. Moving it below content would change
    // that order.
    bool registered = (RegisterAll(registry), true);
    Engine::ContentLoader content;
    Engine::Runtime runtime;
    std::vector<std::string> errors;
};

TEST_F(ContentTest, ReadsTheBuildListInOrder) {
    EXPECT_EQ(content.SceneNames(), (std::vector<std::string>{"Main", "Second"}));
    EXPECT_EQ(runtime.Scenes().SceneCountInBuild(), 2);
    EXPECT_EQ(runtime.Scenes().SceneNameAt(1), "Second");
}

TEST_F(ContentTest, ASceneLoadsRunsAndInvokesItsCallbackListInOrder) {
    runtime.Start();
    Button* button = runtime.Scenes().FindFirstActive<Button>();
    ASSERT_NE(button, nullptr);
    // Added at run time, so it is called after the calls stored in the scene, as the journal's
    // last entry shows.
    button->onFire.AddListener([] { Log().push_back("run-time listener"); });
    runtime.Step(0.02f);  // the first frame fires the button

    // The stored list has five calls. Number 2, counted from 0, is switched off, so it leaves no
    // entry but still counts; another switches on Bulb, which logs nothing. The two additions give
    // 5 + 2 = 7, and the 30 sent below makes 37.
    EXPECT_EQ(Log(), (Journal{"activated counters/Bonus", "activated counters/Score", "Score.Add(5)", "Lamp.Mark(lit)",
                              "Score.Add(2)", "run-time listener"}));
    EXPECT_EQ(button->counter->total, 7);
    EXPECT_EQ(button->onFire.PersistentCount(), 5u);
    EXPECT_TRUE(runtime.Scenes().FindEntity("Bulb")->ActiveSelf());  // an engine operation called from data
    EXPECT_FALSE(button->onFire.PersistentEnabled(2));

    button->onValue.Invoke(30);
    EXPECT_EQ(button->counter->total, 37);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ContentTest, BuildsEntitiesWithTheirTransformTagLayerChildrenAndReferences) {
    runtime.Start();
    Engine::Entity* lamp = runtime.Scenes().FindEntity("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->Tag(), "Light");
    EXPECT_EQ(lamp->Layer(), 3);
    EXPECT_EQ(lamp->GetTransform().LocalPosition(), Engine::Vector3(1, 2, 3));
    // Euler angles are worked back from the rotation, so they are compared with a tolerance, while
    // position and scale must match exactly.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(lamp->GetTransform().EulerAngles(), Engine::Vector3(0, 90, 0), 1e-3f)));
    EXPECT_EQ(lamp->GetTransform().LocalScale(), Engine::Vector3(2, 2, 2));
    ASSERT_EQ(lamp->ChildCount(), 1u);
    Engine::Entity& bulb = lamp->Child(0);
    EXPECT_EQ(bulb.Name(), "Bulb");
    EXPECT_FALSE(bulb.ActiveSelf());
    EXPECT_EQ(bulb.Tag(), Engine::Entity::kUntagged);

    Lamp* lampBehaviour = lamp->GetComponent<Lamp>();
    ASSERT_NE(lampBehaviour, nullptr);
    EXPECT_EQ(lampBehaviour->tag, "warm");
    // Comparing addresses proves that the reference leads to the entity in this scene and not to
    // an equal copy.
    EXPECT_EQ(&lampBehaviour->buddy.Get(), &bulb);

    // An entity given to a component field stands for its component of that type.
    Button* button = runtime.Scenes().FindFirstActive<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(&button->lamp.Get(), lampBehaviour);
    EXPECT_TRUE(lampBehaviour->IsActiveAndEnabled());
}

TEST_F(ContentTest, AssetsLoadOnceAndStayForTheRun) {
    runtime.Start();
    Counter& score = content.Assets().Load<Counter>("counters/Score");
    Counter& bonus = content.Assets().Load<Counter>("counters/Bonus");
    EXPECT_EQ(score.Name(), "Score");
    EXPECT_EQ(score.label, "score");
    EXPECT_EQ(bonus.total, 100);
    // Assets that refer to each other end up pointing at each other.
    EXPECT_EQ(&score.next.Get(), &bonus);
    EXPECT_EQ(&bonus.next.Get(), &score);

    // Leaving Main and coming back builds a new button, yet it must point at the same asset, which
    // is not activated again.
    runtime.Scenes().LoadSceneNow("Second");
    runtime.Scenes().LoadSceneNow("Main");
    Button* button = runtime.Scenes().FindFirstActive<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(&button->counter.Get(), &score);
    EXPECT_EQ(score.activations, 1);
    EXPECT_EQ(bonus.activations, 1);
    EXPECT_EQ(content.Assets().LoadedCount(), 2u);
    // Find answers null for a path it does not hold, whereas Load throws for an asset it cannot
    // find.
    EXPECT_EQ(content.Assets().Find("counters/Nope"), nullptr);
}

TEST_F(ContentTest, LoadingAnAssetFromCodeChecksItsType) {
    EXPECT_EQ(content.Assets().Load("counters/Score").AssetPath(), "counters/Score");
    // The asset is already loaded by the line above, so the type check has to apply to a kept
    // object too.
    try {
        content.Assets().Load<Engine::EntityTemplate>("counters/Score");
        ADD_FAILURE() << "no error";
    } catch (const Engine::ContentError& e) {
        EXPECT_STREQ(e.what(), "asset \"counters/Score\" is a Tests.Counter, not a EntityTemplate");
    }
    EXPECT_THROW(content.Assets().Load("counters/Missing"), Engine::ContentError);
}

TEST_F(ContentTest, SetsAFieldOfALiveObjectWithAssetReferences) {
    runtime.Start();
    Button* button = runtime.Scenes().FindFirstActive<Button>();
    ASSERT_NE(button, nullptr);
    // The field is named as in the files and takes the same JSON form, so the asset reference is
    // resolved by the store and the button then points at Bonus.
    content.Assets().SetField(*button, "counter", nlohmann::json{{"asset", "counters/Bonus"}});
    EXPECT_EQ(button->counter->label, "bonus");
    try {
        content.Assets().SetField(*button, "fireOnStart", "yes");
        ADD_FAILURE() << "no error";
    } catch (const Engine::ContentError& e) {
        // The value's kind is checked: text is not turned into a boolean.
        EXPECT_STREQ(e.what(), "Tests.Button '': fireOnStart: expected a boolean");
    }
}

// A one-scene root whose scene holds a lamp named `lampName` and a probe.
void WriteLampScene(const TempContent& temp, const std::string& lampName) {
    // The name is pasted into the JSON as it is, so it must not hold quotes or backslashes. The
    // lamp is given no buddy, which matters to code that follows that reference.
    temp.Write("scenes/Main.json", R"({"entities": [{"name": ")" + lampName +
                                       R"(", "components": [{"type": "Tests.Lamp", "tag": "warm"}, {"type": "Tests.Probe"}]}]})");
}

TEST(SceneReloadTest, AReloadBuildsFreshEntitiesFromTheFileReadOnce) {
    TempContent temp("reload");
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    WriteLampScene(temp, "Lamp");
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, temp.Root());
    Engine::Runtime runtime;
    runtime.Scenes().SetBuildList(content.BuildList());
    Log().clear();

    runtime.Scenes().LoadSceneNow("Main");
    // A handle rather than a pointer, because the reload destroys the entity and the handle can
    // still be asked whether it lives.
    Engine::Handle<Engine::Entity> first = runtime.Scenes().FindEntity("Lamp");
    ASSERT_TRUE(first.Alive());
    first.Get()->GetComponent<Lamp>()->tag = "changed by play";

    // The file changes on disk, but the run keeps what it read: the reload is the scene as first read,
    // in new objects with their moments run again.
    WriteLampScene(temp, "Renamed");
    runtime.Scenes().LoadSceneNow("Main");
    EXPECT_FALSE(first.Alive());
    Engine::Entity* second = runtime.Scenes().FindEntity("Lamp");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<Lamp>()->tag, "warm");
    EXPECT_EQ(runtime.Scenes().FindEntity("Renamed"), nullptr);
    // Two identical pairs show that the probe was created and activated once per load.
    EXPECT_EQ(Log(), (Journal{"probe created: lamp missing", "probe activated", "probe created: lamp missing",
                              "probe activated"}));

    // Forgetting the parsed files makes the next build read the file again.
    content.ForgetParsedScenes();
    runtime.Scenes().LoadSceneNow("Main");
    EXPECT_NE(runtime.Scenes().FindEntity("Renamed"), nullptr);
    runtime.Scenes().UnloadAll();
}

// What a scene's build made, entity by entity, with every reference checked to stay inside that scene.
std::vector<std::string> Describe(const Engine::Scene& scene) {
    std::vector<std::string> out;
    const auto inScene = [&](const Engine::Entity& e) { return e.GetScene() == &scene ? "here" : "elsewhere"; };
    // A lambda cannot name itself, so it is passed in as its own first argument; the stated return
    // type lets it call itself before its body is complete.
    const auto visit = [&](const auto& self, const Engine::Entity& e) -> void {
        const Engine::Transform& t = e.GetTransform();
        const Engine::Vector3 p = t.LocalPosition(), s = t.LocalScale();
        const Engine::Quaternion q = t.LocalRotation();
        out.push_back(e.Name() + " tag=" + e.Tag() + " layer=" + std::to_string(e.Layer()) +
                      " active=" + std::to_string(e.ActiveSelf()) + " at=" + std::to_string(p.x) + "," +
                      std::to_string(p.y) + "," + std::to_string(p.z) + " turn=" + std::to_string(q.w) + "," +
                      std::to_string(q.x) + "," + std::to_string(q.y) + "," + std::to_string(q.z) +
                      " scale=" + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.z));
        for (const auto& c : e.Components()) {
            std::string line = "  " + c->TypeName() + " enabled=" + std::to_string(c->Enabled());
            // A lamp described here needs a buddy, and a button needs a counter and a lamp, as
            // these references are followed directly. Scenes from WriteLampScene, whose lamps have
            // no buddy, do not meet that.
            if (const auto* lamp = dynamic_cast<const Lamp*>(c.get()))
                line += " tag=" + lamp->tag + " buddy=" + lamp->buddy->Name() + "@" + inScene(*lamp->buddy);
            if (const auto* button = dynamic_cast<const Button*>(c.get())) {
                line += " fire=" + std::to_string(button->fireOnStart) + " counter=" + button->counter->Name() +
                        " lamp@" + inScene(button->lamp->GetEntity()) +
                        " calls=" + std::to_string(button->onFire.PersistentCount());
                // Appends one digit per stored call right after their number: five calls with
                // number 2 off read as calls=511011.
                for (std::size_t i = 0; i < button->onFire.PersistentCount(); ++i)
                    line += std::to_string(button->onFire.PersistentEnabled(i));
            }
            out.push_back(line);
        }
        // Children follow their parent's components, so the order of the lines reflects the
        // hierarchy as well as the values.
        for (std::size_t i = 0; i < e.ChildCount(); ++i) self(self, e.Child(i));
    };
    for (const Engine::Entity* root : scene.RootEntities()) visit(visit, *root);
    return out;
}

// The first build of a scene reads its data; later builds follow what it looked up. Both must make the
// same objects with the same values, each build's references pointing at its own objects.
TEST(SceneReloadTest, EveryBuildOfASceneMakesTheSameObjects) {
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, DataRoot("game"));
    // All three scenes live at once, so a replayed reference that still led into an earlier build
    // would be described as elsewhere and break the match.
    Engine::Scene first("Main", 0), second("Main", 0), third("Main", 0);
    content.BuildScene(first, "Main");
    content.BuildScene(second, "Main");
    content.BuildScene(third, "Main");
    const std::vector<std::string> described = Describe(first);
    // Guards against a match between two nearly empty descriptions.
    ASSERT_GE(described.size(), 5u);
    EXPECT_NE(std::find(described.begin(), described.end(), "  Lamp enabled=1 tag=warm buddy=Bulb@here"), described.end());
    EXPECT_EQ(Describe(second), described);
    EXPECT_EQ(Describe(third), described);
}

// A build that fails records nothing to follow: the next build reads the data again and fails the same way.
TEST(SceneReloadTest, AFailedBuildFailsAgainWithTheSameMessage) {
    TempContent temp("reload-fails");
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    // The first entity is valid and the second has the unknown field, so the build fails partway,
    // when there is already something it could have recorded.
    temp.Write("scenes/Main.json", R"({"entities": [{"name": "A", "components": [{"type": "Tests.Lamp"}]},
        {"name": "B", "components": [{"type": "Tests.Lamp", "colour": "red"}]}]})");
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, temp.Root());
    std::vector<std::string> messages;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Engine::Scene scene("Main", 0);
        try {
            content.BuildScene(scene, "Main");
        } catch (const Engine::ContentError& e) {
            messages.push_back(e.what());
        }
    }
    // Two equal entries are required: an attempt that did not throw would leave the list short.
    EXPECT_EQ(messages, std::vector<std::string>(2, "content/scenes/Main.json: entities[1].components[0].colour: "
                                                    "unknown field on Tests.Lamp"));
}

TEST(SceneReloadTest, AFileThatFailedToParseIsReadAgainOnTheNextBuild) {
    TempContent temp("reload-bad");
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    temp.Write("scenes/Main.json", R"({"entities": [)");
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, temp.Root());
    {
        Engine::Scene scene("Main", 0);
        EXPECT_THROW(content.BuildScene(scene, "Main"), Engine::ContentError);
    }
    // The same loader is used after the file is mended, with no call to ForgetParsedScenes, so a
    // kept failure would show here.
    WriteLampScene(temp, "Lamp");
    Engine::Scene scene("Main", 0);
    content.BuildScene(scene, "Main");
    ASSERT_EQ(scene.RootCount(), 1u);
    EXPECT_EQ(scene.RootEntities().front()->Name(), "Lamp");
}

// The content reader builds its documents itself (to catch repeated keys as it goes): each must be the
// document the plain parser makes, value types included (dump() tells 1 from 1.0 and 1 from 1u).
TEST(ContentRootTest, ReadsEveryFileAsThePlainParserDoes) {
    TempContent temp("documents");
    // The large numbers sit on the limits: 18446744073709551615 is the greatest unsigned 64-bit
    // value and one more has to become a floating-point number, while -9223372036854775808 is the
    // least signed one.
    const std::pair<const char*, const char*> cases[] = {
        {"scalar.json", "42"},
        {"string.json", R"("caf\u00e9 \ud83c\udf70 \"q\" \\ \n")"},
        {"numbers.json", R"([0, -0, 1, -1, 1.0, -0.5, 1e3, 1E-3, 18446744073709551615, 9223372036854775807,
                             -9223372036854775808, 18446744073709551616, 0.1, 3.14159265358979])"},
        {"empty.json", R"({"a": {}, "b": [], "c": [[]], "d": [{}], "": ""})"},
        {"nested.json", R"({"z": [1, {"y": [true, false, null, {"x": "deep"}]}, [[[2]]]], "a": {"b": {"c": {}}},
                            "m": [{"k": 1}, {"k": 2, "j": [3, 4]}, {"k": {"k": {"k": "k"}}}]})"},
    };
    for (const auto& [file, text] : cases) temp.Write(file, text);
    const Engine::ContentRoot own(temp.Root()), shipped(SLICEFALL_CONTENT);
    const auto check = [](const Engine::ContentRoot& root, const std::filesystem::path& file) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const nlohmann::json expected = nlohmann::json::parse(in);
        nlohmann::json read;
        // Paths inside a root are relative and use forward slashes, as backslashes are refused,
        // hence generic_string.
        root.ReadJson(std::filesystem::relative(file, root.Directory()).generic_string(), read);
        EXPECT_EQ(read.dump(), expected.dump());
    };
    for (const auto& [file, text] : cases) check(own, own.Directory() / file);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped.Directory()))
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            check(shipped, entry.path());
            ++files;
        }
    // Without a minimum, a wrong or empty directory would pass with nothing compared.
    EXPECT_GT(files, 100);
}

// A scene read ahead on the loader thread builds exactly what a build that reads the file itself makes,
// and a reload replays it the same way.
TEST(SceneReadAheadTest, APreparedSceneBuildsWhatADirectBuildBuilds) {
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    // Two loaders, so that the direct build cannot draw on anything read ahead.
    Engine::ContentLoader direct(registry, DataRoot("game")), ahead(registry, DataRoot("game"));
    Engine::Scene read("Main", 0), prepared("Main", 0), again("Main", 0);
    direct.BuildScene(read, "Main");
    ahead.Prepare("Main");
    ahead.Prepare("Main");  // already under way: nothing more
    ahead.BuildScene(prepared, "Main");
    ahead.Prepare("Main");  // already read: nothing more
    ahead.BuildScene(again, "Main");
    const std::vector<std::string> described = Describe(read);
    ASSERT_GE(described.size(), 5u);
    EXPECT_EQ(Describe(prepared), described);
    EXPECT_EQ(Describe(again), described);
}

// What goes wrong in a read ahead is reported by the build, word for word as a build reading the file
// itself reports it; a file that did not parse is not kept, so the next build reads it again.
TEST(SceneReadAheadTest, AFaultyFileReadAheadFailsItsBuildAsAFileReadThereWould) {
    const struct {
        const char* what;
        const char* text;
        bool parses;
    } cases[] = {
        {"broken JSON", R"({"entities": [)", false},
        {"repeated key", R"({"entities": [], "entities": []})", false},
        {"unknown field", R"({"entities": [{"name": "A", "components": [{"type": "Tests.Lamp", "colour": "red"}]}]})", true},
    };
    for (const auto& [what, text, parses] : cases) {
        SCOPED_TRACE(what);
        TempContent temp("ahead-faulty");
        temp.Write("build.json", R"({"scenes": ["Main"]})");
        temp.Write("scenes/Main.json", text);
        Engine::TypeRegistry registry;
        RegisterAll(registry);
        std::vector<std::string> messages;
        // The direct build comes first, so messages[0] is the yardstick and messages[1] comes from
        // the read ahead. A new loader each time keeps the two apart.
        for (const bool prepare : {false, true}) {
            Engine::ContentLoader content(registry, temp.Root());
            if (prepare) content.Prepare("Main");
            Engine::Scene scene("Main", 0);
            try {
                content.BuildScene(scene, "Main");
                ADD_FAILURE() << "built";
            } catch (const Engine::ContentError& e) {
                messages.push_back(e.what());
            }
            // Here the same loader must pick up the rewritten file without being told to forget
            // anything. The unknown field sits in a file that does parse, so that case is left out
            // of this step.
            if (prepare && !parses) {
                WriteLampScene(temp, "Fixed");
                Engine::Scene fixed("Main", 0);
                content.BuildScene(fixed, "Main");
                ASSERT_EQ(fixed.RootCount(), 1u);
                EXPECT_EQ(fixed.RootEntities().front()->Name(), "Fixed");
            }
        }
        // Stops before the indexing below if one of the builds did not throw.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], messages[0]);
    }
}

// Forgetting the parsed scenes drops a read under way too, so the next build sees the file as it is now.
TEST(SceneReadAheadTest, ForgettingParsedScenesDropsAReadAhead) {
    TempContent temp("ahead-forget");
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    WriteLampScene(temp, "Before");
    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, temp.Root());
    content.Prepare("Main");
    // The read may or may not have finished by now; in both cases its text, with the name Before,
    // must not reach the build.
    content.ForgetParsedScenes();
    WriteLampScene(temp, "After");
    Engine::Scene scene("Main", 0);
    content.BuildScene(scene, "Main");
    ASSERT_EQ(scene.RootCount(), 1u);
    EXPECT_EQ(scene.RootEntities().front()->Name(), "After");
    // A name that is no scene file is left to the build to report.
    content.Prepare("../Main");
    content.Prepare("Missing");
    Engine::Scene missing("Missing", 0);
    EXPECT_THROW(content.BuildScene(missing, "Missing"), Engine::ContentError);
}

TEST(ContentRootTest, AMissingRootIsAnError) {
    Engine::TypeRegistry registry;
    try {
        // The root is checked in the constructor, before any file is asked for.
        Engine::ContentLoader content(registry, DataRoot("no-such-root"));
        ADD_FAILURE() << "no error";
    } catch (const Engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("is not a directory"), std::string::npos) << e.what();
    }
}

TEST(ContentRootTest, RelativePathsMayNotLeaveTheRoot) {
    using Lookup = Engine::ContentRoot::Lookup;
    // Only the text of the path is passed in, so nothing listed has to exist on disk. Escapes
    // covers absolute paths, drive letters, backslashes and too many steps up: assets/../../a goes
    // one down and two up. Invalid covers empty segments, a leading dot and an empty path.
    const struct {
        const char* path;
        Lookup expected;
    } cases[] = {
        {"assets/a.json", Lookup::Found},  {"../a.json", Lookup::Escapes},  {"assets/../../a", Lookup::Escapes},
        {"/etc/passwd", Lookup::Escapes},  {"C:/x.json", Lookup::Escapes},  {"assets\\a.json", Lookup::Escapes},
        {"assets//a.json", Lookup::Invalid}, {"./a.json", Lookup::Invalid}, {"", Lookup::Invalid},
        {"assets/", Lookup::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Engine::ContentRoot::Check(c.path), c.expected);
    }
}

TEST(ContentRootTest, SymbolicLinksOutOfTheRootAreRefused) {
    TempContent temp("links");
    // The two totals tell the files apart: 1 lies outside the root, 2 inside.
    std::ofstream(temp.Outside() / "secret.json") << R"({"type": "Tests.Counter", "total": 1})";
    temp.Write("assets/real.json", R"({"type": "Tests.Counter", "total": 2})");
    // The link's own path stays inside the root as text, so the refusal depends on resolving where
    // it leads.
    std::filesystem::create_symlink(temp.Outside() / "secret.json", temp.Root() / "assets" / "leak.json");
    std::filesystem::create_symlink(temp.Root() / "assets" / "real.json", temp.Root() / "assets" / "alias.json");
    // Here the link is a directory in the middle of the path, so looking only at the last part
    // would not be enough.
    std::filesystem::create_directory_symlink(temp.Outside(), temp.Root() / "assets" / "up");
    temp.Write("build.json", R"({"scenes": []})");

    Engine::TypeRegistry registry;
    RegisterAll(registry);
    Engine::ContentLoader content(registry, temp.Root());
    std::filesystem::path found;
    EXPECT_EQ(content.Root().Locate("assets/leak.json", found), Engine::ContentRoot::Lookup::Escapes);
    EXPECT_EQ(content.Root().Locate("assets/up/secret.json", found), Engine::ContentRoot::Lookup::Escapes);
    EXPECT_THROW(content.Assets().Load("leak"), Engine::ContentError);
    // A refused load leaves no entry behind in the store.
    EXPECT_EQ(content.Assets().LoadedCount(), 0u);
    // A link that stays inside the root is fine.
    EXPECT_EQ(content.Assets().Load<Counter>("alias").total, 2);
}

}  // namespace
}  // namespace ContentTests
