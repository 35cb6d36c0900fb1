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
    CatchUp();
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
    NoteLives();
}

void ParticleBurst::Advance(float dt) {
    CatchUp();
    Step(dt, gravity, drag);
    NoteLives();
}

void ParticleBurst::Step(float dt, const Vector3& g, float d) const {
    for (Particle& p : particles_) {
        p.velocity += g * dt;
        if (d > 0) p.velocity *= std::max(0.0f, 1 - d * dt);
        p.position += p.velocity * dt;
        p.age += dt;
        p.color.a = std::clamp(1 - p.age / p.lifetime, 0.0f, 1.0f);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleBurst::Keep(float dt) {
    if (particles_.empty()) return;  // nothing to move
    const bool sameRun = kept_.count > 0 && kept_.runs[kept_.count - 1].dt == dt;
    if ((!sameRun && kept_.count == kept_.runs.size()) || (kept_.count > 0 && (kept_.gravity != gravity || kept_.drag != drag)))
        CatchUp();
    if (kept_.count == 0) {
        kept_.gravity = gravity;
        kept_.drag = drag;
    }
    if (kept_.count > 0 && kept_.runs[kept_.count - 1].dt == dt) ++kept_.runs[kept_.count - 1].times;
    else kept_.runs[kept_.count++] = {dt, 1};
    kept_.total += dt;
}

void ParticleBurst::CatchUp() const {
    if (kept_.count == 0) return;
    for (std::size_t i = 0; i < kept_.count; ++i)
        for (std::uint32_t n = 0; n < kept_.runs[i].times; ++n) Step(kept_.runs[i].dt, kept_.gravity, kept_.drag);
    kept_ = {};
    NoteLives();
}

void ParticleBurst::NoteLives() const {
    longestLeft_ = longestLifetime_ = 0;
    for (const Particle& p : particles_) {
        longestLeft_ = std::max(longestLeft_, static_cast<double>(p.lifetime) - p.age);
        longestLifetime_ = std::max(longestLifetime_, static_cast<double>(p.lifetime));
    }
}

bool ParticleBurst::OutlivesKeptSteps(const Particle& p) const {
    float age = p.age;
    for (std::size_t i = 0; i < kept_.count; ++i)
        for (std::uint32_t n = 0; n < kept_.runs[i].times; ++n)
            if ((age += kept_.runs[i].dt) >= p.lifetime) return false;
    return true;
}

bool ParticleBurst::IsPlaying() const {
    if (particles_.empty()) return false;
    // A particle lives while its age, summed a step at a time in floats, stays below its lifetime.
    // With time left beyond any rounding of those sums one surely does; else the ages alone are
    // summed, and when none outlives the steps, stepping would have dropped them all.
    std::size_t steps = 0;
    for (std::size_t i = 0; i < kept_.count; ++i) steps += kept_.runs[i].times;
    const double rounding = 1e-6 * (1 + longestLifetime_) * static_cast<double>(steps + 2);
    if (longestLeft_ - kept_.total > rounding) return true;
    if (std::any_of(particles_.begin(), particles_.end(), [&](const Particle& p) { return OutlivesKeptSteps(p); })) return true;
    particles_.clear();
    kept_ = {};
    NoteLives();
    return false;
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
    kept_ = {};
    NoteLives();
    pendingEmit_ = false;
}

void ParticleBurst::OnFrame() {
    if (pendingEmit_) {
        pendingEmit_ = false;
        if (playOnActivate) Emit();
    }
    const bool wasPlaying = IsPlaying();
    Keep(Time::DeltaTime());
    if (wasPlaying && !IsPlaying() && deactivateWhenDone) GetEntity().SetActive(false);
}

}  // namespace Engine
