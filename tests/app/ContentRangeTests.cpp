// Every content value with a valid range is checked as the file is read: a scene with one bad value is
// refused at load with the file, the field and the rule, and a value at the edge of its range loads.
#include <gtest/gtest.h>

#include <string>

#include "app/ContentRun.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"
#include "support/ContentDir.h"

namespace {

// One row of the table: a component's JSON and the outcome of loading it.
struct RangeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    const char* component;  // the one component of the scene's only entity
    // The text starts at the field path, for example "radius: must be greater than 0, got -0.5".
    const char* message;    // what follows "content/scenes/Main.json: entities[0].components[0]."; empty: it loads
    // GoogleTest finds this through the argument's type and prints the short name where it would
    // otherwise dump the raw bytes of the struct.
    friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state of its own. It exists to give the test body access to the current row.
class ContentRanges : public ::testing::TestWithParam<RangeCase> {};

// Writes a one-entity scene around the row's component, loads it with the program's own types
// registered, and compares the outcome with the row. Rows with a message must throw it exactly,
// and rows without one must load.
TEST_P(ContentRanges, AreCheckedWhenTheFileIsRead) {
    TestSupport::ContentDir content;
    content.Write("build.json", R"({"scenes": ["Main"]})");
    // The component text is spliced in unquoted, so it has to be a complete JSON object. Being the
    // sole component of the sole entity, its errors are located at entities[0].components[0].
    content.Write("scenes/Main.json", std::string(R"({"entities": [{"name": "E", "components": [)") +
                                          GetParam().component + "]}]}");
    Engine::TypeRegistry registry;
    // Registration comes before loading because the loader resolves the "type" names in the
    // content through this registry.
    Slicefall::RegisterProgramTypes(registry);
    Engine::ContentLoader loader(registry, content.Root());
    Engine::Scene scene("Main", 0);
    const std::string expected = GetParam().message;
    try {
        loader.BuildScene(scene, "Main");
        // Reached when loading did not throw. That is right for a row with an empty message, such
        // as 512 segments, and a failure for the others, where the rule that should have applied
        // is printed.
        EXPECT_TRUE(expected.empty()) << "loaded, expected: " << expected;
    } catch (const Engine::ContentError& e) {
        // The full text is compared, so file, field path, rule and offending value are all fixed.
        // If a row that should load throws instead, its empty message leaves just the prefix to
        // compare, and the mismatch shows the real error.
        EXPECT_EQ(e.what(), "content/scenes/Main.json: entities[0].components[0]." + expected);
    }
}

// Each row becomes a separate test, such as
// Fields/ContentRanges.AreCheckedWhenTheFileIsRead/BoxSizeZero, which can be filtered by that
// name. Bounds worded "from 3 to 512" include both ends, so 3 and 512 load, while "less than 180"
// refuses 180 itself. Vector parts are reported by index even when written with keys: an x of -2
// is named size[0].
INSTANTIATE_TEST_SUITE_P(
    Fields, ContentRanges,
    ::testing::Values(
        // Mesh sizes and segment counts: a size is positive, a count bounded so no mesh takes gigabytes.
        RangeCase{"BoxSizeZero", R"({"type": "PrimitiveMesh", "kind": "Box", "size": [1, 0, 1]})",
                  "size[1]: must be greater than 0, got 0"},
        RangeCase{"BoxSizeNegativeKeyed", R"({"type": "PrimitiveMesh", "size": {"x": -2, "y": 1, "z": 1}})",
                  "size[0]: must be greater than 0, got -2"},
        RangeCase{"RadiusNegative", R"({"type": "PrimitiveMesh", "kind": "Sphere", "radius": -0.5})",
                  "radius: must be greater than 0, got -0.5"},
        RangeCase{"HeightZero", R"({"type": "PrimitiveMesh", "kind": "Cylinder", "height": 0})",
                  "height: must be greater than 0, got 0"},
        RangeCase{"TubeRadiusZero", R"({"type": "PrimitiveMesh", "kind": "Torus", "minorRadius": 0})",
                  "minorRadius: must be greater than 0, got 0"},
        RangeCase{"SegmentsNegative", R"({"type": "PrimitiveMesh", "kind": "Sphere", "segments": -4})",
                  "segments: must be from 3 to 512, got -4"},
        RangeCase{"SegmentsHuge", R"({"type": "PrimitiveMesh", "kind": "Sphere", "segments": 100000, "rings": 16})",
                  "segments: must be from 3 to 512, got 100000"},
        RangeCase{"RingsHuge", R"({"type": "PrimitiveMesh", "kind": "Sphere", "rings": 100000})",
                  "rings: must be from 1 to 512, got 100000"},
        RangeCase{"SegmentsAtTheBounds", R"({"type": "PrimitiveMesh", "kind": "Cylinder", "segments": 512, "rings": 1})", ""},
        RangeCase{"SegmentsAtTheLowBound", R"({"type": "PrimitiveMesh", "kind": "Sphere", "segments": 3})", ""},
        // Slicing and shattering.
        RangeCase{"SliceDelayNegative", R"({"type": "SliceableAsync", "settings": {"minimumDelay": -1}})",
                  "settings.minimumDelay: must be at least 0, got -1"},
        RangeCase{"SliceDelayZero", R"({"type": "SliceableAsync", "settings": {"minimumDelay": 0}})", ""},
        RangeCase{"PartMassZero", R"({"type": "SliceableAsync", "settings": {"massWhenUnbodied": 0}})",
                  "settings.massWhenUnbodied: must be greater than 0, got 0"},
        RangeCase{"FragmentsHuge", R"({"type": "MeshExploder", "settings": {"maxFragments": 1000000}})",
                  "settings.maxFragments: must be from 1 to 256, got 1000000"},
        RangeCase{"CutsNegative", R"({"type": "MeshExploder", "settings": {"cuts": -1}})",
                  "settings.cuts: must be from 0 to 16, got -1"},
        RangeCase{"FragmentLifetimeNegative", R"({"type": "MeshExploder", "settings": {"lifetime": -2}})",
                  "settings.lifetime: must be at least 0, got -2"},
        RangeCase{"FragmentMassZero", R"({"type": "MeshExploder", "settings": {"fragmentMass": 0}})",
                  "settings.fragmentMass: must be greater than 0, got 0"},
        // Cameras, lights, particles, interface.
        RangeCase{"FieldOfViewStraight", R"({"type": "Camera", "fieldOfView": 180})",
                  "fieldOfView: must be greater than 0 and less than 180, got 180"},
        RangeCase{"NearClipZero", R"({"type": "Camera", "nearClip": 0})", "nearClip: must be greater than 0, got 0"},
        RangeCase{"LightNegative", R"({"type": "Light", "intensity": -1})", "intensity: must be at least 0, got -1"},
        RangeCase{"ParticlesHuge", R"({"type": "ParticleBurst", "count": 10000000})",
                  "count: must be from 0 to 4096, got 10000000"},
        RangeCase{"ParticleLifetimeNegative", R"({"type": "ParticleBurst", "lifetimeMin": -0.25})",
                  "lifetimeMin: must be at least 0, got -0.25"},
        RangeCase{"FontSizeZero", R"({"type": "Engine.Text", "fontSize": 0})", "fontSize: must be greater than 0, got 0"},
        RangeCase{"CanvasHeightNegative", R"({"type": "Canvas", "referenceHeight": -960})",
                  "referenceHeight: must be greater than 0, got -960"},
        RangeCase{"JoystickRadiusZero", R"({"type": "JoystickPad", "radius": 0})", "radius: must be greater than 0, got 0"},
        RangeCase{"BlendRateNegative", R"({"type": "Animator", "blendRate": -3})", "blendRate: must be at least 0, got -3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a bad value that sits one file away from the scene. The scene refers to a material by
// name, and the error must point to the material's file and not to the scene that caused it to be
// read.
TEST(ContentRanges, ATextureSideOutOfItsRangeIsRefusedInTheMaterialFile) {
    TestSupport::ContentDir content;
    content.Write("build.json", R"({"scenes": ["Main"]})");
    content.Write("scenes/Main.json", R"({"entities": [{"name": "E", "components": [
        {"type": "MeshMaterials", "materials": [{"asset": "materials/Huge"}]}]}]})");
    // The width is far above the limit of 4096 while the height of 64 is within range, so the
    // width is the one field at fault.
    content.Write("assets/materials/Huge.json", R"({"type": "MaterialAsset",
        "textures": [{"name": "_MainTex", "texture": {"width": 100000, "height": 64}}]})");
    Engine::TypeRegistry registry;
    Slicefall::RegisterProgramTypes(registry);
    Engine::ContentLoader loader(registry, content.Root());
    Engine::Scene scene("Main", 0);
    try {
        loader.BuildScene(scene, "Main");
        // Records a failure without leaving the test, since loading should have thrown before this
        // point.
        ADD_FAILURE() << "loaded";
    } catch (const Engine::ContentError& e) {
        // The path starts at the asset's own root, with no trace of the entity or component that
        // refers to it.
        EXPECT_EQ(std::string(e.what()),
                  "content/assets/materials/Huge.json: textures[0].texture.width: must be from 1 to 4096, got 100000");
    }
}

}  // namespace
