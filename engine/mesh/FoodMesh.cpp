#include "engine/mesh/FoodMesh.h"

#include <map>
#include <tuple>

#include "engine/core/Entity.h"
#include "engine/core/RuntimeContext.h"
#include "engine/mesh/FoodMeshes.h"
#include "engine/mesh/MeshRenderer.h"

namespace Engine {
namespace {

// The set value, or the default where content left zero.
float Or(float value, float fallback) { return value > 0 ? value : fallback; }

// A definition with a length and a radius, taking the ones content set.
template <class Def>
Def Lengthwise(Def d, float length, float radius) {
    d.length = Or(length, d.length);
    d.radius = Or(radius, d.radius);
    return d;
}

// A definition with a box size, taking the axes content set.
template <class Def>
Def Sized(Def d, const Vector3& s) {
    d.size = {Or(s.x, d.size.x), Or(s.y, d.size.y), Or(s.z, d.size.z)};
    return d;
}

Mesh BuildFood(const FoodMesh& f) {
    const Vector3& s = f.size;
    switch (f.kind) {
    case FoodKind::Tomato: {
        TomatoDef d;
        d.radius = Or(s.x * 0.5f, d.radius);
        d.height = Or(s.y, d.height);
        return MakeTomato(d);
    }
    case FoodKind::Cucumber: return MakeCucumber(Lengthwise(CucumberDef{}, s.x, s.y * 0.5f));
    case FoodKind::Carrot: return MakeCarrot(Lengthwise(CarrotDef{}, s.x, s.y * 0.5f));
    case FoodKind::Sausage: return MakeSausage(Lengthwise(SausageDef{}, s.y, s.x * 0.5f));
    case FoodKind::Bread: return MakeBread(Sized(BreadDef{}, s));
    case FoodKind::Bar: {
        BarDef d = Sized(BarDef{}, s);
        d.taper = f.taper;
        d.tip = f.tip;
        d.squareness = Or(f.squareness, d.squareness);
        return MakeBar(d);
    }
    case FoodKind::BaguetteHalf: {
        BaguetteHalfDef d = Lengthwise(BaguetteHalfDef{}, s.y, s.x);
        d.side = f.side;
        return MakeBaguetteHalf(d);
    }
    case FoodKind::Cheese: return MakeCheese(Sized(CheeseDef{}, s));
    }
    return MakeTomato();
}

// The models built in one run, by setting: levels name the same few foods again and again, and building
// one (smoothing its normals above all) costs far more than the rest of a food's setup.
struct FoodModels {
    using Key = std::tuple<FoodKind, float, float, float, float, float, float, float>;
    std::map<Key, std::shared_ptr<const Mesh>> built;
};

}  // namespace

std::shared_ptr<const Mesh> FoodMesh::Build() const {
    std::shared_ptr<const Mesh>& model =
        CurrentContext().Part<FoodModels>()->built[{kind, size.x, size.y, size.z, taper, squareness, tip, side}];
    if (!model) model = std::make_shared<const Mesh>(BuildFood(*this));
    return model;
}

void FoodMesh::OnCreated() {
    auto* filter = GetEntity().GetComponent<MeshFilter>();
    if (!filter) filter = &GetEntity().AddComponent<MeshFilter>();
    filter->SetMesh(Build());
}

}  // namespace Engine
