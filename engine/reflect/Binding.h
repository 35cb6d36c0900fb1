/*
 * Derives descriptions and callable wrappers from C++ types at compile time. ShapeOf and
 * TypeNameOf describe a type, and MakeOperation wraps a function in two ways: invoke takes
 * arguments already in memory through void pointers, while bind reads JSON through ReadStored into
 * a tuple and returns a closure that passes the tuple through Unstore on each call. Callable gives
 * both routes one way to call member and free functions. Engine objects wait in the tuple as
 * handles, so they are looked up when the call happens, not when the JSON is read.
 */
#pragma once
// Internal to the registry: the templates that turn member pointers and member functions into
// FieldInfo and OperationInfo. Registration code uses ClassBuilder (TypeRegistry.h), not these.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/Values.h"

namespace Engine {

namespace detail {
/// A readable name for a field or parameter type: "float", "Vector3", or the unqualified C++ name.
std::string DescribeType(std::type_index type);
// TypeNameOf passes the inner type and a wrapper word, so a vector of float arrives as float and
// "array".
std::string DescribeList(std::type_index element, std::string_view wrapper);
/// The stored-argument JSON at `index`; fails unless `args` is an array of exactly `count` items.
const nlohmann::json& StoredArgument(const nlohmann::json& args, std::size_t index, std::size_t count,
                                     ReadContext& context);
/// How many stored arguments `args` gives: 0 for null, the size of an array, none for anything else.
std::optional<std::size_t> StoredArity(const nlohmann::json& args);
// Used by Unstore when a reference parameter's handle yields no object; a reference cannot be
// null, so the call cannot go ahead.
[[noreturn]] void ThrowMissingArgument(std::string_view operation, std::size_t index);

// Picks the first branch that fits T, so the order matters: bool and char16_t are integral types
// too and must be tested before the integer branch. A type that fits no branch, such as a raw
// pointer, keeps the default kind.
template <class T>
ValueShape ShapeOf() {
    using K = ValueShape::Kind;
    ValueShape shape;
    if constexpr (std::is_same_v<T, bool>) shape.kind = K::Bool;
    else if constexpr (std::is_same_v<T, char16_t>) shape.kind = K::Character;
    else if constexpr (std::is_integral_v<T>) {
        shape.kind = K::Integer;
        // The limits are kept as doubles: uint8_t gives 0 and 255, while the largest int64_t, 2^63
        // - 1, rounds to 2^63.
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
    } else if constexpr (IsOptional<T>::value) {
        // An optional has no kind of its own: optional<float> becomes the Number shape with
        // nullable set.
        shape = ShapeOf<typename T::value_type>();
        shape.nullable = true;
    } else if constexpr (IsVector<T>::value) {
        shape.kind = K::Array;
        // The element shape is built by recursion, so a vector of optional<float> is an Array
        // whose element is a nullable Number.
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
        // Comes last because strings, vectors of values, handles and JSON are classes as well and
        // would otherwise be taken for records.
        shape.kind = K::Record;
        shape.type = typeid(T);
    }
    return shape;
}

// Peels off one wrapper only; for a vector of vectors, the inner vector's type is what
// DescribeList receives.
template <class T>
std::string TypeNameOf() {
    if constexpr (IsVector<T>::value) return DescribeList(typeid(typename T::value_type), "array");
    else if constexpr (IsOptional<T>::value) return DescribeList(typeid(typename T::value_type), "optional");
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
// A pointer or reference to an engine object is stored as a handle without const, so const and
// mutable parameters share one stored type.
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

// Must not return: the pointer branch of ReadStored calls it and has no value to give back.
[[noreturn]] void FailUnstorable(const std::type_info& type, ReadContext& context);

// Turns a stored value back into what the function takes. A pointer parameter receives whatever
// the handle gives, null included, while a reference parameter throws on null. Other values are
// passed as const references, so a call cannot alter what the next call will see, and a parameter
// that is a mutable reference to a plain value does not compile.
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

// Left undefined on purpose of matching: a callable that fits none of the specialisations below
// fails to compile. Each Call drops the function's result.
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
// Since C++17 noexcept is part of a function's type, so such members need their own match; Class
// and Params are inherited.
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

// The unnamed tuple pointer and index sequence serve only to deduce P and I, which then expand in
// step: parameter 0 goes with args[0], parameter 1 with args[1].
template <class F, class C, class... P, std::size_t... I>
OperationInfo MakeOperation(std::string name, F fn, std::tuple<P...>*, std::index_sequence<I...>) {
    OperationInfo op;
    op.name = std::move(name);
    op.params = {ParamInfo{std::type_index(typeid(std::decay_t<P>)), TypeNameOf<std::decay_t<P>>()}...};
    // The caller must pass a target that really is a C and, for each parameter, a pointer to a
    // value of its decayed type, since these static_casts check nothing at run time. For an object
    // pointer, that slot holds the address of the pointer itself.
    op.invoke = [fn](Object& target, [[maybe_unused]] void* const* args) {
        Callable<F>::Call(fn, static_cast<C&>(target), static_cast<P>(*static_cast<std::decay_t<P>*>(args[I]))...);
    };
    // The name is copied into the closure because the closure can outlive op and needs it for the
    // missing argument error.
    op.bind = [fn, opName = op.name](const nlohmann::json& args,
                                      ReadContext& context) -> std::function<void(Object&)> {
        constexpr std::size_t count = sizeof...(P);
        if constexpr (count == 0) StoredArgument(args, 0, 0, context);  // checks that no argument was given
        // Braces read the arguments left to right, so the first bad one is the one reported.
        std::tuple<typename Stored<P>::Value...> stored{[&] {
            const nlohmann::json& item = StoredArgument(args, I, count, context);
            // Opened before the read so that a failure inside ReadStored is reported under this
            // argument's index.
            ReadContext::Scope scope(context, I);
            return ReadStored<P>(item, context);
        }()...};
        // The closure owns the stored values and can run many times, on different targets. It is
        // mutable because Unstore takes them by non-const reference.
        return [fn, opName, stored](Object& target) mutable {
            Callable<F>::Call(fn, static_cast<C&>(target), Unstore<P>(std::get<I>(stored), opName, I)...);
        };
    };
    return op;
}
/// Whether a field of type T can carry a FieldRange: a number, or a vector of floats.
template <class T>
inline constexpr bool HasRange = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, Vector2> ||
                                 std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4>;

/// Fails through `context` unless `value` (every component of a vector, each at its index) lies in `range`.
template <class T>
void CheckRange(const T& value, const FieldRange& range, ReadContext& context) {
    if constexpr (std::is_same_v<T, float>) {
        if (auto problem = range.Problem(value)) context.Fail(*problem);
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (auto problem = range.Problem(static_cast<double>(value))) context.Fail(*problem);
    } else {
        // Checks the components in order; the scope is opened only for one out of range, so its
        // index goes with the failure.
        for (int i = 0; i < T::length(); ++i)
            if (auto problem = range.Problem(value[i])) {
                ReadContext::Scope scope(context, static_cast<std::size_t>(i));
                context.Fail(*problem);
            }
    }
}

}  // namespace detail

}  // namespace Engine
