#pragma once
// TypeRegistry: the one place that knows type names, their bases, factories, data fields and the
// operations that content may call. Each class registers itself in one block beside the class:
//
//   void Currency::Register(Engine::TypeRegistry& r) {
//       r.Asset<Currency>("Framework.Game.Currency.Currency")
//           .Field("currencyKey", &Currency::currencyKey)
//           .Operation("AddCurrency", &Currency::AddCurrency);
//   }
//
// Content names a type by its full name or, when that is unambiguous, by its last dotted segment.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/reflect/Values.h"

namespace Engine {

class TypeRegistry;

/// What a registered type is, which decides how content may create it.
enum class TypeKind { Abstract, Component, Asset, Record, Enum };

/// The JSON shape of a field or parameter type, for descriptions such as a schema of content files.
struct ValueShape {
    enum class Kind {
        Bool, Integer, Number, String, Character, Vector2, Vector3, Vector4, Quaternion, Color, Rect,
        Any, Enum, Array, Reference, Calls, Record
    };
    Kind kind = Kind::Any;
    std::optional<std::type_index> type;        // the enum, the record, or the reference's target
    double minimum = 0, maximum = 0;            // integers
    std::shared_ptr<const ValueShape> element;  // arrays
};

/// A data field: reads its value from JSON into a live instance.
struct FieldInfo {
    std::string name;
    std::string typeName;  // for messages: "float", "Vector3", "Ref<GameEvent>", ...
    ValueShape shape;
    /// `self` is the instance (an Object* for object types, the record itself for records).
    std::function<void(void* self, const nlohmann::json& value, ReadContext& context)> read;
};

/// One parameter of an operation.
struct ParamInfo {
    std::type_index type;
    std::string typeName;
};

/// A public operation callable from content.
struct OperationInfo {
    std::string name;
    std::vector<ParamInfo> params;
    /// Calls with an invoke's arguments: `args[i]` points at a value of params[i].type.
    std::function<void(Object& target, void* const* args)> invoke;
    /// Reads stored arguments (a JSON array, or null for none) and returns the bound call.
    std::function<std::function<void(Object&)>(const nlohmann::json& args, ReadContext& context)> bind;
};

class TypeInfo {
public:
    TypeInfo(const TypeRegistry& registry, std::string name, TypeKind kind, std::type_index type);

    const std::string& Name() const { return name_; }
    /// The last dotted segment of the name.
    std::string_view ShortName() const;
    TypeKind Kind() const { return kind_; }
    std::type_index Type() const { return type_; }
    /// The registered base, or null.
    const TypeInfo* Base() const;
    /// True for this type and every type derived from it.
    bool IsA(const TypeInfo& other) const;

    /// Fields and operations declared by this type itself (not its bases).
    const std::vector<FieldInfo>& OwnFields() const { return fields_; }
    const std::vector<OperationInfo>& OwnOperations() const { return operations_; }
    /// Looks in this type, then its bases.
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    /// Every field name, bases first (for messages and descriptions).
    std::vector<const FieldInfo*> AllFields() const;

    /// Whether content can create an instance.
    bool CanCreate() const { return static_cast<bool>(factory_); }
    /// A new instance; throws EngineError for a type that cannot be created.
    std::unique_ptr<Object> Create() const;

    /// Enumerators of an enum type, in registration order.
    const std::vector<std::pair<std::string, std::int64_t>>& Enumerators() const { return enumerators_; }

