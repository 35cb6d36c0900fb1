/*
 * Describes the mesh components and their settings to the type registry, so that content can name
 * them and set their fields. Enums and settings records come before the components that hold them,
 * and numeric fields carry a range where some values make no sense. The quoted names are separate
 * strings, so renaming a C++ member does not rename it in content.
 */
#include "engine/mesh/MeshTypes.h"

#include "engine/mesh/BendDeformer.h"
#include "engine/mesh/FoodMesh.h"
#include "engine/mesh/MeshExploder.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/PrimitiveMesh.h"
#include "engine/mesh/SliceableAsync.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// Settings structs are private to their components; the registration reaches them through these.
struct MeshTypeAccess {
    // Access to a private member is checked where it is named, so only this struct has to be a
    // friend. The result is a pointer to member, tied to no object, which the registry can apply
    // to whichever component it is handling.
    static SliceableDef SliceableAsync::*Sliceable() { return &SliceableAsync::def_; }
    static BendDef BendDeformer::*Bend() { return &BendDeformer::def_; }
    static MeshExploderDef MeshExploder::*Exploder() { return &MeshExploder::def_; }
};

// Segment and ring counts beyond this would build meshes of many megabytes from one line of content.
constexpr int kMaxSegments = 512;
// Each cut of a shattering can double the fragments; this many are already more than can be seen.
constexpr int kMaxFragments = 256;

void RegisterMeshTypes(TypeRegistry& r) {
    constexpr FieldRange kPositive = FieldRange::Positive();
    constexpr FieldRange kNonNegative = FieldRange::NonNegative();
    r.Enum<PrimitiveKind>("Engine.PrimitiveKind")
        .Value("Box", PrimitiveKind::Box)
        .Value("Cylinder", PrimitiveKind::Cylinder)
        .Value("Sphere", PrimitiveKind::Sphere)
        .Value("Capsule", PrimitiveKind::Capsule)
        .Value("Torus", PrimitiveKind::Torus)
        .Value("Obj", PrimitiveKind::Obj);
    // Registered without fields: content can attach the filter, but its mesh has to come from
    // code, through the constructor or SetMesh.
    r.Component<MeshFilter>("Engine.MeshFilter");
    // Segments start at 3, the fewest that can close a ring around an axis.
    r.Component<PrimitiveMesh>("Engine.PrimitiveMesh")
        .Field("kind", &PrimitiveMesh::kind)
        .Field("size", &PrimitiveMesh::size, kPositive)
        .Field("radius", &PrimitiveMesh::radius, kPositive)
        .Field("minorRadius", &PrimitiveMesh::minorRadius, kPositive)
        .Field("height", &PrimitiveMesh::height, kPositive)
        .Field("segments", &PrimitiveMesh::segments, FieldRange::Between(3, kMaxSegments))
        .Field("rings", &PrimitiveMesh::rings, FieldRange::Between(1, kMaxSegments))
        .FileField("path", &PrimitiveMesh::path);

    r.Enum<FoodKind>("Engine.FoodKind")
        .Value("Tomato", FoodKind::Tomato)
        .Value("Cucumber", FoodKind::Cucumber)
        .Value("Carrot", FoodKind::Carrot)
        .Value("Sausage", FoodKind::Sausage)
        .Value("Bread", FoodKind::Bread)
        .Value("Bar", FoodKind::Bar)
        .Value("BaguetteHalf", FoodKind::BaguetteHalf)
        .Value("Cheese", FoodKind::Cheese);
    // FoodMesh describes its own fields, so changes to them belong in its Register and not here.
    FoodMesh::Register(r);

    r.Record<SliceableDef>("Engine.SliceableDef")
        .Field("minimumDelay", &SliceableDef::minimumDelay, kNonNegative)
        .Field("randomColor", &SliceableDef::randomColor)
        .Field("gameConfigs", &SliceableDef::gameConfigs)
        .Field("defaultCapMaterial", &SliceableDef::defaultCapMaterial)
        .Field("capUvScale", &SliceableDef::capUvScale)
        .Field("splitDisjoint", &SliceableDef::splitDisjoint)
        .Field("partsSliceable", &SliceableDef::partsSliceable)
        .Field("massWhenUnbodied", &SliceableDef::massWhenUnbodied, kPositive);
    r.Component<SliceableAsync>("Engine.SliceableAsync").Field("settings", MeshTypeAccess::Sliceable());

    // No field has a range here: the angle may take either sign, and the two region limits are
    // accepted independently of each other.
    r.Record<BendDef>("Engine.BendDef")
        .Field("angle", &BendDef::angle)
        .Field("regionMin", &BendDef::regionMin)
        .Field("regionMax", &BendDef::regionMax)
        .Field("centerOffset", &BendDef::centerOffset)
        .Field("frame", &BendDef::frame);
    r.Component<BendDeformer>("Engine.BendDeformer").Field("settings", MeshTypeAccess::Bend());

    r.Enum<ShatteredTarget>("Engine.ShatteredTarget")
        .Value("HideRenderers", ShatteredTarget::HideRenderers)
        .Value("Destroy", ShatteredTarget::Destroy)
        .Value("Keep", ShatteredTarget::Keep);
    // Zero cuts, or a maximum of one fragment, throws the mesh as a single piece. Eight doublings
    // already reach 256, so at higher cut counts maxFragments is what ends the cutting. The ranges
    // belong to this registration; code that writes through Settings() does not pass them.
    r.Record<MeshExploderDef>("Engine.MeshExploderDef")
        .Field("cuts", &MeshExploderDef::cuts, FieldRange::Between(0, 16))
        .Field("maxFragments", &MeshExploderDef::maxFragments, FieldRange::Between(1, kMaxFragments))
        .Field("speed", &MeshExploderDef::speed, kNonNegative)
        .Field("upwardSpeed", &MeshExploderDef::upwardSpeed)
        .Field("spin", &MeshExploderDef::spin, kNonNegative)
        .Field("lifetime", &MeshExploderDef::lifetime, kNonNegative)
        .Field("fragmentMass", &MeshExploderDef::fragmentMass, kPositive)
        .Field("target", &MeshExploderDef::target);
    r.Component<MeshExploder>("Engine.MeshExploder").Field("settings", MeshTypeAccess::Exploder());
}

}  // namespace Engine
