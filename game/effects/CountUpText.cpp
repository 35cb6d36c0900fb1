/*
 * Activation stamps a start time and shows the first number; each frame then works the number out
 * from the clock alone, so skipped frames lose nothing.
 */
#include "game/effects/CountUpText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"

void CountUpText::OnActivated() {
    start_ = Engine::Time::UnscaledTime() + delay;
    Show(from);
}

void CountUpText::OnFrame() {
    if (shown_ == to) return;
    // Negative until the delay is over, so the clamp holds `from`; without a positive duration the
    // delay is skipped too.
    const double t = seconds > 0 ? (Engine::Time::UnscaledTime() - start_) / seconds : 1.0;
    const double k = std::clamp(t, 0.0, 1.0);
    // From 0 to 10, k = 0.26 gives 2.6, shown as 3.
    Show(static_cast<int>(std::lround(from + (to - from) * k)));
}

void CountUpText::Show(int value) {
    shown_ = value;
    std::string text = format;
    if (const std::size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(value));
    label->SetText(std::move(text));
}

void CountUpText::Register(Engine::TypeRegistry& r) {
    r.Component<CountUpText>("CountUpText")
        .Base<Engine::Behaviour>()
        .Field("label", &CountUpText::label)
        .Field("format", &CountUpText::format)
        .Field("from", &CountUpText::from)
        .Field("to", &CountUpText::to)
        .Field("seconds", &CountUpText::seconds)
        .Field("delay", &CountUpText::delay);
}
