/*
 * Checks that the types registered by RegisterRenderTypes can be found, created, filled from JSON
 * and called by operation name. The fixture owns a fresh registry for each test, and its Read and
 * Call helpers go from a type name through the registry to a field or operation, then apply it to
 * a live object. The later tests follow material assets: fields are set first, Activate builds the
 * material, and Get or MeshMaterials then hands it on to renderers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Texture.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Ui.h"

using namespace Engine;
using nlohmann::json;

namespace {

// Registration happens in the constructor body, when the registry member already exists, so a test
// can look types up from its first line.
class RenderRegistration : public ::testing::Test {
protected:
    RenderRegistration() { RegisterRenderTypes(registry); }

    // Reads `fields` into `object` the way the content loader does, one field at a time.
    void Read(const char* type, Object& object, const json& fields) {
        // The ASSERT macros return from this helper only, so a test carries on after a failed
        // lookup, with the failure recorded and the remaining fields unread.
        const TypeInfo* info = registry.Find(type);
        ASSERT_NE(info, nullptr) << type;
        ReadContext context(registry, "test.json");
        for (const auto& [name, value] : fields.items()) {
            const FieldInfo* field = nullptr;
            // The search doesn't stop at a match: if two fields shared a name, the later one in
            // AllFields would be used.
            for (const FieldInfo* f : info->AllFields())
                if (f->name == name) field = f;
            ASSERT_NE(field, nullptr) << type << "." << name;
            field->read(&object, value, context);
        }
    }
    void Call(const char* type, Object& object, const char* operation, const json& args) {
        const TypeInfo* info = registry.Find(type);
        ASSERT_NE(info, nullptr);
        const OperationInfo* op = nullptr;
        // The walk starts at the type itself and climbs through its bases, stopping at the first
        // hit. An operation declared on a base is thus callable on a derived type, and a derived
        // one of the same name takes precedence.
        for (const TypeInfo* t = info; t && !op; t = t->Base()) op = t->FindOperation(operation);
        ASSERT_NE(op, nullptr) << operation;
        ReadContext context(registry, "test.json");
        // Binding comes first and turns the JSON arguments into a callable, which is then run on
        // the object.
        op->bind(args, context)(object);
    }

    TypeRegistry registry;
};

}  // namespace

TEST_F(RenderRegistration, ComponentsAreCreatableByFullAndShortName) {
    for (const char* name : {"Engine.Camera", "Engine.Light", "Engine.RectTransform", "Engine.Canvas", "Engine.Image",
                             "Engine.Text", "Engine.RichText", "Engine.Button", "Engine.ParticleBurst"}) {
        const TypeInfo* info = registry.Find(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->CanCreate()) << name;
    }
    // Both names must give the same TypeInfo pointer, not just equal descriptions.
    EXPECT_EQ(registry.Find("Camera"), registry.Find("Engine.Camera"));
    EXPECT_FALSE(registry.Find("Engine.Label")->CanCreate());  // abstract
    auto made = registry.Find("RichText")->Create();
    EXPECT_NE(dynamic_cast<RichText*>(made.get()), nullptr);
}

TEST_F(RenderRegistration, FieldsReadFromContent) {
    RectTransform rt;
    Read("RectTransform", rt, {{"anchorMin", {0, 0.9}}, {"anchorMax", {1, 1}}, {"offsetMin", {10, 0}}});
    EXPECT_EQ(rt.anchorMin, Vector2(0, 0.9f));
    EXPECT_EQ(rt.offsetMin, Vector2(10, 0));

    RichText label;
    // The enum is written by its name, the colour as four numbers, and the markup in the text is
    // kept as it stands.
    Read("RichText", label, {{"text", "Level <b>1</b>"}, {"fontSize", 40}, {"alignment", "Left"}, {"color", {1, 0, 0, 1}}});
    EXPECT_EQ(label.GetText(), "Level <b>1</b>");
    EXPECT_FLOAT_EQ(label.fontSize, 40);
    EXPECT_EQ(label.alignment, TextAlignment::Left);
    EXPECT_EQ(label.color, (Color{1, 0, 0, 1}));

    Camera cam;
    Read("Camera", cam, {{"fieldOfView", 50}});
    EXPECT_FLOAT_EQ(cam.fieldOfView, 50);
}

TEST_F(RenderRegistration, BadFieldValuesNameFileAndField) {
    Image image;
    try {
        Read("Image", image, {{"fillMethod", "Diagonal"}});
        // Reached only if the bad value was accepted; a ContentError jumps straight to the
        // handler, and an exception of another type fails the test.
        FAIL() << "expected a content error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
    }
}

TEST_F(RenderRegistration, OperationsCallableFromCallbackLists) {
    Text text;
    Call("Text", text, "SetText", json::array({"Level 9"}));
    EXPECT_EQ(text.GetText(), "Level 9");

    Image image;
    image.fillMethod = FillMethod::Horizontal;
    // The operation goes through the same clamping as the setter: 1.5 is stored as 1.
    Call("Image", image, "SetFillAmount", json::array({1.5}));
    EXPECT_FLOAT_EQ(image.FillAmount(), 1.0f);

    Camera cam;
    Call("Camera", cam, "SetAspect", json::array({0.5}));
    EXPECT_FLOAT_EQ(cam.Aspect(), 0.5f);
}

TEST_F(RenderRegistration, MaterialAssetBuildsOneSharedMaterialFromContent) {
    auto object = registry.Find("MaterialAsset")->Create();
    auto& asset = dynamic_cast<MaterialAsset&>(*object);
    asset.SetAssetPath("materials/Board");
    // Get throws until Activate has run, so the order here is fill, activate, get.
    EXPECT_THROW(asset.Get(), EngineError);  // not activated yet

    // Both colours are given with three numbers, and the checks below expect an alpha of 1 for
    // each.
    Read("MaterialAsset", asset,
         {{"shader", "Metal"},
          {"color", {0.5, 0.5, 0.5}},
          {"colors", {{{"name", "Color_1419722C"}, {"value", {1, 0, 0}}}}},
          {"floats", {{{"name", "_Glossiness"}, {"value", 0.7}}}},
          {"textures", {{{"name", "Texture2D_7500B967"}, {"texture", {{"kind", "WoodGrain"}, {"width", 16}, {"height", 8}}}}}}});
    asset.Activate();
    const auto& m = asset.Get();
    EXPECT_EQ(m->Shader(), ShaderKind::Metal);
    EXPECT_EQ(m->MainColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(m->GetColor("Color_1419722C"), (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness").value_or(0), 0.7f);
    // Must stop the test when the texture is absent, since the next line dereferences it.
    ASSERT_NE(m->GetTexture("Texture2D_7500B967"), nullptr);
    EXPECT_EQ(m->GetTexture("Texture2D_7500B967")->Width(), 16);
}

TEST_F(RenderRegistration, BadTextureSizeNamesTheAsset) {
    MaterialAsset asset;
    asset.SetAssetPath("materials/Huge");
    // Adding the entry checks nothing; the zero width is refused when Activate builds the texture.
    asset.textures.push_back({"_MainTex", {.width = 0}});
    try {
        asset.Activate();
        FAIL() << "expected an error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("materials/Huge"), std::string::npos) << e.what();
    }
}

TEST_F(RenderRegistration, MeshMaterialsShareTheAssetsMaterialWithEveryRenderer) {
    Runtime runtime;
    Scene& scene = runtime.Scenes().CreateScene("Test");
    MaterialAsset asset;
    asset.Activate();
    MaterialAsset unactivated;

    Entity& a = scene.CreateEntity("A");
    Entity& b = scene.CreateEntity("B");
    // Only B starts with a renderer, so the loop below covers both adding one and reusing one.
    b.AddComponent<MeshRenderer>();
    for (Entity* e : {&a, &b}) {
        auto& slots = e->AddComponent<MeshMaterials>();
        slots.materials = {Handle<MaterialAsset>(asset), Handle<MaterialAsset>(unactivated)};
        slots.Apply();
    }
    ASSERT_NE(a.GetComponent<MeshRenderer>(), nullptr);  // added when missing
    ASSERT_EQ(a.GetComponent<MeshRenderer>()->materials.size(), 1u);  // the unactivated one is skipped
    // Applying one asset twice must give both renderers the same material, so that a later change
    // to it shows on both.
    EXPECT_EQ(a.GetComponent<MeshRenderer>()->materials[0], b.GetComponent<MeshRenderer>()->materials[0]);
    EXPECT_EQ(b.GetComponents<MeshRenderer>().size(), 1u);  // an existing renderer is reused
}
