/*
 * Drives the type registry from the outside: JSON values go in through SetField or Call, and the
 * tests look at the C++ object or at the exact error text that comes back. The fixture registers
 * the shared types and names its object, so messages from calls without a context begin with the
 * registered type name and that object name. Tests that need references pass a TableContext
 * instead. Some tests register small local types on top, to check default bases, overloads by
 * argument count and refused registrations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/SceneManager.h"
#include "TestTypes.h"

namespace ReflectTests {
namespace {

using Engine::ContentError;
using nlohmann::json;

// GoogleTest builds a new fixture for each test, so every test starts with its own registry and
// default field values. Types registered inside one test therefore cannot clash with another
// test's names.
class RegistryTest : public ::testing::Test {
protected:
    // Settings goes first because LoudSettings names it as its base, and an unregistered base is
    // refused. The name "S" is the one quoted in the expected messages.
    RegistryTest() {
        Settings::Register(registry);
        LoudSettings::Register(registry);
        settings.SetName("S");
    }
    Engine::TypeRegistry registry;
    Settings settings;
};

// A quaternion and its negation describe the same rotation, so the sign of the dot product is
// dropped. A threshold of 0.9999 lets the two rotations differ by about 1.6 degrees.
bool Near(const Engine::Quaternion& a, const Engine::Quaternion& b) {
    return std::abs(glm::dot(a, b)) > 0.9999f;
}

// The check receives the whole object, so one case can look at several members, as the range cases
// do.
struct FieldCase {
    const char* field;
    const char* value;
    std::function<bool(const Settings&)> holds;
};

// All cases write to the same object in table order, so a later case starts from what earlier ones
// left behind.
TEST_F(RegistryTest, SetsEveryKindOfFieldFromJson) {
    // Order matters where a case must show a change: mode becomes Fast before 1 sets it back to
    // Slow, names is filled before [] empties it, and nickname is set before null clears it. The
    // integers sit on awkward values: -9007199254740993 is one step past what a double can hold
    // exactly, and 18446744073709551615 is the largest 64-bit unsigned value. A rotation of three
    // numbers is Euler degrees; four numbers are a quaternion with w last, so 0.7071 in z and w
    // means 90 degrees about z.
    const FieldCase cases[] = {
        {"flag", "true", [](const Settings& s) { return s.flag; }},
        {"tiny", "-128", [](const Settings& s) { return s.tiny == -128; }},
        {"port", "65535", [](const Settings& s) { return s.port == 65535; }},
        {"big", "-9007199254740993", [](const Settings& s) { return s.big == -9007199254740993LL; }},
        {"huge", "18446744073709551615", [](const Settings& s) { return s.huge == 18446744073709551615ULL; }},
        {"ratio", "0.25", [](const Settings& s) { return s.ratio == 0.25f; }},
        {"ratio", "3", [](const Settings& s) { return s.ratio == 3.0f; }},
        {"precise", "0.1", [](const Settings& s) { return s.precise == 0.1; }},
        {"label", "\"hello\"", [](const Settings& s) { return s.label == "hello"; }},
        {"letter", "\"\xC3\xA9\"", [](const Settings& s) { return s.letter == u'\u00e9'; }},
        {"letter", "65", [](const Settings& s) { return s.letter == u'A'; }},
        {"v2", "[1, 2]", [](const Settings& s) { return s.v2 == Engine::Vector2(1, 2); }},
        {"v3", "{\"x\": 1, \"y\": 2, \"z\": 3}", [](const Settings& s) { return s.v3 == Engine::Vector3(1, 2, 3); }},
        {"v4", "[1, 2, 3, 4]", [](const Settings& s) { return s.v4 == Engine::Vector4(1, 2, 3, 4); }},
        {"rotation", "[0, 90, 0]",
         [](const Settings& s) { return Near(s.rotation, Engine::EulerToQuaternion({0, 90, 0})); }},
        {"rotation", "[0, 0, 0.70710678, 0.70710678]",
         [](const Settings& s) { return Near(s.rotation, Engine::EulerToQuaternion({0, 0, 90})); }},
        {"tint", "[1, 0.5, 0]", [](const Settings& s) { return s.tint == Engine::Color{1, 0.5f, 0, 1}; }},
        {"tint", "{\"r\": 0, \"g\": 0, \"b\": 1, \"a\": 0.5}",
         [](const Settings& s) { return s.tint == Engine::Color{0, 0, 1, 0.5f}; }},
        {"area", "{\"x\": 1, \"y\": 2, \"width\": 3, \"height\": 4}",
         [](const Settings& s) { return s.area == Engine::Rect{1, 2, 3, 4}; }},
        {"mode", "\"Fast\"", [](const Settings& s) { return s.mode == Mode::Fast; }},
        {"mode", "1", [](const Settings& s) { return s.mode == Mode::Slow; }},
        {"names", "[\"a\", \"b\"]", [](const Settings& s) { return s.names == std::vector<std::string>{"a", "b"}; }},
        {"names", "[]", [](const Settings& s) { return s.names.empty(); }},
        {"range", "{\"max\": 9, \"steps\": [1, 2]}",
         [](const Settings& s) { return s.range.min == 0 && s.range.max == 9 && s.range.steps == std::vector<int>{1, 2}; }},
        {"ranges", "[{\"min\": 1}, {\"min\": 2, \"max\": 3}]",
         [](const Settings& s) {
             // The first element gives only min, so its max stays at the default of 1 from Range.
             return s.ranges.size() == 2 && s.ranges[0].min == 1 && s.ranges[0].max == 1 && s.ranges[1].max == 3;
         }},
        {"other", "null", [](const Settings& s) { return !s.other.IsSet(); }},
        {"nickname", "\"Bo\"", [](const Settings& s) { return s.nickname == "Bo"; }},
        {"nickname", "null", [](const Settings& s) { return !s.nickname.has_value(); }},
        {"limit", "null", [](const Settings& s) { return !s.limit.has_value(); }},
        {"limit", "7", [](const Settings& s) { return s.limit == 7; }},
        {"share", "\"25%\"", [](const Settings& s) { return s.share.fraction == 0.25f; }},
    };
    // Several fields appear more than once in the table, so the trace carries the value as well as
    // the field name.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        registry.SetField(settings, c.field, json::parse(c.value));
        EXPECT_TRUE(c.holds(settings));
    }
}

// The message is the full text of the exception, prefix included, so a change of wording in the
// registry must be matched here.
struct ErrorCase {
    const char* field;
    const char* value;
    const char* message;
};

// The path in each message leads to the innermost bad value: an index for an array element, a
// dotted name for a member. In "ranges[1].mx" the second element of the array holds the unknown
// key.
TEST_F(RegistryTest, RejectsValuesThatDoNotFitWithTheirPlace) {
    // The cases pin down that values are not converted loosely: 1 is no boolean, 1.5 no integer,
    // and the string "3" no number. 1e300 is a fine double but too large for a float, so ratio
    // refuses it.
    const ErrorCase cases[] = {
        {"flag", "1", "Tests.Settings 'S': flag: expected a boolean"},
        {"tiny", "300", "Tests.Settings 'S': tiny: value 300 is out of range (-128..127)"},
        {"port", "-1", "Tests.Settings 'S': port: value -1 is out of range (0..65535)"},
        {"big", "1.5", "Tests.Settings 'S': big: expected an integer"},
        {"ratio", "\"fast\"", "Tests.Settings 'S': ratio: expected a number"},
        {"ratio", "1e300", "Tests.Settings 'S': ratio: value 1e+300 is out of range for a float"},
        {"label", "7", "Tests.Settings 'S': label: expected a string"},
        {"letter", "\"ab\"", "Tests.Settings 'S': letter: expected a single character"},
        {"v3", "[1, 2]", "Tests.Settings 'S': v3: expected an array of 3 numbers"},
        {"v3", "[1, 2, \"3\"]", "Tests.Settings 'S': v3[2]: expected a number"},
        {"v3", "{\"x\": 1, \"y\": 2}", "Tests.Settings 'S': v3.z: missing"},
        {"v3", "{\"x\": 1, \"y\": 2, \"z\": 3, \"q\": 4}", "Tests.Settings 'S': v3.q: unknown key"},
        {"rotation", "[0, 0, 0, 0]", "Tests.Settings 'S': rotation: a rotation quaternion cannot be zero"},
        {"tint", "[1]", "Tests.Settings 'S': tint: expected a colour [r, g, b] or [r, g, b, a]"},
        {"mode", "\"Medium\"", "Tests.Settings 'S': mode: unknown value \"Medium\" for Tests.Mode (one of Slow, Fast)"},
        {"mode", "true", "Tests.Settings 'S': mode: expected a name or a number"},
        {"names", "\"a\"", "Tests.Settings 'S': names: expected an array"},
        {"names", "[\"a\", 2]", "Tests.Settings 'S': names[1]: expected a string"},
        {"ranges", "[{\"min\": 1}, {\"mx\": 2}]", "Tests.Settings 'S': ranges[1].mx: unknown field on Tests.Range"},
        {"range", "[1, 2]", "Tests.Settings 'S': range: expected an object"},
        {"other", "{\"ref\": \"x\"}", "Tests.Settings 'S': other: references cannot be resolved here"},
        {"missing", "1", "Tests.Settings 'S': missing: unknown field on Tests.Settings"},
        {"limit", "\"many\"", "Tests.Settings 'S': limit: expected an integer"},
        {"share", "0.5", "Tests.Settings 'S': share: expected a percentage such as \"50%\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        try {
            registry.SetField(settings, c.field, json::parse(c.value));
            // Reached only when SetField accepted the value. ADD_FAILURE does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            // With a std::string on one side the comparison is by characters rather than by
            // pointer.
            EXPECT_EQ(e.what(), std::string(c.message));
        }
    }
}

TEST_F(RegistryTest, RejectsNumbersThatAreNotFinite) {
    try {
        // JSON text has no spelling for infinity, so the value is built directly from a double
        // instead of being parsed.
        registry.SetField(settings, "precise", json(std::numeric_limits<double>::infinity()));
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "Tests.Settings 'S': precise: expected a finite number");
    }
}

// The first element is valid and the second is not, so a reader that filled the field as it went
// would leave "a" behind. Finding "kept" shows that the field is replaced only once the whole
// array has been read.
TEST_F(RegistryTest, ARefusedArrayLeavesTheFieldAsItWas) {
    settings.names = {"kept"};
    EXPECT_THROW(registry.SetField(settings, "names", json::parse(R"(["a", 1])")), ContentError);
    EXPECT_EQ(settings.names, std::vector<std::string>{"kept"});
}

TEST_F(RegistryTest, ResolvesReferencesThroughTheContextAndChecksTheirType) {
    Settings target;
    target.SetName("T");
    auto entity = Engine::Entity::CreateDetached("Holder");
    // The table holds plain pointers, so target and entity have to stay alive while the context is
    // in use.
    TableContext context(registry, {{"t", &target}, {"e", entity.get()}});
    registry.SetField(settings, "other", json{{"ref", "t"}}, context);
    EXPECT_EQ(&settings.other.Get(), &target);
    // The same context serves both kinds of reference field: other is a Ref and holder is a
    // Handle.
    registry.SetField(settings, "holder", json{{"ref", "e"}}, context);
    EXPECT_EQ(settings.holder.Get(), entity.get());

    try {
        // The entity is found in the table, so the lookup succeeds and it is the type check for
        // the field that fails.
        registry.SetField(settings, "other", json{{"ref", "e"}}, context);
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        // With an explicit context the message starts with that context's source name,
        // "test.json", in place of the object's type and name.
        EXPECT_STREQ(e.what(), "test.json: other: expected a reference to Settings, got Entity 'Holder'");
    }
}

// A lookup that finds nothing, or more than one match for a short name, gives null rather than an
// error.
TEST_F(RegistryTest, FindsTypesByFullNameShortNameAndClass) {
    EXPECT_EQ(registry.Find("Tests.Settings"), registry.Find<Settings>());
    // Only one registered name ends in ".Range", so the short form is enough.
    EXPECT_EQ(registry.Find("Range"), registry.Find<Range>());
    // Two types end in ".Settings", so the short name is ambiguous.
    EXPECT_EQ(registry.Find("Settings"), nullptr);
    EXPECT_EQ(registry.Find("Nothing"), nullptr);
    EXPECT_EQ(registry.TypeOf(settings), registry.Find<Settings>());

    const Engine::TypeInfo& loud = *registry.Find<LoudSettings>();
    // IsA follows the whole chain of bases: LoudSettings reaches Object through Settings. It does
    // not work downwards, so Settings is not a LoudSettings.
    EXPECT_TRUE(loud.IsA(*registry.Find<Settings>()));
    EXPECT_TRUE(loud.IsA(*registry.Find<Engine::Object>()));
    EXPECT_FALSE(registry.Find<Settings>()->IsA(loud));
    EXPECT_EQ(loud.Kind(), Engine::TypeKind::Asset);
    // The abstract kind goes with the factory test below, where Entity cannot be created.
    EXPECT_EQ(registry.Find<Engine::Entity>()->Kind(), Engine::TypeKind::Abstract);
}

TEST_F(RegistryTest, DerivedTypesInheritFieldsAndOperations) {
    LoudSettings loud;
    // This field is registered on Settings only, so the lookup has to climb from LoudSettings to
    // its base.
    registry.SetField(loud, "label", "x");
    registry.SetField(loud, "volume", 11);
    registry.Call(loud, "Add", json::array({4}));
    // Shout adds "!" and hands the text to the inherited Append, which is why lastText ends up as
    // "hey!".
    registry.Call(loud, "Shout", json::array({"hey"}));
    EXPECT_EQ(loud.label, "x");
    EXPECT_EQ(loud.volume, 11);
    EXPECT_EQ(loud.added, 4);
    EXPECT_EQ(loud.lastText, "hey!");

    const auto fields = registry.Find<LoudSettings>()->AllFields();
    // An assertion that stops the test is needed here, because front and back on an empty list are
    // undefined.
    ASSERT_FALSE(fields.empty());
    // Base fields come before the type's own: "flag" is the first one Settings registers and
    // "volume" the only one LoudSettings adds.
    EXPECT_EQ(fields.front()->name, "flag");
    EXPECT_EQ(fields.back()->name, "volume");
    // Inheritance goes one way, so a base does not see the fields of its derived types.
    EXPECT_EQ(registry.Find<Settings>()->FindField("volume"), nullptr);
}

TEST_F(RegistryTest, ComponentsAndAssetsDefaultToTheEngineBases) {
    struct Widget : Engine::Behaviour {};
    struct Part : Engine::Component {};
    // Both types go through the same Component call without naming a base; the registry picks
    // Behaviour or Component from the C++ class itself.
    registry.Component<Widget>("Tests.Widget");
    registry.Component<Part>("Tests.Part");
    EXPECT_EQ(registry.Find<Widget>()->Base(), registry.Find<Engine::Behaviour>());
    EXPECT_EQ(registry.Find<Part>()->Base(), registry.Find<Engine::Component>());
    // Widget registers no operations, so finding this one proves that the default base is really
    // searched.
    EXPECT_NE(registry.Find<Widget>()->FindOperation("SetEnabled"), nullptr);
    EXPECT_EQ(registry.Find<Settings>()->Base(), registry.Find<Engine::DataAsset>());
    // An explicit base replaces the default.
    EXPECT_EQ(registry.Find<LoudSettings>()->Base(), registry.Find<Settings>());
}

TEST_F(RegistryTest, FactoriesCreateConcreteTypesOnly) {
    const Engine::TypeInfo& type = *registry.Find<LoudSettings>();
    // Create throws for a type that has no factory, so the test stops here if this one has none.
    ASSERT_TRUE(type.CanCreate());
    std::unique_ptr<Engine::Object> made = type.Create();
    // The factory returns a pointer to Object, and the cast checks that the object behind it is of
    // the most derived registered class.
    EXPECT_NE(dynamic_cast<LoudSettings*>(made.get()), nullptr);
    EXPECT_FALSE(registry.Find<Engine::Entity>()->CanCreate());
    EXPECT_THROW(registry.Find<Engine::Entity>()->Create(), Engine::EngineError);
}

// Calls share one object, so the sums build up until Reset.
TEST_F(RegistryTest, CallsOperationsByNameWithStoredArguments) {
    registry.Call(settings, "Add", json::array({5}));
    // 3 * 2.5 is 7.5, cut to 7 on conversion to int; with the 5 from before, added becomes 12.
    registry.Call(settings, "AddScaled", json::array({3, 2.5}));
    EXPECT_EQ(settings.added, 12);
    // An operation without parameters accepts null as its argument list as well as an empty array.
    registry.Call(settings, "Reset", nullptr);
    EXPECT_EQ(settings.added, 0);
    registry.Call(settings, "Toggle", json::array());  // a return value is ignored
    EXPECT_TRUE(settings.flag);

    auto entity = Engine::Entity::CreateDetached("Before");
    TableContext context(registry, {{"e", entity.get()}});
    // Arguments that are references are resolved through the context, just like reference fields.
    registry.Call(settings, "Point", json::parse(R"([{"ref": "e"}])"), context);
    EXPECT_EQ(settings.lastObject, entity.get());
    registry.Call(settings, "Rename", json::parse(R"([{"ref": "e"}, "After"])"), context);
    EXPECT_EQ(entity->Name(), "After");
    // Point takes a pointer, so null is a valid argument and arrives as nullptr.
    registry.Call(settings, "Point", json::array({nullptr}), context);
    EXPECT_EQ(settings.lastObject, nullptr);
}

// Besides member functions, Operation accepts a free function whose first parameter is the object;
// that parameter is not counted among the JSON arguments.
TEST_F(RegistryTest, AFunctionTakingTheObjectFirstServesAsAnOperation) {
    struct Gauge : Engine::DataAsset {
        float level = 0;
        void Set(int v) { level = static_cast<float>(v); }
        void Set(float v) { level = v; }
    };
    // Set is overloaded, so the cast has to select the int version. The plus sign turns the
    // captureless lambda into a plain function pointer.
    registry.Asset<Gauge>("Tests.Gauge")
        .Operation("SetInt", static_cast<void (Gauge::*)(int)>(&Gauge::Set))
        .Operation("Half", +[](Gauge& g, float v) { g.Set(v / 2); });
    Gauge gauge;
    registry.Call(gauge, "SetInt", json::array({4}));
    EXPECT_EQ(gauge.level, 4.0f);
    // The JSON integer 3 is accepted for the float parameter, and 3 / 2 is done in float, giving
    // 1.5.
    registry.Call(gauge, "Half", json::array({3}));
    EXPECT_EQ(gauge.level, 1.5f);
}

// Lookup goes by name and number of arguments together, across the type and its base, so the
// derived one-argument Tick does not hide the base's Tick without arguments.
TEST_F(RegistryTest, OneNameServesOperationsOfEachArityAndTheArgumentsChoose) {
    struct Meter : Engine::DataAsset {
        std::vector<std::string> heard;
        void Tick() { heard.push_back("Tick()"); }
        void TickBy(int v) { heard.push_back("Tick(" + std::to_string(v) + ")"); }
    };
    // The derived type adds a one-argument Tick beside the base's, as a typed event adds Raise(value).
    struct FineMeter : Meter {};
    registry.Asset<Meter>("Tests.Meter").Operation("Tick", &Meter::Tick);
    registry.Asset<FineMeter>("Tests.FineMeter").Base<Meter>().Operation("Tick", &Meter::TickBy);
    FineMeter meter;
    meter.SetName("M");
    TableContext context(registry, {{"m", &meter}});
    // Fixed "args" decide the count by themselves. With "passArgs" the values given to Invoke
    // decide: 9 reaches TickBy, while a list without arguments falls back to Tick. Without either
    // key the 9 is dropped and Tick runs.
    const struct {
        const char* call;
        int passed;  // what the list passes: -1 for a no-argument list
        const char* heard;
    } cases[] = {
        {R"({"target": {"ref": "m"}, "operation": "Tick"})", -1, "Tick()"},
        {R"({"target": {"ref": "m"}, "operation": "Tick", "args": []})", -1, "Tick()"},
        {R"({"target": {"ref": "m"}, "operation": "Tick", "args": [4]})", -1, "Tick(4)"},
        {R"({"target": {"ref": "m"}, "operation": "Tick", "passArgs": true})", -1, "Tick()"},
        {R"({"target": {"ref": "m"}, "operation": "Tick", "passArgs": true})", 9, "Tick(9)"},
        {R"({"target": {"ref": "m"}, "operation": "Tick"})", 9, "Tick()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // One meter serves all cases, so what it heard before must go or the comparison would see
        // earlier calls.
        meter.heard.clear();
        const json calls = json::array({json::parse(c.call)});
        // The argument types of a CallbackList are fixed at compile time, so the table value can
        // only choose between two separately typed lists.
        if (c.passed < 0) {
            Engine::CallbackList<> list;
            list.Read(calls, context);
            list.Invoke();
        } else {
            Engine::CallbackList<int> list;
            list.Read(calls, context);
            list.Invoke(c.passed);
        }
        EXPECT_EQ(meter.heard, std::vector<std::string>{c.heard});
    }
    meter.heard.clear();
    // Direct calls choose in the same way: null counts as no arguments, and a one-element array
    // selects TickBy.
    registry.Call(meter, "Tick", nullptr);
    registry.Call(meter, "Tick", json::array({2}));
    EXPECT_EQ(meter.heard, (std::vector<std::string>{"Tick()", "Tick(2)"}));
    // Without one of the given arity, the nearest of the name says what it expects.
    try {
        // Two arguments match neither the version with none nor the one with one; the one-argument
        // version is nearer, so its expectation is reported.
        registry.Call(meter, "Tick", json::array({1, 2}));
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "Tests.FineMeter 'M': args: expected 1 argument, got 2");
    }
    // One name is registered once per arity.
    struct Twice : Engine::DataAsset {
        void Tick() {}
        void Tock() {}
    };
    auto twice = registry.Asset<Twice>("Tests.Twice");
    twice.Operation("Tick", &Twice::Tick);
    // Tock is a different function but also takes no arguments, so the pair of name and count is
    // already taken.
    EXPECT_THROW(twice.Operation("Tick", &Twice::Tock), Engine::EngineError);
}

// The fixture never registers Entity, yet its operations can be called: the registry already knows
// the engine's types.
TEST_F(RegistryTest, CallsTheEngineTypesOperations) {
    auto entity = Engine::Entity::CreateDetached("E");
    registry.Call(*entity, "SetTag", json::array({"Piece"}));
    registry.Call(*entity, "SetLayer", json::array({6}));
    EXPECT_EQ(entity->Tag(), "Piece");
    EXPECT_EQ(entity->Layer(), 6);
}

TEST_F(RegistryTest, RejectsBadCalls) {
    // A null list for Add is reported without "got", whereas a list of the wrong length states its
    // length. Errors in a single argument carry its index, so the bad second argument of AddScaled
    // is args[1].
    const struct {
        const char* operation;
        const char* args;
        const char* message;
    } cases[] = {
        {"Explode", "[]", "Tests.Settings 'S': unknown operation \"Explode\" on Tests.Settings"},
        {"Add", "null", "Tests.Settings 'S': args: expected 1 argument"},
        {"Add", "[1, 2]", "Tests.Settings 'S': args: expected 1 argument, got 2"},
        {"Add", "[\"one\"]", "Tests.Settings 'S': args[0]: expected an integer"},
        {"AddScaled", "[1, true]", "Tests.Settings 'S': args[1]: expected a number"},
        {"Reset", "[1]", "Tests.Settings 'S': args: expected 0 arguments, got 1"},
        {"Add", "5", "Tests.Settings 'S': args: expected an array of arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            registry.Call(settings, c.operation, json::parse(c.args));
            ADD_FAILURE() << "no error";
        } catch (const ContentError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // None of the refused calls may have run, not even the one whose first argument was valid.
    EXPECT_EQ(settings.added, 0);
}

TEST_F(RegistryTest, AStoredObjectArgumentThatDiedIsAClearErrorForReferenceParameters) {
    auto entity = Engine::Entity::CreateDetached("Gone");
    TableContext context(registry, {{"e", entity.get()}});
    settings.SetName("S");
    Engine::CallbackList<> list;
    const Engine::OperationInfo& rename = *registry.Find<Settings>()->FindOperation("Rename");
    // Binding resolves the reference at once, so it must happen while the entity is still alive.
    // The stored call then keeps that resolved argument for later.
    list.AddPersistent(Engine::PersistentCall(&settings, rename, rename.bind(json::parse(R"([{"ref": "e"}, "X"])"), context)));
    // Destroying the entity between binding and invoking is the point of the test.
    entity.reset();
    // Rename takes Entity by reference, which cannot stand for a missing object, so the call
    // throws instead of running.
    EXPECT_THROW(list.Invoke(), Engine::MissingReferenceError);
}

TEST_F(RegistryTest, RegistrationMistakesAreErrors) {
    EXPECT_THROW(registry.Asset<Settings>("Tests.Again"), Engine::EngineError);  // class registered twice
    struct Spare : Engine::DataAsset {
        int id = 0;
        int fine = 0;
    };
    EXPECT_THROW(registry.Asset<Spare>("Tests.Settings"), Engine::EngineError);  // name taken
    // The same class registers without trouble under a free name, so the refused attempt above
    // left nothing behind.
    auto spare = registry.Asset<Spare>("Tests.Spare");
    EXPECT_THROW(spare.Field("id", &Spare::id), Engine::EngineError);  // reserved by content files
    spare.Field("fine", &Spare::fine);
    EXPECT_THROW(spare.Field("fine", &Spare::fine), Engine::EngineError);
    // A declared base that was never registered: the type would silently lose its base's fields and
    // stop counting as a behaviour.
    struct Unlisted : Engine::Behaviour {};
    struct Derived : Unlisted {};
    // Derived is given Behaviour as its default base here, before the explicit base is tried.
    auto derived = registry.Component<Derived>("Tests.Derived");
    try {
        derived.Base<Unlisted>();
        ADD_FAILURE() << "an unregistered base was accepted";
    } catch (const Engine::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("type Tests.Derived: its base"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("is not registered"), std::string::npos) << e.what();
    }
    // The refused Base call leaves the default in place, so the type still counts as a behaviour.
    EXPECT_TRUE(registry.Find<Derived>()->IsA(*registry.Find<Engine::Behaviour>()));
}

// Type names are composed from their parts, as in "array<string>" for a vector of strings, and
// parameters are listed in the order of the C++ signature.
TEST_F(RegistryTest, DescribesFieldTypes) {
    const Engine::TypeInfo& type = *registry.Find<Settings>();
    EXPECT_EQ(type.FindField("ratio")->typeName, "float");
    EXPECT_EQ(type.FindField("names")->typeName, "array<string>");
    EXPECT_EQ(type.FindField("other")->typeName, "Ref<Settings>");
    EXPECT_EQ(type.FindOperation("AddScaled")->params.size(), 2u);
    EXPECT_EQ(type.FindOperation("AddScaled")->params[1].typeName, "float");
}

}  // namespace
}  // namespace ReflectTests
