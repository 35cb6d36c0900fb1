/*
 * Keeps the table of types that content can name, and uses it to turn JSON into field values and
 * operation calls on live objects. Add stores a TypeInfo and indexes it by full name, short name
 * and C++ class; the builders then fill in its base, factory, fields and operations. Member
 * lookups start at the type itself and climb through its bases, which are resolved through the
 * registry. SetField, Call and MakeCall find an object's type by its dynamic class, look the
 * member up and run the closure stored at registration. A base has to be registered before a type
 * that names it.
 */
#include "engine/reflect/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include "engine/core/Entity.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Behaviour.h"

namespace Engine {

TypeInfo::TypeInfo(const TypeRegistry& registry, std::string name, TypeKind kind, std::type_index type)
    : registry_(registry), name_(std::move(name)), kind_(kind), type_(type) {}

// "Framework.Game.Currency.Currency" gives "Currency", and a name without a dot is returned whole.
// The view points into name_, so it must not outlive this TypeInfo.
std::string_view TypeInfo::ShortName() const {
    const auto dot = name_.rfind('.');
    return dot == std::string::npos ? std::string_view(name_) : std::string_view(name_).substr(dot + 1);
}

// The base is stored as a C++ type and looked up on each call. Null marks a root type and is what
// ends the loops below.
const TypeInfo* TypeInfo::Base() const { return base_ ? registry_.Find(*base_) : nullptr; }

// Comparing addresses is enough because the registry holds one TypeInfo per C++ class. A type
// counts as being its own kind.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

// The nearest type wins: AddField looks for duplicates within one type, so a derived type may
// reuse a base's field name and hides it here.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& op : t->operations_)
            if (op.name == name) return &op;
    return nullptr;
}

// An operation of the same name but another arity does not stop the climb. If a derived type has a
// one-argument form and its base a form with none, asking for arity 0 finds the base's.
const OperationInfo* TypeInfo::FindOperation(std::string_view name, std::size_t arity) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& op : t->operations_)
            if (op.name == name && op.params.size() == arity) return &op;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front puts the root first, so base fields come out before derived ones. A
    // name used at two levels appears twice, unlike in FindField.
    for (const TypeInfo* t = this; t; t = t->Base()) chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t : chain)
        for (const auto& f : t->fields_) out.push_back(&f);
    return out;
}

// A later call replaces the earlier base, which is how Base<B>() overrides the default set by
// Component() or Asset(). The check comes first, so a refused base leaves the old one in place.
void TypeInfo::SetBase(std::type_index base) {
    if (!registry_.Find(base))
        throw EngineError("type " + name_ + ": its base " + detail::DescribeType(base) +
                          " is not registered (register the base first)");
    base_ = base;
}

std::unique_ptr<Object> TypeInfo::Create() const {
    // The registry sets a factory just for component and asset classes that are default
    // constructible and not abstract; other types end here.
    if (!factory_) throw EngineError("type " + name_ + " cannot be created from content");
    return factory_();
}

void TypeInfo::AddField(FieldInfo field) {
    // Content keeps these keys for itself beside a component's or an asset's fields.
    if ((kind_ == TypeKind::Component || kind_ == TypeKind::Asset || kind_ == TypeKind::Abstract) &&
        (field.name == "type" || field.name == "id" || field.name == "enabled"))
        throw EngineError("type " + name_ + ": field name \"" + field.name + "\" is reserved by content files");
    for (const auto& f : fields_)
        if (f.name == field.name) throw EngineError("type " + name_ + ": field \"" + field.name + "\" registered twice");
    fields_.push_back(std::move(field));
}

void TypeInfo::AddOperation(OperationInfo operation) {
    // One name may be registered once per arity; content picks by the arguments it gives.
    for (const auto& op : operations_)
        if (op.name == operation.name && op.params.size() == operation.params.size())
            throw EngineError("type " + name_ + ": operation \"" + operation.name + "\" with " +
                              std::to_string(op.params.size()) + " parameters registered twice");
    operations_.push_back(std::move(operation));
}

void TypeInfo::AddEnumerator(std::string name, std::int64_t value) { enumerators_.emplace_back(std::move(name), value); }

