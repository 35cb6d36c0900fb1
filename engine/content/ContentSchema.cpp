/*
 * Turns the registry's type descriptions into one JSON Schema document. ContentSchema walks the
 * registered types and gives each usable one a named definition built by ObjectOf, which maps
 * every field through Shape and ValueSchema. Definitions point at each other by "$ref" strings, so
 * they may be written in any order and may refer to themselves. The lists of component and asset
 * references collected on that walk then go into the entity and asset definitions. No state is
 * kept between calls.
 */
#include "engine/content/ContentSchema.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/reflect/TypeRegistry.h"

namespace Engine {
namespace {

using nlohmann::json;

// The pointer is resolved from the document root, so `name` must be a key of the "$defs" object
// that ContentSchema puts at the top level.
json DefRef(const std::string& name) { return {{"$ref", "#/$defs/" + name}}; }

// A number, held to a field's range when it has one.
json Number(const std::optional<FieldRange>& range) {
    json schema = {{"type", "number"}};
    if (!range) return schema;
    // JSON has no infinity, so a side without a finite bound gets no keyword. An exclusive minimum
    // of 0 with an infinite maximum gives just "exclusiveMinimum": 0 beside the type.
    if (std::isfinite(range->minimum)) schema[range->exclusiveMinimum ? "exclusiveMinimum" : "minimum"] = range->minimum;
    if (std::isfinite(range->maximum)) schema[range->exclusiveMaximum ? "exclusiveMaximum" : "maximum"] = range->maximum;
    return schema;
}

// Equal minItems and maxItems fix the length, which keeps the array forms of one value apart
// inside a oneOf, where exactly one branch may match.
json Numbers(std::size_t count, const std::optional<FieldRange>& range = {}) {
    return {{"type", "array"}, {"items", Number(range)}, {"minItems", count}, {"maxItems", count}};
}

// The first `required` keys are mandatory and the rest optional, so the order of `keys` matters.
// With r, g, b, a and 3, the counter puts r, g and b (0 to 2) in the required list and leaves a
// (3) out.
json KeyedNumbers(std::initializer_list<const char*> keys, std::size_t required, const std::optional<FieldRange>& range = {}) {
    json properties = json::object();
    json needed = json::array();
    std::size_t i = 0;
    for (const char* k : keys) {
        properties[k] = Number(range);
        if (i++ < required) needed.push_back(k);
    }
    return {{"type", "object"}, {"properties", properties}, {"required", needed}, {"additionalProperties", false}};
}

// The key of a type in "$defs". Both the definition and the references to it must use this
// function. The prefix keeps registered names clear of the fixed entries: a record named "scene"
// becomes "record:scene" and does not replace "scene".
std::string DefName(const TypeInfo& type) {
    switch (type.Kind()) {
        case TypeKind::Component: return "component:" + type.Name();
        case TypeKind::Asset: return "asset:" + type.Name();
        case TypeKind::Record: return "record:" + type.Name();
        case TypeKind::Enum: return "enum:" + type.Name();
        case TypeKind::Abstract: break;
    }
    return "abstract:" + type.Name();
}

json Shape(const ValueShape& shape, const TypeRegistry& registry);

json Nullable(json schema) { return {{"oneOf", {{{"type", "null"}}, std::move(schema)}}}; }

// Shape and ValueSchema call each other: an array's element goes back through Shape, so an
// element's own nullable flag is honoured at any depth.
json ValueSchema(const ValueShape& shape, const TypeRegistry& registry);

json Shape(const ValueShape& shape, const TypeRegistry& registry) {
    json schema = ValueSchema(shape, registry);
    return shape.nullable ? Nullable(std::move(schema)) : schema;
}

json ValueSchema(const ValueShape& shape, const TypeRegistry& registry) {
    using K = ValueShape::Kind;
    switch (shape.kind) {
        case K::Bool: return {{"type", "boolean"}};
        case K::Integer: {
            json schema = {{"type", "integer"}, {"minimum", shape.minimum}, {"maximum", shape.maximum}};
            if (shape.range) {
                // Integer bounds are whole numbers, so an exclusive one is the next integer in.
                const FieldRange& r = *shape.range;
                // Fractional bounds round inwards: a minimum of 0.5 becomes 1 whether inclusive
                // (ceil) or exclusive (0 + 1). An infinite bound stays infinite through the
                // rounding, so max falls back to the limit of the integer type.
                schema["minimum"] = std::max(shape.minimum, r.exclusiveMinimum ? std::floor(r.minimum) + 1 : std::ceil(r.minimum));
                // The mirror case: a maximum of 9.5 gives 9 either way (floor, or 10 - 1), while
                // an exclusive 10 also gives 9.
                schema["maximum"] = std::min(shape.maximum, r.exclusiveMaximum ? std::ceil(r.maximum) - 1 : std::floor(r.maximum));
            }
            return schema;
        }
        case K::Number: return Number(shape.range);
        case K::String: return {{"type", "string"}};
        case K::Character:
            return {{"oneOf", {{{"type", "string"}, {"minLength", 1}, {"maxLength", 1}},
                               {{"type", "integer"}, {"minimum", 0}, {"maximum", 65535}}}}};
        case K::Vector2: return {{"oneOf", {Numbers(2, shape.range), KeyedNumbers({"x", "y"}, 2, shape.range)}}};
        case K::Vector3: return {{"oneOf", {Numbers(3, shape.range), KeyedNumbers({"x", "y", "z"}, 3, shape.range)}}};
        case K::Vector4: return {{"oneOf", {Numbers(4, shape.range), KeyedNumbers({"x", "y", "z", "w"}, 4, shape.range)}}};
        case K::Quaternion: return {{"oneOf", {Numbers(3), Numbers(4), KeyedNumbers({"x", "y", "z", "w"}, 4)}}};
        // Alpha may be left out in both forms: the array takes 3 or 4 numbers, and the object
        // requires r, g and b.
        case K::Color:
            return {{"oneOf",
                     {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
                      KeyedNumbers({"r", "g", "b", "a"}, 3)}}};
        case K::Rect: return {{"oneOf", {Numbers(4), KeyedNumbers({"x", "y", "width", "height"}, 4)}}};
        case K::Any: return json::object();
        case K::Array:
            // An array whose element shape is unknown takes items of any kind, since an empty
            // schema accepts everything.
            return {{"type", "array"}, {"items", shape.element ? Shape(*shape.element, registry) : json::object()}};
        case K::Reference: return DefRef("reference");
        case K::Calls: return DefRef("calls");
        case K::Enum:
        case K::Record:
            // A reference rather than the type's expanded fields, so a record that contains itself
            // does not recurse without end here.
            if (const TypeInfo* type = shape.type ? registry.Find(*shape.type) : nullptr) return DefRef(DefName(*type));
            // For a type the registry does not know, only the basic JSON kind can be checked.
            return shape.kind == K::Enum ? json{{"type", "integer"}} : json{{"type", "object"}};
    }
    return json::object();
}

json TypeNames(const TypeInfo& type, const TypeRegistry& registry) {
    json names = json::array({type.Name()});
    // The short name is offered only if looking it up leads back to this very type. When two types
    // share one, Find returns at most one of them, so the other is listed by its full name alone.
    if (type.ShortName() != type.Name() && registry.Find(type.ShortName()) == &type) names.push_back(type.ShortName());
    return {{"enum", names}};
}

// Closes the object to unknown keys, as EntityReader refuses fields a type lacks. `named` makes
// "type" mandatory, for objects whose type is chosen in the file; a record's type already follows
// from the field holding it.
json ObjectOf(const TypeInfo& type, const TypeRegistry& registry, json properties, bool named) {
    for (const FieldInfo* field : type.AllFields()) properties[field->name] = Shape(field->shape, registry);
    json out = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (named) out["required"] = json::array({"type"});
    return out;
}

}  // namespace

json ContentSchema(const TypeRegistry& registry) {
    json defs = json::object();
    // The three forms ContentReadContext::ResolveReference takes. Closed objects with different
    // required keys keep them exclusive, so an object with both "ref" and "asset" matches none.
    // Whether the id or asset exists shows only on loading.
    defs["reference"] = {
        {"oneOf",
         {{{"type", "null"}},
          {{"type", "object"},
           {"properties", {{"ref", {{"type", "string"}}}, {"component", {{"type", "string"}}}}},
           {"required", {"ref"}},
           {"additionalProperties", false}},
          {{"type", "object"},
           {"properties", {{"asset", {{"type", "string"}}}}},
           {"required", {"asset"}},
           {"additionalProperties", false}}}}};
    defs["calls"] = {
        {"type", "array"},
        {"items",
         {{"type", "object"},
          {"properties",
           {{"target", DefRef("reference")},
            {"operation", {{"type", "string"}}},
            {"args", {{"type", "array"}}},
            {"passArgs", {{"type", "boolean"}}},
            {"enabled", {{"type", "boolean"}}}}},
          {"required", {"target", "operation"}},
          {"additionalProperties", false}}}};

    // Filled by the loop below and copied into "entity" and "asset", so those two definitions must
    // be built after it.
    json components = json::array();
    json assets = json::array();
    for (const TypeInfo* type : registry.Types()) {
        const std::string name = DefName(*type);
        switch (type->Kind()) {
            case TypeKind::Component:
                // A component that cannot be created gets neither a definition nor a place in the
                // list, matching ReadComponents, which rejects it.
                if (!type->CanCreate()) break;
                defs[name] = ObjectOf(*type, registry,
                                      {{"type", TypeNames(*type, registry)},
                                       {"id", {{"type", "string"}, {"minLength", 1}}},
                                       {"enabled", {{"type", "boolean"}}}},
                                      true);
                components.push_back(DefRef(name));
                break;
            // The braces give `properties` its own scope; without them the later case labels would
            // jump past its initialization, which does not compile.
            case TypeKind::Asset: {
                if (!type->CanCreate()) break;
                json properties = {{"type", TypeNames(*type, registry)}};
                defs[name] = ObjectOf(*type, registry, properties, true);
                assets.push_back(DefRef(name));
                break;
            }
            case TypeKind::Record: defs[name] = ObjectOf(*type, registry, json::object(), false); break;
            case TypeKind::Enum: {
                json names = json::array();
                for (const auto& [n, v] : type->Enumerators()) names.push_back(n);
                // Integers are accepted without a check against the declared values; only names
                // are held to the list.
                defs[name] = {{"oneOf", {{{"enum", names}}, {{"type", "integer"}}}}};
                break;
            }
            case TypeKind::Abstract: break;
        }
    }
    // Templates carry one entity in the scene format.
    if (const TypeInfo* templ = registry.Find("EntityTemplate"); templ && defs.contains(DefName(*templ)))
        defs[DefName(*templ)]["properties"]["entity"] = DefRef("entity");

    // These keys and the layer limits mirror Builder::ReadEntity and ReadPose. A key added there
    // must be added here too, or the closed object will mark it as an error in the editor. Nothing
    // is required, so {} is a valid entity, and "children" refers back to this definition for
    // nesting of any depth.
    defs["entity"] = {{"type", "object"},
                      {"properties",
                       {{"name", {{"type", "string"}}},
                        {"id", {{"type", "string"}, {"minLength", 1}}},
                        {"tag", {{"type", "string"}}},
                        {"layer", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
                        {"active", {{"type", "boolean"}}},
                        {"transform",
                         {{"type", "object"},
                          {"properties",
                           {{"position", Shape({ValueShape::Kind::Vector3}, registry)},
                            {"rotation", Shape({ValueShape::Kind::Quaternion}, registry)},
                            {"scale", Shape({ValueShape::Kind::Vector3}, registry)}}},
                          {"additionalProperties", false}}},
                        {"components", {{"type", "array"}, {"items", {{"oneOf", components}}}}},
                        {"children", {{"type", "array"}, {"items", DefRef("entity")}}}}},
                      {"additionalProperties", false}};
    defs["scene"] = {{"type", "object"},
                     {"properties", {{"entities", {{"type", "array"}, {"items", DefRef("entity")}}}}},
                     {"additionalProperties", false}};
    // Every entry requires "type" with its own names, so that key decides which asset definition
    // applies.
    defs["asset"] = {{"oneOf", assets}};
    defs["build"] = {{"type", "object"},
                     {"properties", {{"scenes", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
                     {"required", {"scenes"}},
                     {"additionalProperties", false}};

    // One schema serves all three kinds of file, told apart by content: a scene allows only
    // "entities", an asset needs "type" and the build list needs "scenes".
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Slicefall content"},
            {"anyOf", {DefRef("scene"), DefRef("asset"), DefRef("build")}},
            {"$defs", defs}};
}

}  // namespace Engine
