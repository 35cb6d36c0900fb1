#pragma once
// The listener behaviours the editor places, and their response lists.
#include <cstdint>

#include "engine/reflect/CallbackList.h"
#include "game/events/GameEvents.h"
#include "game/events/ListenerBase.h"

namespace Relay {


// Response lists of the typed listeners, each taking the raised value. They are the engine's callback
// lists themselves, so content reads and describes them as such.
using BoolResponse = Engine::CallbackList<bool>;
using ByteResponse = Engine::CallbackList<std::uint8_t>;
using SByteResponse = Engine::CallbackList<std::int8_t>;
using CharResponse = Engine::CallbackList<char16_t>;
using ShortResponse = Engine::CallbackList<std::int16_t>;
using UShortResponse = Engine::CallbackList<std::uint16_t>;
using IntResponse = Engine::CallbackList<std::int32_t>;
using UIntResponse = Engine::CallbackList<std::uint32_t>;
using LongResponse = Engine::CallbackList<std::int64_t>;
using ULongResponse = Engine::CallbackList<std::uint64_t>;
using FloatResponse = Engine::CallbackList<float>;
using DoubleResponse = Engine::CallbackList<double>;
using StringResponse = Engine::CallbackList<Text>;
using Vector2Response = Engine::CallbackList<Engine::Vector2>;
using Vector3Response = Engine::CallbackList<Engine::Vector3>;
using Vector4Response = Engine::CallbackList<Engine::Vector4>;
using QuaternionResponse = Engine::CallbackList<Engine::Quaternion>;
using EntityResponse = Engine::CallbackList<EntityHandle>;
using TransformResponse = Engine::CallbackList<TransformHandle>;
using ObjectResponse = Engine::CallbackList<ObjectHandle>;

/// Listens to any no-argument event, typed event or variable.
class GameEventListener final : public BaseGameEventListener<GameEventBase, Engine::CallbackList<>> {};

// The typed listener family, one per typed event.
class BoolGameEventListener final : public GameEventListenerOf<bool, BoolGameEvent, BoolResponse> {};
class ByteGameEventListener final : public GameEventListenerOf<std::uint8_t, ByteGameEvent, ByteResponse> {};
class SByteGameEventListener final : public GameEventListenerOf<std::int8_t, SByteGameEvent, SByteResponse> {};
class CharGameEventListener final : public GameEventListenerOf<char16_t, CharGameEvent, CharResponse> {};
class ShortGameEventListener final : public GameEventListenerOf<std::int16_t, ShortGameEvent, ShortResponse> {};
class UShortGameEventListener final : public GameEventListenerOf<std::uint16_t, UShortGameEvent, UShortResponse> {};
class IntGameEventListener final : public GameEventListenerOf<std::int32_t, IntGameEvent, IntResponse> {};
class UIntGameEventListener final : public GameEventListenerOf<std::uint32_t, UIntGameEvent, UIntResponse> {};
class LongGameEventListener final : public GameEventListenerOf<std::int64_t, LongGameEvent, LongResponse> {};
class ULongGameEventListener final : public GameEventListenerOf<std::uint64_t, ULongGameEvent, ULongResponse> {};
class FloatGameEventListener final : public GameEventListenerOf<float, FloatGameEvent, FloatResponse> {};
class DoubleGameEventListener final : public GameEventListenerOf<double, DoubleGameEvent, DoubleResponse> {};
class StringGameEventListener final : public GameEventListenerOf<Text, StringGameEvent, StringResponse> {};
class Vector2GameEventListener final : public GameEventListenerOf<Engine::Vector2, Vector2GameEvent, Vector2Response> {};
class Vector3GameEventListener final : public GameEventListenerOf<Engine::Vector3, Vector3GameEvent, Vector3Response> {};
class Vector4GameEventListener final : public GameEventListenerOf<Engine::Vector4, Vector4GameEvent, Vector4Response> {};
class QuaternionGameEventListener final
    : public GameEventListenerOf<Engine::Quaternion, QuaternionGameEvent, QuaternionResponse> {};
class EntityGameEventListener final : public GameEventListenerOf<EntityHandle, EntityGameEvent, EntityResponse> {};
class TransformGameEventListener final
    : public GameEventListenerOf<TransformHandle, TransformGameEvent, TransformResponse> {};
class ObjectGameEventListener final : public GameEventListenerOf<ObjectHandle, ObjectGameEvent, ObjectResponse> {};

}  // namespace Relay