namespace detail {

std::string DescribeType(std::type_index type) {
    // These get fixed, short names, since what type_info yields depends on the compiler. A class
    // outside the table loses its namespace: "Engine::Entity" becomes "Entity".
    static const std::unordered_map<std::type_index, const char*> builtins{
        {typeid(bool), "bool"},          {typeid(std::int8_t), "int8"},     {typeid(std::uint8_t), "uint8"},
        {typeid(std::int16_t), "int16"}, {typeid(std::uint16_t), "uint16"}, {typeid(std::int32_t), "int"},
        {typeid(std::uint32_t), "uint"}, {typeid(std::int64_t), "int64"},   {typeid(std::uint64_t), "uint64"},
        {typeid(float), "float"},        {typeid(double), "double"},        {typeid(std::string), "string"},
        {typeid(char16_t), "char"},      {typeid(Vector2), "Vector2"},      {typeid(Vector3), "Vector3"},
        {typeid(Vector4), "Vector4"},    {typeid(Quaternion), "Quaternion"}, {typeid(Color), "Color"},
        {typeid(Rect), "Rect"},          {typeid(nlohmann::json), "json"},
    };
    if (auto it = builtins.find(type); it != builtins.end()) return it->second;
    std::string full = DemangledName(type.name());
    const auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

std::string DescribeList(std::type_index element, std::string_view wrapper) {
    return std::string(wrapper) + "<" + DescribeType(element) + ">";
}

const nlohmann::json& StoredArgument(const nlohmann::json& args, std::size_t index, std::size_t count,
                                     ReadContext& context) {
    // Static, because the function returns a reference that must stay valid after it returns.
    static const nlohmann::json kNone;
    const std::string expected = std::to_string(count) + (count == 1 ? " argument" : " arguments");
    // Null stands for an empty argument list, so it passes for an operation without parameters and
    // fails for one that has some.
    if (args.is_null()) {
        if (count != 0) context.Fail("expected " + expected);
        return kNone;
    }
    if (!args.is_array()) context.Fail("expected an array of arguments");
    if (args.size() != count) context.Fail("expected " + expected + ", got " + std::to_string(args.size()));
    // The size check has passed, so an index below count is inside the array. With count 0 and an
    // empty array, index 0 gets the null value.
    return index < count ? args[index] : kNone;
}

std::optional<std::size_t> StoredArity(const nlohmann::json& args) {
    if (args.is_null()) return 0;
    if (args.is_array()) return args.size();
    // Neither null nor an array: with no arity to match, RequireOperation goes by name alone.
    return std::nullopt;
}

void ThrowMissingArgument(std::string_view operation, std::size_t index) {
    throw MissingReferenceError("operation '" + std::string(operation) + "': argument " + std::to_string(index) +
                                " refers to an object that no longer exists");
}

void FailUnstorable(const std::type_info& type, ReadContext& context) {
    context.Fail("a " + DescribeType(type) + " argument can only come from the list's invoke (passArgs)");
}

}  // namespace detail

// The order matters because SetBase refuses an unregistered base: Object precedes Entity,
// Component and DataAsset, and Component precedes Behaviour. Component() and Asset() attach their
// types to these, so they must exist before other classes register.
TypeRegistry::TypeRegistry() {
    Abstract<Object>("Object");
    Abstract<Entity>("Entity")
        .Base<Object>()
        .Operation("SetActive", &Entity::SetActive)
        .Operation("SetTag", &Entity::SetTag)
        .Operation("SetLayer", &Entity::SetLayer);
    // Qualified because inside this class plain Component means the registry's own member
    // template.
    Abstract<Engine::Component>("Component").Base<Object>().Operation("SetEnabled", &Engine::Component::SetEnabled);
    Abstract<Behaviour>("Behaviour").Base<Engine::Component>();
    Abstract<DataAsset>("DataAsset").Base<Object>();
    Enum<LoadSceneMode>("LoadSceneMode").Value("Single", LoadSceneMode::Single).Value("Additive", LoadSceneMode::Additive);
}

TypeRegistry::~TypeRegistry() = default;

// The checks run before anything is stored, so a refused registration leaves the list and the
// three indexes as they were.
TypeInfo& TypeRegistry::Add(std::string name, TypeKind kind, std::type_index type) {
    if (name.empty()) throw EngineError("a registered type needs a name");
    if (byName_.contains(name)) throw EngineError("type " + name + " registered twice");
    if (byType_.contains(type))
        throw EngineError("type " + name + ": its C++ class is already registered as " + byType_.at(type)->Name());
    // Held by pointer so that the address stays the same when types_ grows; the indexes and the
    // builders keep referring to it. The name has been moved from here on, hence info.Name()
    // below.
    types_.push_back(std::make_unique<TypeInfo>(*this, std::move(name), kind, type));
    TypeInfo& info = *types_.back();
    byName_.emplace(info.Name(), &info);
    byShortName_[std::string(info.ShortName())].push_back(&info);
    byType_.emplace(type, &info);
    return info;
}

// A full name takes precedence: with "Item" and "Game.Item" registered, "Item" finds the first
// although both share that short name. With "A.Item" and "B.Item" instead, "Item" is ambiguous and
// gives null.
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    if (auto it = byName_.find(std::string(name)); it != byName_.end()) return it->second;
    if (auto it = byShortName_.find(std::string(name)); it != byShortName_.end() && it->second.size() == 1)
        return it->second.front();
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// typeid gives the most-derived class and the lookup is exact, so an unregistered subclass of a
// registered class yields null, not its base's entry.
const TypeInfo* TypeRegistry::TypeOf(const Object& object) const { return Find(typeid(object)); }

std::vector<const TypeInfo*> TypeRegistry::Types() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

const TypeInfo& TypeRegistry::RequireTypeOf(const Object& object, ReadContext& context) const {
    const TypeInfo* type = TypeOf(object);
    // Fail has to throw here, since the next statement dereferences the pointer.
    if (!type) context.Fail("type " + object.TypeName() + " of '" + object.Name() + "' is not registered");
    return *type;
}

const OperationInfo& TypeRegistry::RequireOperation(const Object& object, std::string_view operation,
                                                    ReadContext& context, std::optional<std::size_t> arity) const {
    const TypeInfo& type = RequireTypeOf(object, context);
    const OperationInfo* op = arity ? type.FindOperation(operation, *arity) : nullptr;
    // Without one of that arity the nearest of the name is taken, whose binding says what it expects.
    if (!op) op = type.FindOperation(operation);
    if (!op) context.Fail("unknown operation \"" + std::string(operation) + "\" on " + type.Name());
    return *op;
}

namespace {
// Gives for example "Entity 'Door'", used as the starting place in messages. It falls back on the
// object's own type name, so it also works for an unregistered class.
std::string Describe(const TypeRegistry& registry, const Object& object) {
    const TypeInfo* type = registry.TypeOf(object);
    return (type ? type->Name() : object.TypeName()) + " '" + object.Name() + "'";
}
}  // namespace

void TypeRegistry::SetField(Object& object, std::string_view field, const nlohmann::json& value,
                            ReadContext& context) const {
    const TypeInfo& type = RequireTypeOf(object, context);
    // Entered after the type lookup, so an unregistered type is reported at the object and an
    // unknown field at the field's own path.
    ReadContext::Scope scope(context, field);
    const FieldInfo* info = type.FindField(field);
    if (!info) context.Fail("unknown field on " + type.Name());
    ReadField(object, *info, value, context);
}

void TypeRegistry::ReadField(Object& object, const FieldInfo& info, const nlohmann::json& value,
                             ReadContext& context) {
    try {
        // The reader casts this pointer back through Object* before reaching the real class, so it
        // must be the address of the Object part.
        info.read(static_cast<void*>(&object), value, context);
    } catch (const ContentError&) {
        throw;
    } catch (const EngineError& e) {
        context.Fail(e.what());
    }
}

void TypeRegistry::SetField(Object& object, std::string_view field, const nlohmann::json& value) const {
    ReadContext context(*this, Describe(*this, object));
    SetField(object, field, value, context);
}

void TypeRegistry::Call(Object& object, std::string_view operation, const nlohmann::json& args,
                        ReadContext& context) const {
    const OperationInfo& op = RequireOperation(object, operation, context, detail::StoredArity(args));
    // Declared outside the block so that the "args" scope ends before the operation runs.
    // Arguments are read in full first, so one that does not fit stops the call before it touches
    // the object.
    std::function<void(Object&)> bound;
    {
        ReadContext::Scope scope(context, "args");
        bound = op.bind(args, context);
    }
    bound(object);
}

void TypeRegistry::Call(Object& object, std::string_view operation, const nlohmann::json& args) const {
    ReadContext context(*this, Describe(*this, object));
    Call(object, operation, args, context);
}

// Arguments are read here, once, so bad ones are reported when the call is made and not when it is
// invoked. The context is local, so what bind returns must not refer to it afterwards.
PersistentCall TypeRegistry::MakeCall(Object& target, std::string_view operation, const nlohmann::json& args) const {
    ReadContext context(*this, Describe(*this, target));
    const OperationInfo& op = RequireOperation(target, operation, context, detail::StoredArity(args));
    ReadContext::Scope scope(context, "args");
    return PersistentCall(Handle<Object>(&target), op, op.bind(args, context));
}

}  // namespace Engine
