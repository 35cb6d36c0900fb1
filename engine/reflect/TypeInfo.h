#pragma once
// TypeInfo: what the registry knows of one type: its name, kind, base, factory, data fields and the
// operations content may call, with the JSON shape of each field for descriptions.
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
#include "engine/reflect/FieldRange.h"
#include "engine/reflect/ReadContext.h"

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
    std::shared_ptr<const ValueShape> element;  // arrays, and the value of an optional
    bool nullable = false;                      // an optional value: null means absent
    std::optional<FieldRange> range;            // numbers (each component of a vector) the field accepts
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

/// Work a component type does off the main thread for a coming build, from its definition (the
/// component's object) in a scene file read ahead: made on the main thread when the read is asked for,
/// then run on the content loader's thread for each definition of the type in the file. It may read
/// only the registry and what it was made with, never makes an Object, and prepares only what the build
/// would make itself; a definition it cannot read it leaves to the build to report.
using ReadAheadWork = std::function<void(const nlohmann::json& definition)>;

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
    /// The nearest operation of that name, whatever it takes.
    const OperationInfo* FindOperation(std::string_view name) const;
    /// The nearest operation of that name taking `arity` arguments: one name may stand for operations
    /// of different arities, such as a typed event's Raise(value) beside its base's Raise().
    const OperationInfo* FindOperation(std::string_view name, std::size_t arity) const;
    /// Every field name, bases first (for messages and descriptions).
    std::vector<const FieldInfo*> AllFields() const;

    /// Whether content can create an instance.
    bool CanCreate() const { return static_cast<bool>(factory_); }
    /// A new instance; throws EngineError for a type that cannot be created.
    std::unique_ptr<Object> Create() const;

    /// Makes the type's read-ahead work for one read, or is empty when it has none.
    const std::function<ReadAheadWork()>& ReadAhead() const { return readAhead_; }

    /// Enumerators of an enum type, in registration order.
    const std::vector<std::pair<std::string, std::int64_t>>& Enumerators() const { return enumerators_; }

    // Used by the registration builders.
    /// Throws EngineError when the base was never registered: the type would lose its base's fields
    /// and operations, and stop counting as a behaviour or an asset, without a word.
    void SetBase(std::type_index base);
    void SetFactory(std::function<std::unique_ptr<Object>()> factory) { factory_ = std::move(factory); }
    void AddField(FieldInfo field);
    void AddOperation(OperationInfo operation);
    void AddEnumerator(std::string name, std::int64_t value);
    void SetReadAhead(std::function<ReadAheadWork()> make) { readAhead_ = std::move(make); }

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
    std::function<ReadAheadWork()> readAhead_;
};

}  // namespace Engine
