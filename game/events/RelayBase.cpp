/*
 * Builds and prints stack trace entries, and registers the two abstract Relay bases. Create
 * captures the call stack as text and hands it to a constructor, which adds an id and the current
 * frame number.
 */
#include "game/events/RelayBase.h"

#include <cstdlib>
#include <functional>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#endif

namespace Relay {

std::size_t DeveloperDescription::Hash() const { return std::hash<std::string>{}(_value); }

namespace {

std::int32_t CurrentFrame() {
    // Outside a run (tools) there is no frame counter.
    return Engine::Runtime::HasCurrent() ? static_cast<std::int32_t>(Engine::Time::FrameCount()) : 0;
}

// Gives one line per frame, or empty text where execinfo.h is unavailable or the symbols cannot be
// allocated. At most 32 frames are captured, this function's own included.
std::string CurrentStack() {
#if __has_include(<execinfo.h>)
    void* frames[32];
    const int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    if (symbols) {
        for (int i = 1; i < count; ++i) {  // skip this function
            text += symbols[i];
            text += '\n';
        }
        // The strings share one block with the array, so this single free releases them all.
        std::free(symbols);  // NOLINT: backtrace_symbols allocates with malloc
    }
    return text;
#else
    return {};
#endif
}

}  // namespace

// The id is drawn at random, not counted, so two entries can share one.
StackTraceEntry::StackTraceEntry(std::string stackTrace)
    : _id(Engine::Random::Range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())),
      _frameCount(CurrentFrame()),
      _stackTrace(std::move(stackTrace)) {}

StackTraceEntry::StackTraceEntry(std::string stackTrace, std::optional<std::string> valueText)
    : StackTraceEntry(std::move(stackTrace)) {
    _value = std::move(valueText);
    // Kept apart from `_value`, so that an entry made with an absent value still differs from one
    // made without a value.
    _constructedWithValue = true;
}

StackTraceEntry StackTraceEntry::Create() { return StackTraceEntry(CurrentStack()); }
StackTraceEntry StackTraceEntry::Create(std::optional<std::string> valueText) {
    return StackTraceEntry(CurrentStack(), std::move(valueText));
}

// At frame 120 the value "5" gives "120   [5] " and then the stack, an absent value shows as
// [null], and an entry made without one starts "120 ".
std::string StackTraceEntry::ToString() const {
    if (_constructedWithValue)
        return std::to_string(_frameCount) + "   [" + _value.value_or("null") + "] " + _stackTrace;
    return std::to_string(_frameCount) + " " + _stackTrace;
}

}  // namespace Relay

#include "engine/reflect/TypeRegistry.h"
#include "game/events/Registration.h"

namespace Relay {

// Assets and behaviours have separate engine bases, so the note field is registered once for each.
void RegisterBaseTypes(Engine::TypeRegistry& r) {
    r.Abstract<RelayBaseObject>("Relay.RelayBaseObject")
        .Base<Engine::DataAsset>()
        .Field("DeveloperDescription", &RelayBaseObject::DeveloperDescription);
    r.Abstract<RelayBaseBehaviour>("Relay.RelayBaseBehaviour")
        .Base<Engine::Behaviour>()
        .Field("DeveloperDescription", &RelayBaseBehaviour::DeveloperDescription);
}

}  // namespace Relay
