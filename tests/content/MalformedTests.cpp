/*
 * Checks that broken content is refused with a ContentError whose text names the file, the place
 * in it and the fault. The table-driven test writes a small valid tree to a temporary root, lays
 * one case's files over it and compares the whole message. Separate tests cover the layer limits,
 * entities nested thousands deep, and a scene and an asset whose values are swapped one at a time
 * for other kinds of JSON. In each test the temporary tree must outlive the loader, and the
 * registry must hold the types the content names before loading starts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "ContentTypes.h"

namespace ContentTests {
namespace {

// One row of the table. The two char pointers must refer to string literals or other text that
// lives for the whole run, since gtest copies the row but not the characters.
struct Malformed {
    const char* name;
    // Keys are paths relative to the content root. A key equal to a default file, such as
    // scenes/Main.json, replaces it; a new one, such as assets/counters/Bad.json, adds to the
    // tree.
    std::map<std::string, std::string> files;  // written over a small valid content tree
    // Compared in full, so a change of wording in the loader needs a change here. Paths begin with
    // content/, the last directory of TempContent::Root(), which keeps the varying temporary name
    // out of the text.
    const char* message;
    // Test listings show the case's name rather than its bytes.
    friend void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }
};

// Takes the inside of the entities array, without its brackets. Commas in the argument separate
// entities and so set their index: after four empty objects, an error in the fifth is reported
// under entities[4].
std::string Scene(const std::string& entities) { return R"({"entities": [)" + entities + "]}"; }
// Puts the Button under test at entities[0].components[0], so its errors have a fixed path, and
// adds a second entity with the id lamp as a target for references. The argument must hold at
// least one key: it follows a comma, and an empty string would make the JSON itself invalid.
std::string WithButton(const std::string& fields) {
    return Scene(R"({"name": "B", "components": [{"type": "Button", )" + fields + R"(}]}, {"name": "Lamp", "id": "lamp", "components": [{"type": "Lamp"}]})");
}

// A template whose field holds arrays nested far past any stack's depth; keeping the definition once
// copied it level by level and overflowed the stack.
std::string DeepTemplate() {
    // The count for each side: 200000 opening and 200000 closing brackets. The value is therefore
    // well-formed JSON, and the expected failure is the ordinary "expected a string" at
    // entity.components[0].tag, not a syntax error.
    constexpr std::size_t depth = 200000;
    // The text after the brackets closes, in order, the component, the components array, the
    // entity and the template.
    return R"({"type": "EntityTemplate", "entity": {"name": "X", "components": [{"type": "Lamp", "tag": )" +
           std::string(depth, '[') + std::string(depth, ']') + "}]}}";
}

const Malformed kCases[] = {
    {"bad JSON", {{"scenes/Main.json", "{\"entities\": [\n  {\"name\": \"A\",}\n]}"}},
     "content/scenes/Main.json: line 2, column 16: invalid JSON"},
    {"empty file", {{"scenes/Main.json", ""}}, "content/scenes/Main.json: line 1, column 1: invalid JSON"},
    {"file cut off mid-way", {{"scenes/Main.json", "{\"entities\": [\n  {\"name\": \"A\""}},
     "content/scenes/Main.json: line 2, column 15: invalid JSON"},
    {"bytes that are not UTF-8", {{"scenes/Main.json", "{\"entities\": [{\"name\": \"\xff\xfe\"}]}"}},
     "content/scenes/Main.json: line 1, column 25: invalid JSON"},
    // The JSON parser stops at a NUL byte; what follows must not be silently ignored.
    {"NUL byte", {{"scenes/Main.json", std::string("{\"entities\": []}\0{\"lights\": 1}", 30)}},
     "content/scenes/Main.json: line 1, column 17: invalid JSON"},
    {"duplicate key", {{"scenes/Main.json", R"({"entities": [{"name": "A", "tag": "x", "tag": "y"}]})"}},
     "content/scenes/Main.json: duplicate key \"tag\""},
    // Keys shared by sibling objects are fine; a repeat in an object is caught after its children closed.
    {"duplicate key after nested objects",
     {{"scenes/Main.json", R"({"entities": [{"name": "A"}, {"name": "B", "tag": "t", "children": [{"name": "C", "tag": "c"}], "tag": "u"}]})"}},
     "content/scenes/Main.json: duplicate key \"tag\""},
    {"scene not an object", {{"scenes/Main.json", "[]"}}, "content/scenes/Main.json: expected an object"},
    {"unknown scene key", {{"scenes/Main.json", R"({"entities": [], "lights": []})"}},
     "content/scenes/Main.json: lights: unknown key (a scene has entities)"},
    {"unknown type", {{"scenes/Main.json", Scene(R"({"components": [{"type": "Nope"}]})")}},
     "content/scenes/Main.json: entities[0].components[0].type: unknown type \"Nope\""},
    {"component without type", {{"scenes/Main.json", Scene(R"({"components": [{"id": "x"}]})")}},
     "content/scenes/Main.json: entities[0].components[0]: missing \"type\""},
    {"type not a string", {{"scenes/Main.json", Scene(R"({"components": [{"type": 5}]})")}},
     "content/scenes/Main.json: entities[0].components[0].type: expected a string"},
    {"unknown transform key", {{"scenes/Main.json", Scene(R"({"transform": {"position": [0, 0, 0], "size": 2}})")}},
     "content/scenes/Main.json: entities[0].transform.size: unknown key (a transform has position, rotation, scale)"},
    {"asset type as a component", {{"scenes/Main.json", Scene(R"({"components": [{"type": "Counter"}]})")}},
     "content/scenes/Main.json: entities[0].components[0].type: type Tests.Counter is not a component type"},
    {"unknown field", {{"scenes/Main.json", WithButton(R"("fireOnStrat": true)")}},
     "content/scenes/Main.json: entities[0].components[0].fireOnStrat: unknown field on Tests.Button"},
    {"wrong field type",
     {{"scenes/Main.json", Scene(R"({}, {}, {}, {}, {"components": [{"type": "Probe"}, {"type": "Lamp", "tag": 4}]})")}},
     "content/scenes/Main.json: entities[4].components[1].tag: expected a string"},
    {"wrong entity tag type", {{"scenes/Main.json", Scene(R"({"tag": false})")}},
     "content/scenes/Main.json: entities[0].tag: expected a string"},
    {"unknown entity key", {{"scenes/Main.json", Scene(R"({"colour": "red"})")}},
     "content/scenes/Main.json: entities[0].colour: unknown key (an entity has name, id, tag, layer, active, "
     "transform, components, children)"},
    {"layer out of range", {{"scenes/Main.json", Scene(R"({"layer": 40})")}},
     "content/scenes/Main.json: entities[0].layer: layer 40 is outside 0..31"},
    {"bad rotation", {{"scenes/Main.json", Scene(R"({"transform": {"rotation": [1, 2]}})")}},
     "content/scenes/Main.json: entities[0].transform.rotation: expected Euler angles [x, y, z] or a quaternion "
     "[x, y, z, w]"},
    {"bad child", {{"scenes/Main.json", Scene(R"({"children": [{"name": "ok"}, 5]})")}},
     "content/scenes/Main.json: entities[0].children[1]: expected an object"},
    {"duplicate id", {{"scenes/Main.json", Scene(R"({"id": "a"}, {"children": [{"id": "a"}]})")}},
     "content/scenes/Main.json: entities[1].children[0].id: duplicate id \"a\""},
    {"dangling reference", {{"scenes/Main.json", WithButton(R"("lamp": {"ref": "ghost"})")}},
     "content/scenes/Main.json: entities[0].components[0].lamp: no object with id \"ghost\" in this file"},
    {"reference of the wrong type", {{"scenes/Main.json", WithButton(R"("counter": {"ref": "lamp"})")}},
     "content/scenes/Main.json: entities[0].components[0].counter: expected a reference to Counter, got Entity 'Lamp'"},
    {"missing component on a referenced entity",
     {{"scenes/Main.json", WithButton(R"("lamp": {"ref": "lamp", "component": "Probe"})")}},
     "content/scenes/Main.json: entities[0].components[0].lamp: entity 'Lamp' has no Tests.Probe component"},
    {"malformed reference", {{"scenes/Main.json", WithButton(R"("lamp": "lamp")")}},
     "content/scenes/Main.json: entities[0].components[0].lamp: expected a reference: {\"ref\": id}, "
     "{\"ref\": id, \"component\": type} or {\"asset\": path}"},
    {"asset outside the content root", {{"scenes/Main.json", WithButton(R"("counter": {"asset": "../../build"})")}},
     "content/scenes/Main.json: entities[0].components[0].counter: asset path \"../../build\" escapes the content "
     "root"},
    {"absolute asset path", {{"scenes/Main.json", WithButton(R"("counter": {"asset": "/etc/passwd"})")}},
     "content/scenes/Main.json: entities[0].components[0].counter: asset path \"/etc/passwd\" escapes the content "
     "root"},
    {"missing asset", {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Missing"})")}},
     "content/scenes/Main.json: entities[0].components[0].counter: no asset \"counters/Missing\""},
    {"unknown operation",
     {{"scenes/Main.json",
       WithButton(R"("onFire": [{"target": {"asset": "counters/Good"}, "operation": "Explode"}])")}},
     "content/scenes/Main.json: entities[0].components[0].onFire[0].operation: unknown operation \"Explode\" on "
     "Tests.Counter"},
    {"missing argument",
     {{"scenes/Main.json", WithButton(R"("onFire": [{"target": {"asset": "counters/Good"}, "operation": "Add"}])")}},
     "content/scenes/Main.json: entities[0].components[0].onFire[0].args: expected 1 argument"},
    {"wrong argument type",
     {{"scenes/Main.json",
       WithButton(R"("onFire": [{"target": {"asset": "counters/Good"}, "operation": "Add", "args": ["5"]}])")}},
     "content/scenes/Main.json: entities[0].components[0].onFire[0].args[0]: expected an integer"},
    {"passed argument of the wrong type",
     {{"scenes/Main.json",
       WithButton(R"("onValue": [{"target": {"ref": "lamp"}, "operation": "SetTag", "passArgs": true}])")}},
     "content/scenes/Main.json: entities[0].components[0].onValue[0].operation: \"SetTag\" takes (string) but the "
     "list passes (int)"},
    {"error inside a referenced asset",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", R"({"type": "Counter", "totl": 3})"}},
     "content/assets/counters/Bad.json: totl: unknown field on Tests.Counter"},
    {"asset without a type",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", R"({"total": 3})"}},
     "content/assets/counters/Bad.json: missing \"type\""},
    {"component type as an asset",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", R"({"type": "Lamp"})"}},
     "content/assets/counters/Bad.json: type: type Tests.Lamp is not an asset type"},
    {"asset referring to a scene object",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", R"({"type": "Counter", "next": {"ref": "lamp"}})"}},
     "content/assets/counters/Bad.json: next: an asset can only reference other assets"},
    {"bad JSON in an asset",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", "{\"type\": \"Counter\", \"total\": 01}"}},
     "content/assets/counters/Bad.json: line 1, column 31: invalid JSON"},
    {"number too large for JSON",
     {{"scenes/Main.json", WithButton(R"("counter": {"asset": "counters/Bad"})")},
      {"assets/counters/Bad.json", R"({"type": "Counter", "total": 1e400})"}},
     "content/assets/counters/Bad.json: line 1, column 30: number out of range"},
    {"number too large for JSON in a scene",
     {{"scenes/Main.json", Scene("{\"name\": \"A\",\n \"transform\": {\"position\": [0, -1e400, 0]}}")}},
     "content/scenes/Main.json: line 2, column 32: number out of range"},
    {"vector component beyond a float", {{"scenes/Main.json", Scene(R"({"transform": {"scale": [1, 1e39, 1]}})")}},
     "content/scenes/Main.json: entities[0].transform.scale[1]: value 1e+39 is out of range for a float"},
    {"keyed vector component beyond a float",
     {{"scenes/Main.json", Scene(R"({"transform": {"position": {"x": 0, "y": 0, "z": -3.5e38}}})")}},
     "content/scenes/Main.json: entities[0].transform.position.z: value -3.5e+38 is out of range for a float"},
    {"template with a bad component",
     {{"scenes/Main.json", Scene(R"({"components": [{"type": "Spawner", "what": {"asset": "fx/Bad"}}]})")},
      {"assets/fx/Bad.json", R"({"type": "EntityTemplate", "entity": {"name": "X", "components": [{"type": "Lamp", "buddy": {"ref": "nobody"}}]}})"}},
     "content/assets/fx/Bad.json: entity.components[0].buddy: no object with id \"nobody\" in this file"},
    {"template holding a deeply nested value",
     {{"scenes/Main.json", Scene(R"({"components": [{"type": "Spawner", "what": {"asset": "fx/Bad"}}]})")},
      {"assets/fx/Bad.json", DeepTemplate()}},
     "content/assets/fx/Bad.json: entity.components[0].tag: expected a string"},
    {"template without an entity",
     {{"scenes/Main.json", Scene(R"({"components": [{"type": "Spawner", "what": {"asset": "fx/Bad"}}]})")},
      {"assets/fx/Bad.json", R"({"type": "EntityTemplate"})"}},
     "content/assets/fx/Bad.json: missing \"entity\""},
    {"build list naming a missing scene", {{"build.json", R"({"scenes": ["Main", "Ghost"]})"}},
     "content/build.json: scenes[1]: no scene file content/scenes/Ghost.json"},
    {"build list with a path for a name", {{"build.json", R"({"scenes": ["../Main"]})"}},
     "content/build.json: scenes[0]: invalid scene name \"../Main\""},
    {"build list with a duplicate", {{"build.json", R"({"scenes": ["Main", "Main"]})"}},
     "content/build.json: scenes[1]: duplicate scene \"Main\""},
    {"build list of the wrong shape", {{"build.json", R"({"scenes": "Main"})"}},
     "content/build.json: scenes: expected an array"},
};

/// A component that holds a template, so a scene can reference one.
class Spawner : public Engine::Behaviour {
public:
    Engine::Ref<Engine::EntityTemplate> what{this, "what"};
    static void Register(Engine::TypeRegistry& r) {
        r.Component<Spawner>("Tests.Spawner").Field("what", &Spawner::what);
    }
};

class MalformedTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTest, ReportsTheFileTheFieldAndWhatIsWrong) {
    const Malformed& c = GetParam();
    TempContent temp("malformed");
    // These three files are valid, so the only fault in the tree is the one the case brings.
    // Good.json also gives the callback cases an existing target, letting them fail on the
    // operation or its arguments instead.
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    temp.Write("scenes/Main.json", R"({"entities": []})");
    temp.Write("assets/counters/Good.json", R"({"type": "Counter"})");
    // Must come after the defaults, because the last write to a path wins. In the other order the
    // empty default scene would hide the fault.
    for (const auto& [file, text] : c.files) temp.Write(file, text);

    Engine::TypeRegistry registry;
    RegisterAll(registry);
    // RegisterAll covers only the shared types. Without this line the template cases would report
    // an unknown type instead of the fault in the template.
    Spawner::Register(registry);
    try {
        // The constructor is inside the try too, so an error is checked in the same way whichever
        // call throws it. An exception of another type is not caught here, and gtest reports it as
        // a failure.
        Engine::ContentLoader content(registry, temp.Root());
        Engine::Scene scene("Main", 0);
        content.BuildScene(scene, "Main");
        // Reached only when the content loaded, which is wrong for every row.
        ADD_FAILURE() << "no error";
    } catch (const Engine::ContentError& e) {
        // With a std::string on one side the characters are compared; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(e.what(), std::string(c.message));
    }
}

// gtest accepts only letters, digits and underscores in these names and requires them to be
// unique. "bytes that are not UTF-8" becomes bytes_that_are_not_UTF_8. Two cases whose names
// differ only in spaces or punctuation would collide, so new names must differ in a letter or
// digit.
INSTANTIATE_TEST_SUITE_P(Files, MalformedTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values other than EOF, and plain
    // char may be signed.
    for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

}  // namespace
}  // namespace ContentTests

namespace ContentTests {
namespace {

TEST(LayerBoundTest, LayersZeroToThirtyOneLoadAndTheNextOnEitherSideIsRefusedWithFileAndField) {
    struct Case {
        int layer;
        const char* message;  // empty: it loads with that layer
    };
    // Both edges and their outer neighbours: an off-by-one in the range check at either end
    // changes the result of one of these four rows.
    for (const Case& c : {Case{0, ""}, Case{31, ""}, Case{32, "content/scenes/Main.json: entities[0].layer: layer 32 is outside 0..31"},
                          Case{-1, "content/scenes/Main.json: entities[0].layer: layer -1 is outside 0..31"}}) {
        SCOPED_TRACE(c.layer);
        TempContent temp("layer");
        temp.Write("build.json", R"({"scenes": ["Main"]})");
        temp.Write("scenes/Main.json", R"({"entities": [{"name": "L", "layer": )" + std::to_string(c.layer) + "}]}");
        // Left empty because the entity has no components, only the built-in keys name and layer.
        Engine::TypeRegistry registry;
        Engine::ContentLoader content(registry, temp.Root());
        Engine::Scene scene("Main", 0);
        try {
            content.BuildScene(scene, "Main");
            // Loading is right only for 0 and 31. If 32 or -1 gets this far, its message is not
            // empty and the check fails.
            EXPECT_STREQ(c.message, "") << "loaded";
            // Asserted, not just expected, because front() on an empty list would be undefined. A
            // failure leaves the whole test, so the remaining layers are not tried.
            ASSERT_EQ(scene.RootCount(), 1u);
            EXPECT_EQ(scene.RootEntities().front()->Layer(), c.layer);
        } catch (const Engine::ContentError& e) {
            // Serves both kinds of row: a refusal must match its text, and an error for 0 or 31
            // fails because no message was expected.
            EXPECT_EQ(e.what(), std::string(c.message));
        }
    }
}

TEST(DeepContentTest, DeeplyNestedEntitiesAreAnErrorNotACrash) {
    TempContent temp("deep");
    std::string entity = "{}";
    // Each round wraps the text in one more entity, which adds two levels of JSON, an object and
    // an array. It also adds 16 characters, so 5000 rounds give 5000 * 16 + 2 = 80002.
    for (int i = 0; i < 5000; ++i) entity = R"({"children": [)" + entity + "]}";
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    temp.Write("scenes/Main.json", R"({"entities": [)" + entity + "]}");
    Engine::TypeRegistry registry;
    Engine::ContentLoader content(registry, temp.Root());
    Engine::Scene scene("Main", 0);
    try {
        content.BuildScene(scene, "Main");
        ADD_FAILURE() << "no error";
    } catch (const Engine::ContentError& e) {
        const std::string message = e.what();
        // With a start position of 0, rfind can match only at index 0, so this is a "starts with"
        // test. Only the first levels of the path are checked, which lets the loader's depth limit
        // change as long as 5000 levels still exceed it.
        EXPECT_EQ(message.rfind("content/scenes/Main.json: entities[0].children[0].children[0]", 0), 0u);
        // 19 is the length of ": nested too deeply"; the number and the text must change together.
        EXPECT_EQ(message.substr(message.size() - 19), ": nested too deeply");
    }
}

}  // namespace
}  // namespace ContentTests

namespace ContentTests {
namespace {

// Appends a pointer to the node and to each value beneath it, parents before children; at is the
// path of the node itself. For {"a": [1]} and an empty starting pointer the result is "", "/a" and
// "/a/0".
void CollectPointers(const nlohmann::json& node, const nlohmann::json::json_pointer& at,
                     std::vector<nlohmann::json::json_pointer>& out) {
    // Containers are listed as well as leaves, so whole objects, and the document itself, also get
    // replaced.
    out.push_back(at);
    if (node.is_object())
        for (const auto& [key, value] : node.items()) CollectPointers(value, at / key, out);
    else if (node.is_array())
        for (std::size_t i = 0; i < node.size(); ++i) CollectPointers(node[i], at / i, out);
}

// Every value of a valid scene (and of the asset it uses), replaced in turn by every kind of JSON value:
// each variant either loads or fails with a ContentError, never anything else.
TEST(MutatedContentTest, EveryValueReplacedByEveryKindLoadsOrIsAContentError) {
    std::ifstream sceneFile(DataRoot("game") / "scenes" / "Main.json");
    // If the file cannot be opened, parse throws on the empty input and the test fails here.
    const nlohmann::json scene = nlohmann::json::parse(sceneFile);
    // Written as Score.json, this asset has a next that points back to itself, so a loader that
    // follows it meets a cycle. Bonus.json gets the same text, and its next leads to Score.json.
    const nlohmann::json asset = {{"type", "Counter"}, {"label", "x"}, {"next", {{"asset", "counters/Score"}}}};
    // Eight replacements. The asset has five values to replace (the root, type, label, next and
    // next/asset), which makes 40 variants. The number 40 is a valid integer but lies above the
    // layer limit of 31, and the last entry is shaped like a reference.
    const nlohmann::json kinds[] = {nullptr, true, 40, 2.5, "x", nlohmann::json::array(), nlohmann::json::object(),
                                    {{"ref", "lamp"}}};

    Engine::TypeRegistry registry;
    RegisterAll(registry);
    TempContent temp("mutated");
    temp.Write("build.json", R"({"scenes": ["Main"]})");
    temp.Write("assets/counters/Bonus.json", asset.dump());
    int loaded = 0, refused = 0;
    // The first pass keeps the asset intact and varies the scene; the second does the reverse.
    for (const bool mutateAsset : {false, true}) {
        const nlohmann::json& original = mutateAsset ? asset : scene;
        std::vector<nlohmann::json::json_pointer> pointers;
        CollectPointers(original, nlohmann::json::json_pointer(), pointers);
        // Writes the intact partner of the file being varied. In the second pass this also
        // replaces the last scene variant left on disk by the first, whose errors could otherwise
        // hide those of the asset.
        temp.Write(mutateAsset ? "scenes/Main.json" : "assets/counters/Score.json", (mutateAsset ? scene : asset).dump());
        for (const auto& pointer : pointers) {
            for (const auto& kind : kinds) {
                // Starts from the intact document, so changes do not pile up and the pointer is
                // sure to exist in the copy. The empty pointer replaces the whole document.
                nlohmann::json variant = original;
                variant[pointer] = kind;
                temp.Write(mutateAsset ? "assets/counters/Score.json" : "scenes/Main.json", variant.dump());
                try {
                    // A new loader and scene for each variant, so the result comes from the text
                    // just written and not from objects built for the previous one.
                    Engine::ContentLoader content(registry, temp.Root());
                    Engine::Scene built("Main", 0);
                    content.BuildScene(built, "Main");
                    ++loaded;
                } catch (const Engine::ContentError&) {
                    ++refused;
                } catch (const std::exception& e) {
                    // ContentError is taken by the handler above, so another standard exception
                    // got out of the loader, for example one from the JSON library. The pointer
                    // and value in the message are enough to rebuild the variant by hand, and the
                    // loop goes on to the next one.
                    ADD_FAILURE() << pointer.to_string() << " = " << kind.dump() << ": " << e.what();
                }
            }
        }
    }
    // Without these two checks the test could pass while proving little, for instance if every
    // variant were refused for a reason unrelated to the replaced value.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ContentTests
