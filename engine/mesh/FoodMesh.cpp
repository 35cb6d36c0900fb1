#include "engine/mesh/FoodMesh.h"

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/core/Entity.h"
#include "engine/core/RuntimeContext.h"
#include "engine/mesh/FoodMeshes.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/reflect/TypeRegistry.h"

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

Mesh BuildFood(const FoodShape& f) {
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
// one (smoothing its normals above all) costs far more than the rest of a food's setup. The content
// loader's thread builds models too (a scene read ahead), so the table is locked, and a model being
// built is waited for rather than built twice.
struct FoodModels {
    using Key = std::tuple<FoodKind, float, float, float, float, float, float, float>;
    static Key Of(const FoodShape& f) { return {f.kind, f.size.x, f.size.y, f.size.z, f.taper, f.squareness, f.tip, f.side}; }
    std::mutex mutex;
    std::map<Key, std::shared_future<std::shared_ptr<const Mesh>>> built;
};

std::shared_ptr<const Mesh> ModelOf(FoodModels& models, const FoodShape& f) {
    std::optional<std::promise<std::shared_ptr<const Mesh>>> building;  // made only to build: it allocates
    std::shared_future<std::shared_ptr<const Mesh>> model;
    {
        std::lock_guard lock(models.mutex);
        const auto [at, added] = models.built.try_emplace(FoodModels::Of(f));
        if (added)
            at->second = building.emplace().get_future().share();
        else
            model = at->second;
    }
    if (!building) return model.get();  // waits while another thread builds it
    try {
        auto built = std::make_shared<const Mesh>(BuildFood(f));
        building->set_value(built);
        return built;
    } catch (...) {
        // Whoever waited gets the failure; the next to ask builds again.
        {
            std::lock_guard lock(models.mutex);
            models.built.erase(FoodModels::Of(f));
        }
        building->set_exception(std::current_exception());
        throw;
    }
}

const char* const kShapeType = "Engine.FoodShape";

template <class Builder>
Builder& ShapeFields(Builder& builder) {
    return builder.Field("kind", &FoodShape::kind)
        .Field("size", &FoodShape::size)
        .Field("taper", &FoodShape::taper)
        .Field("squareness", &FoodShape::squareness)
        .Field("tip", &FoodShape::tip)
        .Field("side", &FoodShape::side);
}
}  // namespace

std::shared_ptr<const Mesh> FoodMesh::Build() const { return ModelOf(*CurrentContext().Part<FoodModels>(), *this); }

void FoodMesh::Register(TypeRegistry& registry) {
    auto shape = registry.Record<FoodShape>(kShapeType);
    ShapeFields(shape);
    auto food = registry.Component<FoodMesh>("Engine.FoodMesh");
    ShapeFields(food).ReadAhead([&registry]() -> ReadAheadWork {
        // Taken here, on the main thread: the run's table, and the fields' readers.
        return [&registry, models = CurrentContext().Part<FoodModels>(),
                fields = registry.Find(kShapeType)](const nlohmann::json& definition) {
            // The component's own keys: any other key is a fault the build reports.
            FoodShape shape;
            ReadContext context(registry, "");
            for (auto it = definition.begin(); it != definition.end(); ++it) {
                if (it.key() == "type" || it.key() == "id" || it.key() == "enabled") continue;
                const FieldInfo* field = fields->FindField(it.key());
                if (!field) return;
                field->read(&shape, it.value(), context);
            }
            ModelOf(*models, shape);
        };
    });
}

void FoodMesh::OnCreated() {
    auto* filter = GetEntity().GetComponent<MeshFilter>();
    if (!filter) filter = &GetEntity().AddComponent<MeshFilter>();
    filter->SetMesh(Build());
}

}  // namespace Engine
