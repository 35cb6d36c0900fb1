#pragma once
// The small types shared by Relay's events, variables, collections and listener behaviours.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"

namespace Relay {

/// An editor note attached to a Relay asset or behaviour; nothing reads it at run time.
class DeveloperDescription {
public:
    DeveloperDescription() = default;
    DeveloperDescription(std::string value) : _value(std::move(value)) {}  // NOLINT: converts from text
    operator const std::string&() const { return _value; }                // NOLINT: converts to text

    std::string ToString() const { return _value; }
    const std::string& Value() const { return _value; }
    std::size_t Hash() const;

    friend bool operator==(const DeveloperDescription&, const DeveloperDescription&) = default;
    friend bool operator==(const DeveloperDescription& a, const std::string& b) { return a._value == b; }
    /// An absent text never equals a description.
    friend bool operator==(const DeveloperDescription& a, const std::optional<std::string>& b) {
        return b && a._value == *b;
    }

    std::string _value;
};

/// One record of where and when something was raised, for editor tooling.
class StackTraceEntry {
public:
    /// An entry without a value.
    explicit StackTraceEntry(std::string stackTrace);
    /// An entry with a value, given as its text; an absent value (nullopt) reads "null".
    StackTraceEntry(std::string stackTrace, std::optional<std::string> valueText);

    /// An entry holding the current call stack's text.
    static StackTraceEntry Create();
    static StackTraceEntry Create(std::optional<std::string> valueText);

    /// "{frame}   [{value}] {trace}" with a value, "{frame} {trace}" without.
    std::string ToString() const;
    std::size_t Hash() const { return static_cast<std::size_t>(static_cast<std::uint32_t>(_id)); }
    /// Entries are equal when their identities are.
    friend bool operator==(const StackTraceEntry& a, const StackTraceEntry& b) { return a._id == b._id; }

    std::int32_t _id;
    std::int32_t _frameCount;
    std::string _stackTrace;
    std::optional<std::string> _value;
    bool _constructedWithValue = false;
};

/// Something that can keep stack-trace records (editor tooling; the records stay empty at run time).
class IStackTraceObject {
public:
    virtual ~IStackTraceObject() = default;
    /// The records kept so far.
    virtual const std::vector<StackTraceEntry>& StackTraces() const = 0;
    virtual void AddStackTrace() = 0;
    virtual void AddStackTrace(const std::any& value) = 0;
};

/// Base of Relay's data assets.
class RelayBaseObject : public Engine::DataAsset {
public:
    Relay::DeveloperDescription DeveloperDescription;
};

/// Base of Relay's behaviours.
class RelayBaseBehaviour : public Engine::Behaviour {
public:
    Relay::DeveloperDescription DeveloperDescription;
};

}  // namespace Relay
