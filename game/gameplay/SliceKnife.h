#pragma once
// SliceKnife: the knife's cutting point and slice id for sliceable food; shows a slice effect whenever
// the blade enters food tagged "Cutable".
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace Engine {
class TypeRegistry;
}

class SliceKnife : public Engine::Behaviour {
public:
    /// Identifier passed with every cut; 0 means no identifier.
    int SliceID() const { return sliceId_; }
    /// World position of the knife-local cutting point.
    Engine::Vector3 Origin() const;
    /// Draws a new SliceID from the whole int range (upper bound excluded).
    void BeginNewSlice();

    /// Shows a slice effect where food tagged "Cutable" is entered.
    void OnTriggerBegin(Engine::Collider& other) override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set cutting point in the knife's own space.
    Engine::Vector3 _origin{0, -1, 0};

private:
    int sliceId_ = 0;
};
