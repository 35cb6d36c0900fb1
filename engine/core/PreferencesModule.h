#pragma once
// PreferencesModule: makes the current preferences store's writes permanent at the end of every frame.
// After a refusal it waits a second of unscaled time before trying again, so a locked or full disk
// costs at most the store's short lock wait once a second, never every frame.
#include "engine/core/Runtime.h"

namespace Engine {

class PreferencesModule final : public RuntimeModule {
public:
    static constexpr double kRetrySeconds = 1.0;
    void EndOfFrame() override;

private:
    double retryAt_ = 0;
};

}  // namespace Engine
