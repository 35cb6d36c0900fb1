/*
 * Flushes the current store at the end of a frame and reads its Problem text to decide when the
 * next flush may run.
 */
#include "engine/core/PreferencesModule.h"

#include "engine/core/Preferences.h"
#include "engine/core/Time.h"

namespace Engine {

void PreferencesModule::EndOfFrame() {
    const double now = Time::UnscaledTime();
    if (now < retryAt_) return;
    PreferencesStore& store = Preferences::Store();
    store.Flush();
    retryAt_ = store.Problem().empty() ? 0 : now + kRetrySeconds;
}

}  // namespace Engine
