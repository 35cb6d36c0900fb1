#pragma once
// Ref<T>: an editor-set reference field. Using it while unset, or after its target was destroyed,
// raises MissingReferenceError naming the owner and the field instead of touching bad memory.
#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace Engine {

namespace detail {
[[noreturn]] void ThrowMissingReference(const Object* owner, std::string_view field, std::string_view type,
                                        bool wasSet);
}

template <class T>
class Ref {
public:
    /// `owner` and `field` only serve the error message; the owner must outlive the field (it holds it).
    Ref(const Object* owner, std::string_view field) : owner_(owner), field_(field) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    Ref& operator=(T* target) {
        handle_ = Handle<T>(target);
        return *this;
    }
    Ref& operator=(Handle<T> target) {
        handle_ = target;
        return *this;
    }
    void Set(T* target) { handle_ = Handle<T>(target); }

    /// The target; throws MissingReferenceError when unset or destroyed.
    T& Get() const {
        if (T* t = handle_.Get()) return *t;
        detail::ThrowMissingReference(owner_, field_, TargetTypeName(), !handle_.Empty());
    }
    T* operator->() const { return &Get(); }
    T& operator*() const { return Get(); }

    /// The target or null; for fields that may legitimately be absent.
    T* TryGet() const { return handle_.Get(); }
    bool IsSet() const { return handle_.Alive(); }
    explicit operator bool() const { return IsSet(); }
    Handle<T> GetHandle() const { return handle_; }
    std::string_view FieldName() const { return field_; }

private:
    static std::string TargetTypeName();

    Handle<T> handle_;
    const Object* owner_;
    std::string_view field_;
};

template <class T>
std::string Ref<T>::TargetTypeName() {
    std::string full = detail::DemangledName(typeid(T).name());
    const auto pos = full.rfind("::");
    return pos == std::string::npos ? full : full.substr(pos + 2);
}

/// Dereferences a plain pointer that configuration should have set; throws naming owner and field.
template <class T>
T& Require(T* pointer, const Object* owner, std::string_view field) {
    if (!pointer) detail::ThrowMissingReference(owner, field, detail::DemangledName(typeid(T).name()), false);
    return *pointer;
}

}  // namespace Engine
