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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/reflect/Binding.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/Values.h"

namespace Engine {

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
            // Through T first: a member of a second (non-object) base sits at an offset from T.
            T* typed = Self(self);
            C* instance = typed;
            ReadInto(value, instance->*member, context);
        };
        info_.AddField(std::move(field));
        return *this;
    }

    /// A number or float-vector field whose values must lie in `range`; the reader refuses any other
    /// value with the field's path, and the field keeps its old value.
    template <class M, class C>
    ClassBuilder& Field(std::string name, M C::*member, FieldRange range) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "Field: the member belongs to another class");
        static_assert(detail::HasRange<M>, "a range applies to a number or a float vector");
        FieldInfo field;
        field.name = std::move(name);
        field.typeName = detail::TypeNameOf<M>();
        field.shape = detail::ShapeOf<M>();
        field.shape.range = range;
        field.read = [member, range](void* self, const nlohmann::json& value, ReadContext& context) {
            C* instance = Self(self);
            M item = instance->*member;
            ReadInto(value, item, context);
            detail::CheckRange(item, range, context);
            instance->*member = item;
        };
        info_.AddField(std::move(field));
        return *this;
    }

    /// A data field set from content through the class's own getter and setter: the value content
    /// leaves out keeps what the getter returns (a record keeps its unnamed fields). The setter takes
    /// the value (or a const reference to it) the getter returns.
    template <class V, class C, class S>
    ClassBuilder& Field(std::string name, V (C::*get)() const, void (S::*set)(V)) {
        return Property<std::decay_t<V>, C, S>(std::move(name), get, set);
    }

    /// The same, for a number or float vector whose values must lie in `range`.
    template <class V, class C, class S>
    ClassBuilder& Field(std::string name, V (C::*get)() const, void (S::*set)(V), FieldRange range) {
        static_assert(detail::HasRange<std::decay_t<V>>, "a range applies to a number or a float vector");
        return Property<std::decay_t<V>, C, S>(std::move(name), get, set, range);
    }

    /// What the type does for a coming build when its scene file is read ahead (see ReadAheadWork).
    ClassBuilder& ReadAhead(std::function<ReadAheadWork()> make) {
        info_.SetReadAhead(std::move(make));
        return *this;
    }

    /// A file named in content by a path under the content root; the member receives the file's full
    /// path. Paths that leave the root, or name no regular file, are refused when the content is read.
    template <class C>
    ClassBuilder& FileField(std::string name, std::string C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "FileField: the member belongs to another class");
        FieldInfo field;
        field.name = std::move(name);
        field.typeName = "file path";
        field.shape = detail::ShapeOf<std::string>();
        field.read = [member](void* self, const nlohmann::json& value, ReadContext& context) {
            T* typed = Self(self);
            C* instance = typed;
            std::string relative;
            ReadInto(value, relative, context);
            instance->*member = context.ResolveFile(relative);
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
    /// The instance a field reader is handed (an Object* for object types, the record itself for
    /// records), as T: through Object first, since a member of a second base sits at an offset from T.
    static T* Self(void* self) {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(static_cast<Object*>(self));
        else
            return static_cast<T*>(self);
    }

    template <class V, class C, class S, class Get, class Set>
    ClassBuilder& Property(std::string name, Get get, Set set, std::optional<FieldRange> range = std::nullopt) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<S, T>, "Field: the accessors belong to another class");
        FieldInfo field;
        field.name = std::move(name);
        field.typeName = detail::TypeNameOf<V>();
        field.shape = detail::ShapeOf<V>();
        field.shape.range = range;
        field.read = [get, set, range](void* self, const nlohmann::json& value, ReadContext& context) {
            T* typed = Self(self);
            V current = (static_cast<const C&>(*typed).*get)();
            ReadInto(value, current, context);
            if constexpr (detail::HasRange<V>)
                if (range) detail::CheckRange(current, *range, context);
            (static_cast<S&>(*typed).*set)(current);
        };
        info_.AddField(std::move(field));
        return *this;
    }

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
    /// Reads one field already looked up; an EngineError from its reader becomes a ContentError at the
    /// context's path (the caller has scoped the context to the field).
    static void ReadField(Object& object, const FieldInfo& info, const nlohmann::json& value, ReadContext& context);
    /// Calls an operation by name with stored arguments given as a JSON array (or null for none).
    void Call(Object& object, std::string_view operation, const nlohmann::json& args, ReadContext& context) const;
    void Call(Object& object, std::string_view operation, const nlohmann::json& args) const;
    /// A persistent call on `target` with stored arguments, for callback lists made in code.
    PersistentCall MakeCall(Object& target, std::string_view operation, const nlohmann::json& args) const;

    /// The registered type of an object, or a ContentError at the context's place.
    const TypeInfo& RequireTypeOf(const Object& object, ReadContext& context) const;
    /// An operation of the object's type, or a ContentError at the context's place. With an arity, the
    /// one of the name taking that many arguments when there is one.
    const OperationInfo& RequireOperation(const Object& object, std::string_view operation, ReadContext& context,
                                          std::optional<std::size_t> arity = std::nullopt) const;

private:
    TypeInfo& Add(std::string name, TypeKind kind, std::type_index type);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::string, std::vector<const TypeInfo*>> byShortName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

}  // namespace Engine