    // Used by the registration builders.
    void SetBase(std::type_index base) { base_ = base; }
    void SetFactory(std::function<std::unique_ptr<Object>()> factory) { factory_ = std::move(factory); }
    void AddField(FieldInfo field);
    void AddOperation(OperationInfo operation);
    void AddEnumerator(std::string name, std::int64_t value);

private:
    const TypeRegistry& registry_;
    std::string name_;
    TypeKind kind_;
    std::type_index type_;
    std::optional<std::type_index> base_;
    std::function<std::unique_ptr<Object>()> factory_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
    std::vector<std::pair<std::string, std::int64_t>> enumerators_;
};

namespace detail {
/// A readable name for a field or parameter type, from the registry when the type is registered.
std::string DescribeType(std::type_index type);
std::string DescribeList(std::type_index element, std::string_view wrapper);
/// The stored-argument JSON at `index`; fails unless `args` is an array of exactly `count` items.
const nlohmann::json& StoredArgument(const nlohmann::json& args, std::size_t index, std::size_t count,
                                     ReadContext& context);
[[noreturn]] void ThrowMissingArgument(std::string_view operation, std::size_t index);

template <class T>
ValueShape ShapeOf() {
    using K = ValueShape::Kind;
    ValueShape shape;
    if constexpr (std::is_same_v<T, bool>) shape.kind = K::Bool;
    else if constexpr (std::is_same_v<T, char16_t>) shape.kind = K::Character;
    else if constexpr (std::is_integral_v<T>) {
        shape.kind = K::Integer;
        shape.minimum = static_cast<double>(std::numeric_limits<T>::min());
        shape.maximum = static_cast<double>(std::numeric_limits<T>::max());
    } else if constexpr (std::is_floating_point_v<T>) shape.kind = K::Number;
    else if constexpr (std::is_same_v<T, std::string>) shape.kind = K::String;
    else if constexpr (std::is_same_v<T, Vector2>) shape.kind = K::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>) shape.kind = K::Vector3;
    else if constexpr (std::is_same_v<T, Vector4>) shape.kind = K::Vector4;
    else if constexpr (std::is_same_v<T, Quaternion>) shape.kind = K::Quaternion;
    else if constexpr (std::is_same_v<T, Color>) shape.kind = K::Color;
    else if constexpr (std::is_same_v<T, Rect>) shape.kind = K::Rect;
    else if constexpr (std::is_enum_v<T>) {
        shape.kind = K::Enum;
        shape.type = typeid(T);
    } else if constexpr (IsVector<T>::value) {
        shape.kind = K::Array;
        shape.element = std::make_shared<const ValueShape>(ShapeOf<typename T::value_type>());
    } else if constexpr (IsRef<T>::value) {
        shape.kind = K::Reference;
        shape.type = typeid(typename IsRef<T>::Target);
    } else if constexpr (IsHandle<T>::value) {
        shape.kind = K::Reference;
        shape.type = typeid(typename IsHandle<T>::Target);
    } else if constexpr (IsCallbackList<T>::value) shape.kind = K::Calls;
    else if constexpr (std::is_same_v<T, nlohmann::json>) shape.kind = K::Any;
    else if constexpr (std::is_class_v<T> && !std::is_base_of_v<Object, T>) {
        shape.kind = K::Record;
        shape.type = typeid(T);
    }
    return shape;
}

template <class T>
std::string TypeNameOf() {
    if constexpr (IsVector<T>::value) return DescribeList(typeid(typename T::value_type), "array");
    else if constexpr (IsRef<T>::value) return DescribeList(typeid(typename IsRef<T>::Target), "Ref");
    else if constexpr (IsHandle<T>::value) return DescribeList(typeid(typename IsHandle<T>::Target), "Handle");
    else if constexpr (IsCallbackList<T>::value) return "CallbackList";
    else return DescribeType(typeid(T));
}

// How an operation parameter is kept between reading and calling: engine objects as handles.
template <class P>
struct Stored {
    using Value = std::decay_t<P>;
    static constexpr bool kObject = false;
};
template <class T>
    requires std::is_base_of_v<Object, std::remove_const_t<T>>
struct Stored<T*> {
    using Value = Handle<std::remove_const_t<T>>;
    static constexpr bool kObject = true;
};
template <class T>
    requires std::is_base_of_v<Object, std::remove_cvref_t<T>>
struct Stored<T&> {
    using Value = Handle<std::remove_cvref_t<T>>;
    static constexpr bool kObject = true;
};

[[noreturn]] void FailUnstorable(const std::type_info& type, ReadContext& context);

template <class P>
decltype(auto) Unstore(typename Stored<P>::Value& value, std::string_view operation, std::size_t index) {
    using V = typename Stored<P>::Value;
    if constexpr (std::is_pointer_v<V>) {
        return value;  // never stored: binding refused it
    } else if constexpr (Stored<P>::kObject && std::is_pointer_v<std::remove_reference_t<P>>) {
        return value.Get();
    } else if constexpr (Stored<P>::kObject) {
        auto* target = value.Get();
        if (!target) ThrowMissingArgument(operation, index);
        return static_cast<P>(*target);
    } else {
        return static_cast<const V&>(value);
    }
}

template <class P>
typename Stored<P>::Value ReadStored(const nlohmann::json& value, ReadContext& context) {
    using V = typename Stored<P>::Value;
    if constexpr (std::is_pointer_v<V>) {
        FailUnstorable(typeid(std::remove_pointer_t<V>), context);
    } else {
        V stored{};
        ReadInto(value, stored, context);
        return stored;
    }
}

template <class F>
struct Callable;
template <class R, class C, class... P>
struct Callable<R (C::*)(P...)> {
    using Class = C;
    using Params = std::tuple<P...>;
    static void Call(R (C::*fn)(P...), C& self, P... args) { (self.*fn)(std::forward<P>(args)...); }
};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) const> {
    using Class = C;
    using Params = std::tuple<P...>;
    static void Call(R (C::*fn)(P...) const, C& self, P... args) { (self.*fn)(std::forward<P>(args)...); }
};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) noexcept> : Callable<R (C::*)(P...)> {
    static void Call(R (C::*fn)(P...) noexcept, C& self, P... args) { (self.*fn)(std::forward<P>(args)...); }
};
template <class R, class C, class... P>
struct Callable<R (C::*)(P...) const noexcept> : Callable<R (C::*)(P...) const> {
    static void Call(R (C::*fn)(P...) const noexcept, C& self, P... args) { (self.*fn)(std::forward<P>(args)...); }
};
// A free function (or captureless lambda turned into one) whose first parameter is the target.
template <class R, class C, class... P>
struct Callable<R (*)(C&, P...)> {
    using Class = C;
    using Params = std::tuple<P...>;
    static void Call(R (*fn)(C&, P...), C& self, P... args) { fn(self, std::forward<P>(args)...); }
};

