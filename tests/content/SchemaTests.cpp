/*
 * Builds JSON schemas from a type registry and compares chosen parts of them with exact expected
 * JSON. The fixture registers the test types and EntityTemplate, generates a schema once, and
 * looks definitions up under "$defs", where their names start with a kind such as "component:",
 * "asset:", "record:" or "enum:". Tests that need further types add them to the same registry and
 * must generate the schema again before looking at it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/ContentSchema.h"
#include "ContentTypes.h"

namespace ContentTests {
namespace {

using nlohmann::json;

class SchemaTest : public ::testing::Test {
protected:
    // Both registrations come before the schema is generated, since it describes the types the
    // registry holds at that moment.
    SchemaTest() {
        RegisterAll(registry);
        Engine::EntityTemplate::Register(registry);
        schema = Engine::ContentSchema(registry);
    }
    // Uses at(), so a missing definition throws and fails the test. The result refers into schema,
    // so don't hold it across an assignment to schema.
    const json& Def(const std::string& name) const { return schema.at("$defs").at(name); }

    Engine::TypeRegistry registry;
    json schema;
};

TEST_F(SchemaTest, DescribesEveryComponentAndAssetWithItsFields) {
    const json& button = Def("component:Tests.Button");
    // A component can be named in full or by its short name, and the full one comes first in the
    // list.
    EXPECT_EQ(button.at("properties").at("type").at("enum"), json::array({"Tests.Button", "Button"}));
    EXPECT_EQ(button.at("properties").at("onFire"), json({{"$ref", "#/$defs/calls"}}));
    EXPECT_EQ(button.at("properties").at("counter"), json({{"$ref", "#/$defs/reference"}}));
    EXPECT_EQ(button.at("properties").at("fireOnStart").at("type"), "boolean");
    EXPECT_FALSE(button.at("additionalProperties").get<bool>());

    const json& counter = Def("asset:Tests.Counter");
    EXPECT_EQ(counter.at("properties").at("total").at("type"), "integer");
    // The field is an int, so its limit is 2^31 - 1, written as a double.
    EXPECT_EQ(counter.at("properties").at("total").at("maximum"), 2147483647.0);
    EXPECT_FALSE(counter.at("properties").contains("id"));  // assets have no id key

    // The entity format lists every component type, and templates hold one entity.
    const json& kinds = Def("entity").at("properties").at("components").at("items").at("oneOf");
    EXPECT_EQ(kinds.size(), 3u);  // Lamp, Button and Probe
    EXPECT_EQ(Def("asset:EntityTemplate").at("properties").at("entity"), json({{"$ref", "#/$defs/entity"}}));
    EXPECT_EQ(schema.at("anyOf").size(), 3u);
}

TEST_F(SchemaTest, DescribesRecordsAndEnumsOnce) {
    enum class Speed { Slow, Fast };
    struct Step {
        float length = 0;
        Speed speed = Speed::Slow;
    };
    struct Walker : Engine::Behaviour {
        std::vector<Step> steps;
    };
    registry.Enum<Speed>("Tests.Speed").Value("Slow", Speed::Slow).Value("Fast", Speed::Fast);
    registry.Record<Step>("Tests.Step").Field("length", &Step::length).Field("speed", &Step::speed);
    registry.Component<Walker>("Tests.Walker").Field("steps", &Walker::steps);
    // The fixture's schema was made before these three types were registered, so it has to be
    // replaced.
    schema = Engine::ContentSchema(registry);

    EXPECT_EQ(Def("component:Tests.Walker").at("properties").at("steps").at("items"),
              json({{"$ref", "#/$defs/record:Tests.Step"}}));
    EXPECT_EQ(Def("record:Tests.Step").at("properties").at("speed"), json({{"$ref", "#/$defs/enum:Tests.Speed"}}));
    // The first alternative accepts the value names, in the order they were registered.
    EXPECT_EQ(Def("enum:Tests.Speed").at("oneOf").at(0).at("enum"), json::array({"Slow", "Fast"}));
}

TEST_F(SchemaTest, HoldsRangedFieldsToTheirRanges) {
    struct Shape {
        float mass = 1;
        int segments = 24;
        Engine::Vector3 size{1, 1, 1};
        float angle = 45;
    };
    registry.Record<Shape>("Tests.Shape")
        .Field("mass", &Shape::mass, Engine::FieldRange::Positive())
        .Field("segments", &Shape::segments, Engine::FieldRange::Between(3, 512))
        .Field("size", &Shape::size, Engine::FieldRange::NonNegative())
        .Field("angle", &Shape::angle, Engine::FieldRange::Inside(0, 180));
    schema = Engine::ContentSchema(registry);
    // Taken only after the new schema is in place, because it refers into it.
    const json& fields = Def("record:Tests.Shape").at("properties");
    EXPECT_EQ(fields.at("mass"), json({{"type", "number"}, {"exclusiveMinimum", 0.0}}));
    // Between takes in its ends, so 3 and 512 are themselves allowed, while Inside below shuts out
    // both 0 and 180.
    EXPECT_EQ(fields.at("segments"), json({{"type", "integer"}, {"minimum", 3.0}, {"maximum", 512.0}}));
    // A vector may be written as an array or as an object, and the range must reach the numbers in
    // both forms.
    EXPECT_EQ(fields.at("size").at("oneOf").at(0).at("items"), json({{"type", "number"}, {"minimum", 0.0}}));
    EXPECT_EQ(fields.at("size").at("oneOf").at(1).at("properties").at("z"), json({{"type", "number"}, {"minimum", 0.0}}));
    EXPECT_EQ(fields.at("angle"), json({{"type", "number"}, {"exclusiveMinimum", 0.0}, {"exclusiveMaximum", 180.0}}));
}

}  // namespace
}  // namespace ContentTests
