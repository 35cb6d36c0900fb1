#include "game/events/References.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {
namespace {

// References are plain records nested in the behaviours and assets that declare them.
template <class R>
void RegisterReference(Engine::TypeRegistry& r, const char* name) {
    r.Record<R>(std::string("Relay.") + name)
        .Field("_useConstant", &R::_useConstant)
        .Field("_constantValue", &R::_constantValue)
        .Field("_variable", &R::_variable);
}

}  // namespace

void RegisterReferenceTypes(Engine::TypeRegistry& r) {
    RegisterReference<BoolReference>(r, "BoolReference");
    RegisterReference<ByteReference>(r, "ByteReference");
    RegisterReference<SByteReference>(r, "SByteReference");
    RegisterReference<CharReference>(r, "CharReference");
    RegisterReference<ShortReference>(r, "ShortReference");
    RegisterReference<UShortReference>(r, "UShortReference");
    RegisterReference<IntReference>(r, "IntReference");
    RegisterReference<UIntReference>(r, "UIntReference");
    RegisterReference<LongReference>(r, "LongReference");
    RegisterReference<ULongReference>(r, "ULongReference");
    RegisterReference<FloatReference>(r, "FloatReference");
    RegisterReference<DoubleReference>(r, "DoubleReference");
    RegisterReference<StringReference>(r, "StringReference");
    RegisterReference<Vector2Reference>(r, "Vector2Reference");
    RegisterReference<Vector3Reference>(r, "Vector3Reference");
    RegisterReference<Vector4Reference>(r, "Vector4Reference");
    RegisterReference<QuaternionReference>(r, "QuaternionReference");
    RegisterReference<ColorReference>(r, "ColorReference");
    RegisterReference<Color32Reference>(r, "Color32Reference");
    RegisterReference<EntityReference>(r, "EntityReference");
    RegisterReference<TransformReference>(r, "TransformReference");
    RegisterReference<ObjectReference>(r, "ObjectReference");
    RegisterReference<AnimationCurveReference>(r, "AnimationCurveReference");
    RegisterReference<AudioClipReference>(r, "AudioClipReference");
    RegisterReference<SceneReference>(r, "SceneReference");
}

}  // namespace Relay