template <class F, class C, class... P, std::size_t... I>
OperationInfo MakeOperation(std::string name, F fn, std::tuple<P...>*, std::index_sequence<I...>) {
    OperationInfo op;
    op.name = std::move(name);
    op.params = {ParamInfo{std::type_index(typeid(std::decay_t<P>)), TypeNameOf<std::decay_t<P>>()}...};
    op.invoke = [fn](Object& target, [[maybe_unused]] void* const* args) {
        Callable<F>::Call(fn, static_cast<C&>(target), static_cast<P>(*static_cast<std::decay_t<P>*>(args[I]))...);
    };
    op.bind = [fn, opName = op.name](const nlohmann::json& args,
                                      ReadContext& context) -> std::function<void(Object&)> {
        constexpr std::size_t count = sizeof...(P);
        if constexpr (count == 0) StoredArgument(args, 0, 0, context);  // checks that no argument was given
        // Braces read the arguments left to right, so the first bad one is the one reported.
        std::tuple<typename Stored<P>::Value...> stored{[&] {
            const nlohmann::json& item = StoredArgument(args, I, count, context);
            ReadContext::Scope scope(context, I);
            return ReadStored<P>(item, context);
        }()...};
        return [fn, opName, stored](Object& target) mutable {
            Callable<F>::Call(fn, static_cast<C&>(target), Unstore<P>(std::get<I>(stored), opName, I)...);
        };
    };
    return op;
}
}  // namespace detail

/// Registration of one class: chained calls naming its base, fields and operations.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(TypeInfo& info) : info_(info) {}

    /// The registered base class whose fields and operations this type inherits.
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B must be a base class of T");
        info_.SetBase(typeid(B));
        return *this;
    }

    /// A data field set from content, by member pointer (a member of T or of a base).
    template <class M, class C>
    ClassBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "Field: the member belongs to another class");
        FieldInfo field;
        field.name = std::move(name);
        field.typeName = detail::TypeNameOf<M>();
        field.shape = detail::ShapeOf<M>();
        field.read = [member](void* self, const nlohmann::json& value, ReadContext& context) {
            C* instance;
            if constexpr (std::is_base_of_v<Object, C>)
                instance = static_cast<C*>(static_cast<Object*>(self));
            else
                instance = static_cast<C*>(self);
            ReadInto(value, instance->*member, context);
        };
        info_.AddField(std::move(field));
        return *this;
    }

    /// A public operation callable from callback lists: a member function with up to two parameters,
    /// or a function taking the object first. A return value is ignored.
    template <class F>
    ClassBuilder& Operation(std::string name, F fn) {
        using Traits = detail::Callable<F>;
        using C = typename Traits::Class;
        using Params = typename Traits::Params;
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "Operation: the function belongs to another class");
        static_assert(std::tuple_size_v<Params> <= 2, "operations callable from content take at most two arguments");
        info_.AddOperation(detail::MakeOperation<F, C>(std::move(name), fn, static_cast<Params*>(nullptr),
                                                       std::make_index_sequence<std::tuple_size_v<Params>>{}));
        return *this;
    }

    TypeInfo& Info() { return info_; }

