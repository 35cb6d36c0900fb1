#pragma once
// The player's finger as the window sees it: mouse, touch and the space bar all count. The finger is
// down while any of them is held; presses and releases are reported only on the edges.
#include <functional>
#include <vector>

namespace Slicefall {

class Finger {
public:
    enum class Source { Mouse, Touch, Key, Script };

    /// A source went down; returns true when this made the finger go down.
    bool Press(Source source);
    /// A source came up; returns true when this lifted the finger.
    bool Release(Source source);
    /// Lifts every source (the window lost focus); true when the finger was down.
    bool ReleaseAll();
    bool Held() const { return held_ != 0; }

private:
    static unsigned Bit(Source s) { return 1u << static_cast<unsigned>(s); }
    unsigned held_ = 0;
};

}  // namespace Slicefall
