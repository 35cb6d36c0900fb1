#pragma once
// CountUpText: a label that counts up to its number each time it is shown ("+10 coins" ticking up
// from "+0 coins" as the win panel comes in).
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

class CountUpText : public Engine::Behaviour {
public:
    /// Editor-set: the label written.
    Engine::Ref<Engine::Label> label{this, "label"};
    /// The text, with "{0}" where the number goes.
    std::string format = "{0}";
    /// Counted from `from` to `to` over `seconds` of real time, after `delay`.
    int from = 0;
    int to = 10;
    float seconds = 0.6f;
    float delay = 0.2f;

    /// The number shown now.
    int Shown() const { return shown_; }

    void OnActivated() override;
    void OnFrame() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    void Show(int value);

    double start_ = 0;
    int shown_ = 0;
};
