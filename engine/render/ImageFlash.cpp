/*
 * Drives the alpha of the Image on the same entity. Flash sets the peak and stamps the unscaled
 * clock, and each frame works the alpha out anew from that stamp until the fade has run out.
 */
#include "engine/render/ImageFlash.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Ui.h"

namespace Engine {

void ImageFlash::Flash() {
    flashing_ = true;
    start_ = Time::UnscaledTime();
    SetAlpha(peakAlpha);
}

void ImageFlash::OnActivated() {
    // Clear until asked: the image is only the flash.
    if (!flashing_) SetAlpha(0);
}

void ImageFlash::OnFrame() {
    if (!flashing_) return;
    // Zero or negative seconds count as a finished fade. With seconds at 0.2, a frame 0.05 s after
    // the start has t = 0.25 and shows three quarters of the peak.
    const float t = seconds > 0 ? static_cast<float>((Time::UnscaledTime() - start_) / seconds) : 1.0f;
    if (t >= 1) flashing_ = false;
    SetAlpha(peakAlpha * std::clamp(1 - t, 0.0f, 1.0f));
}

void ImageFlash::SetAlpha(float alpha) {
    Image* image = GetEntity().GetComponent<Image>();
    Require(image, this, "the image on its own entity").color.a = alpha;
}

void ImageFlash::Register(TypeRegistry& r) {
    r.Component<ImageFlash>("Engine.ImageFlash")
        .Field("peakAlpha", &ImageFlash::peakAlpha)
        .Field("seconds", &ImageFlash::seconds)
        .Operation("Flash", &ImageFlash::Flash);
}

}  // namespace Engine
