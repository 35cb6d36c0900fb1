#include "game/events/Collections.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

template <class C>
void RegisterCollection(Engine::TypeRegistry& r, const char* name) {
    using Col = Collection<typename C::ValueType>;
    r.Asset<C>(std::string("Relay.") + name)
        .template Base<BaseCollection>()
        .Field("_list", &Col::_list)
        .Operation("Add", &Col::Add)
        .Operation("Remove", &Col::Remove)
        .Operation("RemoveAt", &Col::RemoveAt)
        .Operation("Insert", &Col::Insert)
        .Operation("Clear", &Col::Clear);
}

}  // namespace

void RegisterCollectionTypes(Engine::TypeRegistry& r) {
    r.Abstract<BaseCollection>("Relay.BaseCollection").Base<RelayBaseObject>();
    RegisterCollection<BoolCollection>(r, "BoolCollection");
    RegisterCollection<ByteCollection>(r, "ByteCollection");
    RegisterCollection<SByteCollection>(r, "SByteCollection");
    RegisterCollection<CharCollection>(r, "CharCollection");
    RegisterCollection<ShortCollection>(r, "ShortCollection");
    RegisterCollection<UShortCollection>(r, "UShortCollection");
    RegisterCollection<IntCollection>(r, "IntCollection");
    RegisterCollection<UIntCollection>(r, "UIntCollection");
    RegisterCollection<LongCollection>(r, "LongCollection");
    RegisterCollection<ULongCollection>(r, "ULongCollection");
    RegisterCollection<FloatCollection>(r, "FloatCollection");
    RegisterCollection<DoubleCollection>(r, "DoubleCollection");
    RegisterCollection<StringCollection>(r, "StringCollection");
    RegisterCollection<Vector2Collection>(r, "Vector2Collection");
    RegisterCollection<Vector3Collection>(r, "Vector3Collection");
    RegisterCollection<Vector4Collection>(r, "Vector4Collection");
    RegisterCollection<QuaternionCollection>(r, "QuaternionCollection");
    RegisterCollection<ColorCollection>(r, "ColorCollection");
    RegisterCollection<Color32Collection>(r, "Color32Collection");
    RegisterCollection<EntityCollection>(r, "EntityCollection");
    RegisterCollection<TransformCollection>(r, "TransformCollection");
    RegisterCollection<ObjectCollection>(r, "ObjectCollection");
    RegisterCollection<AnimationCurveCollection>(r, "AnimationCurveCollection");
    RegisterCollection<AudioClipCollection>(r, "AudioClipCollection");
    RegisterCollection<SceneCollection>(r, "SceneCollection");
}

}  // namespace Relay
