/*
 * Checks the Relay event types the way content reaches them: by type name, field name and
 * operation name. The fixture fills a fresh registry; a test then creates objects from it, sets
 * their fields from JSON through one read context and calls operations on them. References in that
 * JSON are looked up in a map the test fills, so an object must be in the map before a field
 * naming it is read. Tests that need scene entities also build a quiet runtime, and the listener
 * test steps it because responses arrive during a step.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "Probe.h"
#include "core/Recorder.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/events/Collections.h"
#include "game/events/Listeners.h"
#include "game/events/References.h"
#include "game/events/Registration.h"
#include "game/events/Settings.h"

using namespace Relay;
using nlohmann::json;
using TestSupport::QuietRuntime;

namespace {

// Resolves {"ref": "name"} against objects the test names.
class NamedObjects : public Engine::ReadContext {
public:
    // The name given here is the source name that content errors carry; the Color32 case below
    // looks for it in the message.
    explicit NamedObjects(const Engine::TypeRegistry& r) : Engine::ReadContext(r, "test.json") {}
    // A JSON null resolves to a null pointer, while a name missing from the map is an error. The
    // iterator is dereferenced straight after Fail, so this relies on Fail throwing and not
    // returning.
    Engine::Object* ResolveReference(const json& value) override {
        if (value.is_null()) return nullptr;
        const auto it = objects.find(value.at("ref").get<std::string>());
        if (it == objects.end()) Fail("unknown reference");
        return it->second;
    }
    // Plain pointers that own nothing: the test keeps the objects alive for as long as fields are
    // read or used.
    std::map<std::string, Engine::Object*> objects;
};

// A behaviour of the game with a reference field, as content would declare one.
struct SpeedUser : Engine::Behaviour {
    FloatReference speed;
};

struct RegistrationTest : testing::Test {
    Engine::TypeRegistry registry;
    // Built from the registry, so it has to stay declared after it; members are initialised in
    // declaration order.
    NamedObjects context{registry};
    RegistrationTest() {
        RegisterTypes(registry);
        registry.Component<SpeedUser>("SpeedUser").Field("speed", &SpeedUser::speed);
    }

    // Makes an object by its registered name and hands it over as T. An unknown name or a
    // mismatched class throws, which fails the test with the name in the message instead of
    // crashing on a null pointer.
    template <class T>
    std::unique_ptr<T> Create(std::string_view type) {
        const Engine::TypeInfo* info = registry.Find(type);
        if (!info) throw std::runtime_error("not registered: " + std::string(type));
        auto object = info->Create();
        auto* typed = dynamic_cast<T*>(object.get());
        if (!typed) throw std::runtime_error("wrong type made for " + std::string(type));
        // Ownership is given up after the cast has been checked, so an object of the wrong class
        // is still freed by the first pointer when the throw above happens.
        object.release();
        return std::unique_ptr<T>(typed);
    }
    void Set(Engine::Object& o, std::string_view field, const json& value) {
        registry.SetField(o, field, value, context);
    }
};

}  // namespace

// Builds the expected names by joining prefixes and suffixes: 20 event types give 40 names, 25
// value types give 75, and with the 7 single names that makes 122. A new value type belongs in the
// matching prefix list, which then covers its whole family.
TEST_F(RegistrationTest, EveryTypeContentNamesIsRegisteredUnderItsOwnName) {
    const std::vector<std::string> prefixes = {"Bool",  "Byte",   "SByte",  "Char",   "Short",
                                               "UShort", "Int",   "UInt",   "Long",   "ULong",
                                               "Float", "Double", "String", "Vector2", "Vector3",
                                               "Vector4", "Quaternion"};
    std::vector<std::pair<std::string, Engine::TypeKind>> expected = {
        {"GameEvent", Engine::TypeKind::Asset},       {"GameEventListener", Engine::TypeKind::Component},
        {"Relay_Settings", Engine::TypeKind::Asset},  {"SceneInfo", Engine::TypeKind::Record},
        {"GameEventBase", Engine::TypeKind::Abstract}, {"BaseVariable", Engine::TypeKind::Abstract},
        {"BaseCollection", Engine::TypeKind::Abstract},
    };
    std::vector<std::string> eventTypes = prefixes;
    // These three have events as well as variables. The other extra value types further down, such
    // as Color or Scene, are expected as variables, collections and references but not as events.
    for (const char* t : {"Entity", "Transform", "Object"}) eventTypes.push_back(t);
    for (const auto& p : eventTypes) {
        expected.emplace_back(p + "GameEvent", Engine::TypeKind::Asset);
        expected.emplace_back(p + "GameEventListener", Engine::TypeKind::Component);
    }
    std::vector<std::string> valueTypes = prefixes;
    for (const char* t : {"Color", "Color32", "Entity", "Transform", "Object", "AnimationCurve", "AudioClip", "Scene"})
        valueTypes.push_back(t);
    for (const auto& p : valueTypes) {
        expected.emplace_back(p + "Variable", Engine::TypeKind::Asset);
        expected.emplace_back(p + "Collection", Engine::TypeKind::Asset);
        expected.emplace_back(p + "Reference", Engine::TypeKind::Record);
    }
    for (const auto& [name, kind] : expected) {
        SCOPED_TRACE(name);
        const Engine::TypeInfo* info = registry.Find(name);
        // Stops the whole test at the first missing name, since the checks below dereference the
        // pointer.
        ASSERT_NE(info, nullptr);
        // The lookup uses the short name while the registered name carries the "Relay." prefix, so
        // content may leave the prefix out.
        EXPECT_EQ(info->Name(), "Relay." + name);
        EXPECT_EQ(info->Kind(), kind);
        // Records and abstract types are left out of this check; assets and components must be
        // creatable by name.
        if (kind == Engine::TypeKind::Asset || kind == Engine::TypeKind::Component) {
            EXPECT_TRUE(info->CanCreate());
        }
    }
    // The base links matter as well as the names: a variable counts as an event, so it can be used
    // where a GameEventBase is expected.
    EXPECT_TRUE(registry.Find("IntGameEvent")->IsA(*registry.Find("GameEventBase")));
    EXPECT_TRUE(registry.Find("FloatVariable")->IsA(*registry.Find("GameEventBase")));
    EXPECT_TRUE(registry.Find("IntCollection")->IsA(*registry.Find("RelayBaseObject")));
}

TEST_F(RegistrationTest, VariablesAreConfiguredAndAssignedFromContent) {
    auto v = Create<IntVariable>("IntVariable");
    Set(*v, "_isClamped", true);
    Set(*v, "_minClampedValue", 0);
    Set(*v, "_maxClampedValue", 10);
    Set(*v, "DeveloperDescription", "the score");
    // Arguments travel as a JSON array, one element per parameter. The 15 meets the maximum of 10
    // set above, so a call from content is clamped just as a direct call would be.
    registry.Call(*v, "SetValue", json::array({15}), context);
    EXPECT_EQ(v->Value(), 10);
    EXPECT_EQ(v->DeveloperDescription, std::string("the score"));

    auto s = Create<StringVariable>("StringVariable");
    Set(*s, "_value", "hello");
    EXPECT_EQ(s->Value(), Text("hello"));
    // Null makes the text absent, which differs from an empty string: the value then holds
    // nothing.
    Set(*s, "_value", nullptr);
    EXPECT_FALSE(s->Value().has_value());

    auto c = Create<Color32Variable>("Color32Variable");
    Set(*c, "_value", json::array({1, 2, 3, 255}));
    EXPECT_EQ(c->Value(), (Color32{1, 2, 3, 255}));
    try {
        // The third component, 300, does not fit the 0 to 255 range of a byte and must be refused,
        // not wrapped to 44.
        Set(*c, "_value", json::array({1, 2, 300, 4}));
        FAIL() << "expected a content error";
    } catch (const Engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
        // The message has to point at the offending element, index 2, besides naming the source.
        EXPECT_NE(std::string(e.what()).find("[2]"), std::string::npos) << e.what();
    }

    auto scene = Create<SceneVariable>("SceneVariable");
    Set(*scene, "_value", {{"_sceneName", "Level1"}, {"_sceneIndex", 1}, {"_isSceneEnabled", true}});
    EXPECT_EQ(scene->Value().SceneName(), "Level1");
    EXPECT_TRUE(scene->Value().IsSceneInBuildSettings());

    auto curve = Create<AnimationCurveVariable>("AnimationCurveVariable");
    Set(*curve, "_value", {{"keys", json::array({{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 2}}})}});
    EXPECT_EQ(curve->Value().keys.size(), 2u);
    // Time 1 is the last key, so the result is that key's value, 2, whatever the interpolation
    // between keys.
    EXPECT_FLOAT_EQ(curve->Value().Evaluate(1), 2);
}

TEST_F(RegistrationTest, ReferencesCollectionsAndHandlesReadFromContent) {
    QuietRuntime q;
    Engine::Entity& knife = q.runtime.Scenes().CreateScene("T").CreateEntity("Knife");
    auto speed = Create<FloatVariable>("FloatVariable");
    speed->_value = 4;
    context.objects = {{"speed", speed.get()}, {"knife", &knife}};

    SpeedUser user;
    // The constant 1 and the variable's 4 differ on purpose: reading 4 shows that with
    // _useConstant false the value comes from the variable.
    Set(user, "speed", {{"_useConstant", false}, {"_constantValue", 1}, {"_variable", {{"ref", "speed"}}}});
    EXPECT_EQ(user.speed.Value(), 4);
    EXPECT_EQ(user.speed._variable.Get(), speed.get());

    auto transform = Create<TransformVariable>("TransformVariable");
    // Content names the entity, and the field of transform type takes that entity's transform from
    // it.
    Set(*transform, "_value", {{"ref", "knife"}});
    EXPECT_EQ(transform->Value().Get(), &knife.GetTransform());

    auto list = Create<IntCollection>("IntCollection");
    Set(*list, "_list", json::array({3, 1}));
    // Add skips a value that is already in the list, while Insert does not. From {3, 1}, adding 1
    // changes nothing and inserting 1 at index 0 gives {1, 3, 1}.
    registry.Call(*list, "Add", json::array({1}), context);
    registry.Call(*list, "Insert", json::array({0, 1}), context);
    EXPECT_EQ(list->ToArray(), (std::vector<int>{1, 3, 1}));

    auto scenes = Create<SceneCollection>("SceneCollection");
    auto level = Create<SceneVariable>("SceneVariable");
    context.objects["level"] = level.get();
    Set(*scenes, "_list", json::array({{{"ref", "level"}}}));
    // The elements of a scene collection are handles to scene variables, not scene values, so the
    // comparison is by identity.
    EXPECT_EQ((*scenes)[0].Get(), level.get());
}

TEST_F(RegistrationTest, AudioClipVariablesAndCollectionsReadAudioClipsOnly) {
    Engine::AudioClip chop("Chop", 8000, {});
    auto won = Create<GameEvent>("GameEvent");
    auto knife = Engine::Entity::CreateDetached("Knife");
    context.objects = {{"chop", &chop}, {"won", won.get()}, {"knife", knife.get()}};
    auto clip = Create<AudioClipVariable>("AudioClipVariable");
    auto clips = Create<AudioClipCollection>("AudioClipCollection");
    // The two refused objects are wrong in different ways: one is another kind of asset, the other
    // an entity.
    const struct {
        const char* ref;
        bool accepted;
    } cases[] = {{"chop", true}, {"won", false}, {"knife", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        // Resets both targets before each case, so the emptiness checked after a refusal cannot be
        // confused with the clip left by the accepted case.
        clip->_value = nullptr;
        clips->Clear();
        const json ref = {{"ref", c.ref}};
        if (c.accepted) {
            Set(*clip, "_value", ref);
            Set(*clips, "_list", json::array({ref}));
            EXPECT_EQ(clip->Value().Get(), &chop);
            EXPECT_EQ(clips->ToArray(), std::vector<AudioClipHandle>{&chop});
        } else {
            EXPECT_THROW(Set(*clip, "_value", ref), Engine::ContentError);
            EXPECT_THROW(Set(*clips, "_list", json::array({ref})), Engine::ContentError);
            EXPECT_TRUE(clip->Value().Empty());
            EXPECT_EQ(clips->Count(), 0u);
        }
    }
}

TEST_F(RegistrationTest, ListenersWiredInContentRespondThroughTheirResponseLists) {
    QuietRuntime q;
    Engine::Entity& holder = q.runtime.Scenes().CreateScene("T").CreateEntity("Listeners");
    // The holder stays inactive while the listeners are added, so both begin listening together at
    // SetActive(true), with their fields already set.
    holder.SetActive(false);
    auto scored = Create<IntGameEvent>("IntGameEvent");
    auto won = Create<GameEvent>("GameEvent");
    auto ended = Create<GameEvent>("GameEvent");
    auto score = Create<IntVariable>("IntVariable");
    context.objects = {{"scored", scored.get()}, {"won", won.get()}, {"ended", ended.get()}, {"score", score.get()}};

    // A typed listener passing the raised value on, and a no-argument one raising another event.
    auto typed = Create<IntGameEventListener>("IntGameEventListener");
    Set(*typed, "_event", {{"ref", "scored"}});
    // With passArgs the raised 7 goes on to SetValue as its argument. The other listener's entry
    // leaves it out because its Raise takes nothing.
    Set(*typed, "response", json::array({{{"target", {{"ref", "score"}}}, {"operation", "SetValue"}, {"passArgs", true}}}));
    auto plain = Create<GameEventListener>("GameEventListener");
    Set(*plain, "_event", {{"ref", "won"}});
    Set(*plain, "startDuration", 0.5);
    Set(*plain, "_response", json::array({{{"target", {{"ref", "ended"}}}, {"operation", "Raise"}}}));
    holder.AddComponent(std::move(typed));
    holder.AddComponent(std::move(plain));
    holder.SetActive(true);

    int endings = 0;
    struct Counter : Engine::Object {
        int* n;
        void Count() { ++*n; }
    } counter;
    counter.n = &endings;
    // Counts the raises of the second event, which nothing but the response list of the plain
    // listener raises here.
    ended->AddListener(Action::Bind<&Counter::Count>(counter));

    scored->Raise(7);
    won->Raise();
    // Raising does not run the responses on the spot; the score is still 0 until the runtime is
    // stepped.
    EXPECT_EQ(score->Value(), 0);
    q.runtime.Step(0.25f);
    EXPECT_EQ(score->Value(), 7);
    // The plain listener waits 0.5 s: after the first step 0.25 s have passed and nothing is
    // heard, and the second step reaches 0.5 s.
    EXPECT_EQ(endings, 0);
    q.runtime.Step(0.25f);
    EXPECT_EQ(endings, 1);

    // A typed event's value can also be raised from a stored argument.
    registry.Call(*scored, "Raise", json::array({3}), context);
    // A step of zero length is enough to deliver a response that has no start delay.
    q.runtime.Step(0.0f);
    EXPECT_EQ(score->Value(), 3);
}

// Callback lists of each shape, wired from content to a typed event.
struct Wiring : Engine::Behaviour {
    Engine::CallbackList<> none;
    Engine::CallbackList<int> one;
    // Passes a float where the int event takes an int, for the refused case below.
    Engine::CallbackList<float> other;
};

// Raise has two forms, with and without a value, and the arguments of the list entry decide which
// one is bound. The probe writes "T:" entries when called with a value and "N:" entries without,
// so the journal shows the form that ran.
TEST_F(RegistrationTest, ATypedEventsNoArgumentOperationsAreReachableFromContentBesideRaiseWithAValue) {
    registry.Component<Wiring>("Wiring").Field("none", &Wiring::none).Field("one", &Wiring::one).Field("other", &Wiring::other);
    EventsTest::Journal journal;
    EventsTest::Probe probe(journal, "p");
    auto scored = Create<IntGameEvent>("IntGameEvent");
    context.objects = {{"scored", scored.get()}};
    // Runs one entry from start to end: a new Wiring is read from JSON with the event as target,
    // its list is invoked and a copy of the journal returned. The probe is added under both
    // interfaces for the call and removed again, or the next case would start with old
    // registrations.
    const auto wire = [&](const char* list, const json& call) {
        Wiring wiring;
        json c = call;
        c["target"] = {{"ref", "scored"}};
        Set(wiring, list, json::array({c}));
        journal.clear();
        // The probe implements both interfaces, so the cast is needed to select the AddListener
        // overload.
        scored->AddListener(static_cast<IGameEventListener&>(probe));
        scored->AddListener(static_cast<ITypedGameEventListener<int>&>(probe));
        if (std::string(list) == "none") wiring.none.Invoke();
        else wiring.one.Invoke(6);
        // In the RemoveAll case this listener is already gone, so removing an absent one must do
        // no harm.
        scored->RemoveListener(static_cast<IGameEventListener&>(probe));
        scored->RemoveListener(static_cast<ITypedGameEventListener<int>&>(probe));
        return journal;
    };
    using J = EventsTest::Journal;
    // A raise with a value reaches typed receivers first and then the no-argument ones; a raise
    // without a value reaches the no-argument ones alone.
    const J unit{"N:p"}, typed5{"T:p=5", "N:p"}, typed6{"T:p=6", "N:p"};
    const struct {
        const char* list;
        json call;
        J heard;
    } cases[] = {
        {"none", {{"operation", "Raise"}}, unit},
        {"none", {{"operation", "Raise"}, {"args", json::array()}}, unit},
        {"none", {{"operation", "Raise"}, {"passArgs", true}}, unit},
        {"none", {{"operation", "Raise"}, {"args", {5}}}, typed5},
        {"one", {{"operation", "Raise"}, {"passArgs", true}}, typed6},
        {"one", {{"operation", "Raise"}}, unit},
        {"none", {{"operation", "RemoveAll"}}, J{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.dump());
        EXPECT_EQ(wire(c.list, c.call), c.heard);
    }

    // RemoveAll from content forgets the no-argument receivers and keeps the typed ones.
    scored->AddListener(static_cast<IGameEventListener&>(probe));
    scored->AddListener(static_cast<ITypedGameEventListener<int>&>(probe));
    // Null stands for an empty argument list here.
    registry.Call(*scored, "RemoveAll", nullptr, context);
    journal.clear();
    scored->Raise(1);
    EXPECT_EQ(journal, J{"T:p=1"});
    scored->RemoveListener(static_cast<ITypedGameEventListener<int>&>(probe));

    // Other argument lists stay errors that say what Raise takes.
    const struct {
        const char* list;
        json call;
        const char* message;
    } refused[] = {
        {"none", {{"operation", "Raise"}, {"args", {1, 2}}}, "expected 1 argument, got 2"},
        {"other", {{"operation", "Raise"}, {"passArgs", true}}, "\"Raise\" takes (int) but the list passes (float)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.call.dump());
        Wiring wiring;
        json call = c.call;
        call["target"] = {{"ref", "scored"}};
        try {
            Set(wiring, c.list, json::array({call}));
            // Records the failure without leaving the test, so the remaining case still runs.
            ADD_FAILURE() << "no error";
        } catch (const Engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(RegistrationTest, SettingsAreReadFromContent) {
    auto settings = Create<Relay_Settings>("Relay_Settings");
    // Content has to use the key exactly as the field is registered, although the getter spells
    // the word differently.
    Set(*settings, "_defualtCreateAssetMenuOrder", 7);
    Set(*settings, "_codeGenerationTargetDirectory", "Generated");
    EXPECT_EQ(settings->DefaultCreateAssetMenuOrder(), 7);
    EXPECT_EQ(settings->CodeGenerationTargetDirectory(), "Generated");
}
