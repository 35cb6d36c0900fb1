#pragma once
// FoodMesh: gives its entity's MeshFilter one of the generated food models, so scenes can name a food
// and its size as data. Zero sizes keep the model's own defaults. Each distinct setting is built once
// per run and the model shared by every entity that names it; a scene file read ahead has its models
// built on the content loader's thread.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

namespace Engine {

/// The generated models a FoodMesh can build.
enum class FoodKind { Tomato, Cucumber, Carrot, Sausage, Bread, Bar, BaguetteHalf, Cheese };

class TypeRegistry;

/// What a food model is built from: the settings a FoodMesh takes from content.
struct FoodShape {
    FoodKind kind = FoodKind::Tomato;
    /// The model's extent: X along the length of lying foods, Y up, Z in depth; a zero keeps the
    /// default of that axis. Round foods take their radius from X (tomato) or Y (cucumber, carrot),
    /// the sausage and the baguette their length from Y and radius from X.
    Vector3 size{0, 0, 0};
    /// Bars: how much narrower the top is (0 straight), and edge sharpness (0 keeps the default).
    float taper = 0;
    float squareness = 0;
    /// Bars: share of the length that closes to a blade's tip at the -Z end (0: none).
    float tip = 0;
    /// Baguette halves: which side of X the round back bulges to.
    float side = 1;
};

class FoodMesh : public Component, public FoodShape {
public:
    /// The model these settings describe: the current run's shared one, built on first use. It is never
    /// changed; whoever deforms or cuts it works on a copy of its own.
    std::shared_ptr<const Mesh> Build() const;

    /// Registers the shape's fields on FoodMesh and on the FoodShape record, and the read-ahead work
    /// that builds the models of a scene file read ahead into the current run's models.
    static void Register(TypeRegistry& registry);

protected:
    /// Sets the mesh into the entity's MeshFilter, adding one when there is none.
    void OnCreated() override;
};

}  // namespace Engine
