#pragma once
// The engine's exception family. Configuration faults are errors, never undefined behaviour.
#include <stdexcept>
#include <string>

namespace Engine {

/// Base of every error the engine raises.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An editor-set reference was used while unset, or after its target was destroyed.
class MissingReferenceError : public EngineError {
public:
    using EngineError::EngineError;
};

/// A static instance was used before any object published itself.
class NotPublishedError : public EngineError {
public:
    using EngineError::EngineError;
};

/// The preferences store could not be opened, read or written.
class PreferencesError : public EngineError {
public:
    using EngineError::EngineError;
};

/// The preferences file is damaged, or is a database that is not a preferences store; it was left as it was.
class PreferencesUnreadableError : public PreferencesError {
public:
    using PreferencesError::PreferencesError;
};

}  // namespace Engine
