#pragma once
// ParticleBurst: a short burst of small coloured quads for slice effects. Simulated on the CPU with the
// engine's seeded random generator, so runs stay reproducible. The per-frame update keeps the frame's
// step and applies the kept steps, in order, when the particles are read (drawn) or when it cannot
// tell otherwise whether any is still alive: frames nobody draws cost little, and what is read is what
// stepping every frame gives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

struct Particle {
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    Color color = Color::White();
};

/// How a particle is drawn: a square bit (crumbs, confetti) or a soft round drop.
enum class ParticleShape { Square, Round };

class ParticleBurst : public Behaviour {
public:
    ParticleShape shape = ParticleShape::Square;
    int count = 16;
    float speedMin = 1.5f, speedMax = 4.0f;
    float lifetimeMin = 0.3f, lifetimeMax = 0.7f;
    float size = 0.12f;
    Vector3 gravity{0, -9.81f, 0};
    Color colorA{1, 0.9f, 0.6f, 1};
    Color colorB{1, 0.6f, 0.3f, 1};
    /// When not empty, each particle takes one of these colours instead of a blend of A and B
    /// (confetti, mixed crumbs).
    std::vector<Color> palette;
    /// Air drag per second: light flakes and confetti drift, drops fall straight.
    float drag = 0;
    /// Each particle's size varies by up to this fraction either way.
    float sizeJitter = 0;
    /// Throws along this direction (normalised; zero throws all round, upwards-ish).
    Vector3 direction{0, 0, 0};
    /// Emit a burst at the first frame after each activation (as a pooled effect is activated), so
    /// settings made right after creation still apply.
    bool playOnActivate = true;
    /// Deactivate the entity once the burst has died out, freeing a pooled copy.
    bool deactivateWhenDone = true;

    /// Emits `n` particles at the entity's position (the configured count when n < 0).
    void Emit(int n = -1);
    const std::vector<Particle>& Particles() const {
        CatchUp();
        return particles_;
    }
    bool IsPlaying() const;

    /// Advances every particle by `dt` seconds and drops the dead ones.
    void Advance(float dt);
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

    void OnActivated() override;
    void OnDeactivated() override;
    void OnFrame() override;

private:
    /// Frame steps not yet applied to the particles (runs of equal steps), and the settings they are
    /// to be applied with.
    struct Steps {
        struct Run {
            float dt = 0;
            std::uint32_t times = 0;
        };
        std::array<Run, 8> runs{};
        std::size_t count = 0;
        double total = 0;
        Vector3 gravity{0, 0, 0};
        float drag = 0;
    };
    void Keep(float dt);
    void CatchUp() const;
    void Step(float dt, const Vector3& gravity, float drag) const;
    void NoteLives() const;
    /// Whether a particle outlives the kept steps (its age summed as the steps will).
    bool OutlivesKeptSteps(const Particle& p) const;

    // Caught up by the const readers: the kept steps are part of the particles' state.
    mutable std::vector<Particle> particles_;
    mutable Steps kept_;
    /// As of the last catch-up: the longest time any particle has left and the longest lifetime.
    mutable double longestLeft_ = 0, longestLifetime_ = 0;
    bool pendingEmit_ = false;
};

}  // namespace Engine
