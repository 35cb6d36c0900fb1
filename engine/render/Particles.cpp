#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace Engine {

void ParticleBurst::Emit(int n) {
    if (n < 0) n = count;
    if (n <= 0) return;
    const Vector3 origin = GetTransform().Position();
    for (int i = 0; i < n; ++i) {
        // A direction on the upper hemisphere-ish: sparks fly up and out, then fall.
        const float yaw = Random::Range(0.0f, 6.2831853f);
        const float up = Random::Range(-0.2f, 1.0f);
        const float flat = std::sqrt(std::max(0.0f, 1 - up * up));
        Vector3 dir{flat * std::cos(yaw), up, flat * std::sin(yaw)};
        if (glm::dot(direction, direction) > 0) dir = glm::normalize(glm::normalize(direction) * 1.5f + dir);
        Particle p;
        p.position = origin;
        p.velocity = dir * Random::Range(speedMin, speedMax);
        p.lifetime = std::max(0.01f, Random::Range(lifetimeMin, lifetimeMax));
        p.size = size * (1 + sizeJitter * Random::Range(-1.0f, 1.0f));
        if (!palette.empty()) {
            p.color = palette[static_cast<std::size_t>(Random::Range(0, static_cast<int>(palette.size())))];
            p.color.a = 1;
        } else {
            const float t = Random::Value();
            p.color = {colorA.r + (colorB.r - colorA.r) * t, colorA.g + (colorB.g - colorA.g) * t,
                       colorA.b + (colorB.b - colorA.b) * t, 1};
        }
        particles_.push_back(p);
    }
}

void ParticleBurst::Advance(float dt) {
    for (Particle& p : particles_) {
        p.velocity += gravity * dt;
        if (drag > 0) p.velocity *= std::max(0.0f, 1 - drag * dt);
        p.position += p.velocity * dt;
        p.age += dt;
        p.color.a = std::clamp(1 - p.age / p.lifetime, 0.0f, 1.0f);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleBurst::OnActivated() {
    // Room for a burst while the copy is made (a pool builds its copies before play), so playing
    // a reused copy does not allocate.
    if (count > 0) particles_.reserve(static_cast<std::size_t>(count));
    pendingEmit_ = true;
}

void ParticleBurst::OnDeactivated() {
    // A reused copy starts clean.
    particles_.clear();
    pendingEmit_ = false;
}

void ParticleBurst::OnFrame() {
    if (pendingEmit_) {
        pendingEmit_ = false;
        if (playOnActivate) Emit();
    }
    const bool wasPlaying = IsPlaying();
    Advance(Time::DeltaTime());
    if (wasPlaying && !IsPlaying() && deactivateWhenDone) GetEntity().SetActive(false);
}

}  // namespace Engine
