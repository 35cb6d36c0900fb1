/*
 * Runs one stored callback and reads lists of them from JSON. A call is either bound, with its
 * arguments captured beforehand, or passing, with an empty bound_ and the invoke's own arguments.
 * ReadPersistentCalls hands each array element to ReadCall, which resolves the target, then the
 * operation on it, then the arguments, and reports bad input through ReadContext::Fail, which
 * throws. The Throw helpers serve the CallbackList template in the header.
 */
#include "engine/reflect/CallbackList.h"

#include <nlohmann/json.hpp>

#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// The operation is kept as a pointer, so the OperationInfo must outlive the call.
PersistentCall::PersistentCall(Handle<Object> target, const OperationInfo& operation, std::function<void(Object&)> bound)
    : target_(target), operation_(&operation), bound_(std::move(bound)) {
    // An empty bound_ is what marks a passing call, so accepting one here would make Fits and
    // Invoke treat this call as taking the invoke's arguments.
    if (!bound_) throw EngineError("persistent call '" + operation.name + "': no bound arguments");
}

PersistentCall::PersistentCall(Handle<Object> target, const OperationInfo& operation)
    : target_(target), operation_(&operation) {}

const std::string& PersistentCall::OperationName() const { return operation_->name; }

bool PersistentCall::Fits(std::span<const std::type_index> argTypes) const {
    if (bound_) return true;
    if (operation_->params.size() != argTypes.size()) return false;
    // Types must be identical, position by position; nothing converts, so an int parameter does
    // not fit a list passing float.
    for (std::size_t i = 0; i < argTypes.size(); ++i)
        if (operation_->params[i].type != argTypes[i]) return false;
    return true;
}

void PersistentCall::Invoke(void* const* args) const {
    // The handle is looked up on every invoke, so a target destroyed since the last one is skipped
    // rather than called.
    Object* target = target_.Get();
    if (!enabled_ || !target) return;
    if (bound_)
        bound_(*target);
    else
        operation_->invoke(*target, args);
}

namespace detail {
namespace {

std::string Signature(const std::vector<std::string>& names) {
    std::string out = "(";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out + ")";
}

// For an operation Raise taking a float on a list without arguments this gives: "Raise" takes
// (float) but the list passes ().
std::string Mismatch(const OperationInfo& op, std::span<const std::type_index> argTypes) {
    std::vector<std::string> takes, passes;
    for (const auto& p : op.params) takes.push_back(p.typeName);
    for (const auto& t : argTypes) passes.push_back(DescribeType(t));
    return "\"" + op.name + "\" takes " + Signature(takes) + " but the list passes " + Signature(passes);
}

PersistentCall ReadCall(const nlohmann::json& item, std::span<const std::type_index> argTypes, ReadContext& context) {
    if (!item.is_object()) context.Fail("expected an object");
    // Unknown keys are refused because a misspelt optional one, such as "enable", would otherwise
    // leave its default in force unnoticed.
    for (const auto& [key, unused] : item.items()) {
        if (key != "target" && key != "operation" && key != "args" && key != "passArgs" && key != "enabled") {
            ReadContext::Scope scope(context, key);
            context.Fail("unknown key (a call has target, operation, args, passArgs, enabled)");
        }
    }
    if (!item.contains("target")) context.Fail("missing \"target\"");
    if (!item.contains("operation")) context.Fail("missing \"operation\"");

    Object* target = nullptr;
    {
        ReadContext::Scope scope(context, "target");
        target = context.ResolveReference(item.at("target"));
        // A JSON null reference resolves to null, which a call cannot use.
        if (!target) context.Fail("expected a reference to the call's target");
    }
    // Read before the operation, since it decides which argument count picks among operations
    // sharing a name.
    bool passArgs = false;
    if (item.contains("passArgs")) {
        ReadContext::Scope scope(context, "passArgs");
        ReadValue(item.at("passArgs"), passArgs, context);
    }
    bool enabled = true;
    if (item.contains("enabled")) {
        ReadContext::Scope scope(context, "enabled");
        ReadValue(item.at("enabled"), enabled, context);
    }

    const OperationInfo* op = nullptr;
    {
        ReadContext::Scope scope(context, "operation");
        const nlohmann::json& name = item.at("operation");
        if (!name.is_string()) context.Fail("expected a string");
        // The arguments decide between operations of one name: the list's own when passed, else the stored ones.
        static const nlohmann::json kNone;
        const std::optional<std::size_t> arity =
            passArgs ? std::optional(argTypes.size()) : StoredArity(item.contains("args") ? item.at("args") : kNone);
        op = &context.Registry().RequireOperation(*target, name.get_ref<const std::string&>(), context, arity);
        // The temporary call has no bound arguments, so Fits really compares the types; arity
        // alone would let an operation with the right count but other types through.
        if (passArgs && !PersistentCall(Handle<Object>(target), *op).Fits(argTypes)) context.Fail(Mismatch(*op, argTypes));
    }

    if (passArgs) {
        if (item.contains("args")) {
            ReadContext::Scope scope(context, "args");
            context.Fail("a call with passArgs takes no stored arguments");
        }
        PersistentCall call(Handle<Object>(target), *op);
        call.SetEnabled(enabled);
        return call;
    }
    static const nlohmann::json kNone;
    ReadContext::Scope scope(context, "args");
    // Binding reads the stored values now, inside the "args" scope, so a bad argument fails at
    // load with its path instead of at the first invoke.
    auto bound = op->bind(item.contains("args") ? item.at("args") : kNone, context);
    PersistentCall call(Handle<Object>(target), *op, std::move(bound));
    call.SetEnabled(enabled);
    return call;
}

}  // namespace

// Null gives an empty list. A bad element throws before anything is returned, so
// CallbackList::Read keeps its earlier calls in that case.
std::vector<PersistentCall> ReadPersistentCalls(const nlohmann::json& value, std::span<const std::type_index> argTypes,
                                                ReadContext& context) {
    std::vector<PersistentCall> calls;
    if (value.is_null()) return calls;
    if (!value.is_array()) context.Fail("expected an array of calls");
    calls.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        ReadContext::Scope scope(context, i);
        calls.push_back(ReadCall(value[i], argTypes, context));
    }
    return calls;
}

// Indexes start at 0, so index 3 in a list of 3 calls is already outside.
void ThrowPersistentIndex(std::size_t index, std::size_t count) {
    throw EngineError("callback list: persistent call " + std::to_string(index) + " is outside the list (" +
                      std::to_string(count) + " calls)");
}

void ThrowMismatch(const PersistentCall& call, std::span<const std::type_index> argTypes) {
    throw EngineError("callback list: " + Mismatch(call.Operation(), argTypes));
}

// Adding or replacing calls could reallocate the vector while Invoke is still running one of its
// elements.
void ThrowAddDuringInvoke() {
    throw EngineError("callback list: persistent calls cannot change while the list is being invoked");
}

}  // namespace detail
}  // namespace Engine
