/*
 * Merges several press sources into one finger, keeping a bit for each and comparing the held
 * state around every change.
 */
#include "app/Finger.h"

namespace Slicefall {

bool Finger::Press(Source source) {
    const bool wasHeld = Held();
    held_ |= Bit(source);
    return !wasHeld;
}

bool Finger::Release(Source source) {
    const bool wasHeld = Held();
    held_ &= ~Bit(source);
    return wasHeld && !Held();
}

bool Finger::ReleaseAll() {
    const bool wasHeld = Held();
    held_ = 0;
    return wasHeld;
}

}  // namespace Slicefall