private:
    TypeInfo& info_;
};

/// Registration of an enum: its enumerators by name.
template <class E>
class EnumBuilder {
public:
    explicit EnumBuilder(TypeInfo& info) : info_(info) {}
    EnumBuilder& Value(std::string name, E value) {
        info_.AddEnumerator(std::move(name), static_cast<std::int64_t>(value));
        return *this;
    }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    /// A registry that already knows the engine's own types (Object, Entity, Component, Behaviour, DataAsset).
    TypeRegistry();
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    /// A component content can attach to an entity; its base defaults to Behaviour (or Component).
    template <class T>
    ClassBuilder<T> Component(std::string name) {
        static_assert(std::is_base_of_v<Engine::Component, T>);
        TypeInfo& info = Add(std::move(name), TypeKind::Component, typeid(T));
        // The usual base; Base<B>() names a nearer registered one.
        if constexpr (std::is_base_of_v<Behaviour, T>)
            info.SetBase(typeid(Behaviour));
        else
            info.SetBase(typeid(Engine::Component));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.SetFactory([] { return std::unique_ptr<Object>(std::make_unique<T>()); });
        return ClassBuilder<T>(info);
    }
    /// A data asset content can create from a file; its base defaults to DataAsset.
    template <class T>
    ClassBuilder<T> Asset(std::string name) {
        static_assert(std::is_base_of_v<DataAsset, T>);
        TypeInfo& info = Add(std::move(name), TypeKind::Asset, typeid(T));
        info.SetBase(typeid(DataAsset));  // the usual base; Base<B>() names a nearer registered one
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.SetFactory([] { return std::unique_ptr<Object>(std::make_unique<T>()); });
        return ClassBuilder<T>(info);
    }
    /// A class content never creates but whose fields and operations derived types share.
    template <class T>
    ClassBuilder<T> Abstract(std::string name) {
        return ClassBuilder<T>(Add(std::move(name), TypeKind::Abstract, typeid(T)));
    }
    /// A plain value record used as a nested field (a JSON object of its fields).
    template <class T>
    ClassBuilder<T> Record(std::string name) {
        static_assert(!std::is_base_of_v<Object, T>, "records are plain values, not engine objects");
        return ClassBuilder<T>(Add(std::move(name), TypeKind::Record, typeid(T)));
    }
    template <class E>
    EnumBuilder<E> Enum(std::string name) {
        static_assert(std::is_enum_v<E>);
        return EnumBuilder<E>(Add(std::move(name), TypeKind::Enum, typeid(E)));
    }

    /// By full name, or by short name when exactly one type has it; null when unknown.
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const { return Find(typeid(T)); }
    /// The registered type of an object's most-derived class; null when it is not registered.
    const TypeInfo* TypeOf(const Object& object) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    /// Every registered type, in registration order.
    std::vector<const TypeInfo*> Types() const;

    /// Reads one field of a live object by name; ContentError when the field is unknown or the value does not fit.
    void SetField(Object& object, std::string_view field, const nlohmann::json& value, ReadContext& context) const;
    /// Same, for values without references, with messages naming the object.
    void SetField(Object& object, std::string_view field, const nlohmann::json& value) const;
    /// Calls an operation by name with stored arguments given as a JSON array (or null for none).
    void Call(Object& object, std::string_view operation, const nlohmann::json& args, ReadContext& context) const;
    void Call(Object& object, std::string_view operation, const nlohmann::json& args) const;
    /// A persistent call on `target` with stored arguments, for callback lists made in code.
    PersistentCall MakeCall(Object& target, std::string_view operation, const nlohmann::json& args) const;

    /// The registered type of an object, or a ContentError at the context's place.
    const TypeInfo& RequireTypeOf(const Object& object, ReadContext& context) const;
    /// An operation of the object's type, or a ContentError at the context's place.
    const OperationInfo& RequireOperation(const Object& object, std::string_view operation, ReadContext& context) const;

private:
    TypeInfo& Add(std::string name, TypeKind kind, std::type_index type);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::string, std::vector<const TypeInfo*>> byShortName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

}  // namespace Engine
