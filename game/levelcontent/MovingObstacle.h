#pragma once
// MovingObstacle: moves its entity in one of three patterns, a pure function of game time, so anyone
// (the autoplay bot) can ask where it will be:
//   Swing  - back and forth along an axis on a sine;
//   Slide  - rests at one end of its track, winds up (backs off a little) and slides to the other end;
//   Rotate - turns about its own Z axis, one turn per period.
// Before it moves into the knife's column (x = 0) it telegraphs: the optional glow entity shows and
// pulses for `warning` seconds. An optional path entity shows its track, placed by content.
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {
class BoxCollider;
class Rigidbody;
class TypeRegistry;
}

namespace GameAssets::Scripts::LevelContent {

enum class ObstacleMotion { Swing, Slide, Rotate };

/// Where an obstacle's box is at one time: its world centre and the half sizes of the world box around it.
struct ObstacleBounds {
    Engine::Vector3 centre{};
    Engine::Vector3 half{};
};

class MovingObstacle : public Engine::Behaviour {
public:
    ObstacleMotion motion = ObstacleMotion::Swing;
    /// Direction of travel in the parent's space; normalised when used (a zero axis keeps it still).
    Engine::Vector3 axis{1, 0, 0};
    /// Largest distance from the start position, either way.
    float distance = 1.5f;
    /// Seconds of one full back-and-forth (or one turn); zero or less keeps it still.
    float period = 2.0f;
    /// Where in the cycle it starts, as a fraction of the period.
    float phase = 0.0f;
    /// Slide: seconds it rests at each end of its track (at most half the period).
    float pause = 0.0f;
    /// Seconds of telegraph before it enters the knife's column.
    float warning = 0.5f;
    /// Shown while it telegraphs; may be unset.
    Engine::Ref<Engine::Entity> glow{this, "glow"};

    /// The local position at `gameTime` (seconds of Engine::Time::GameTime). Before the first
    /// activation the clock starts at `gameTime` itself.
    Engine::Vector3 LocalPositionAt(double gameTime) const;
    /// The local rotation at `gameTime` (turns only with Rotate).
    Engine::Quaternion LocalRotationAt(double gameTime) const;
    /// The world position at `gameTime`, assuming the parent stays where it is now.
    Engine::Vector3 PositionAt(double gameTime) const;
    /// The signed offset along the axis at `gameTime`.
    float OffsetAt(double gameTime) const;
    /// The world box of its box collider at `gameTime` (the parent staying where it is); an empty box
    /// at its position without a collider.
    ObstacleBounds BoundsAt(double gameTime) const;
    /// Half the height of the box it can sweep, whatever its turn: how far above and below its centre it may reach.
    float ReachHalfHeight() const;
    /// Whether its box overlaps the knife's column (|x| < `halfWidth`) at `gameTime`.
    bool InColumnAt(double gameTime, float halfWidth) const;
    /// Whether it telegraphs at `gameTime`: out of the column now, in it within `warning` seconds.
    bool WarnsAt(double gameTime) const;

    /// What its bounds need besides the time, looked up once to ask for many times in one step (the
    /// box and the parent stay where they are meanwhile).
    struct BoxPose {
        const Engine::BoxCollider* box = nullptr;
        const Engine::Transform* parent = nullptr;
        Engine::Matrix4 parentToWorld{1.0f};  // what the parent's TransformPoint multiplies by
        Engine::Quaternion parentRotation{1, 0, 0, 0};
        Engine::Vector3 half{};       // the box's own half sizes, scaled
        Engine::Vector3 worldHalf{};  // the world box's half sizes while it does not turn
        Engine::Vector3 origin{};     // where its track starts, in the parent's space
        float axisLength = 0;
    };
    BoxPose BoxPoseNow() const;
    /// BoundsAt(gameTime) with the pose looked up before.
    ObstacleBounds BoundsAt(double gameTime, const BoxPose& pose) const;
    /// ReachHalfHeight() with the pose looked up before.
    float ReachHalfHeight(const BoxPose& pose) const;
    /// Whether its world box stays clear along X of the span minX..maxX widened by `pad` (a touch:
    /// its left edge below maxX + pad and its right edge above minX - pad, in floats) at every
    /// sample `now + t`, t from `from` by `step` while t <= `to`, the pose looked up before.
    bool ClearOfSpanX(double now, double from, double to, double step, float minX, float maxX, float pad,
                      const BoxPose& pose) const;

    void OnActivated() override;
    void OnPhysicsStep() override;

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

private:
    bool Turns() const { return motion == ObstacleMotion::Rotate && period > 0; }
    Engine::Vector3 LocalPositionAt(double gameTime, const Engine::Vector3& origin, float axisLength) const;
    Engine::Vector3 WorldHalf(const BoxPose& pose, const Engine::Quaternion& localRotation) const;
    bool InColumnAt(double gameTime, float halfWidth, const BoxPose& pose) const;
    static bool InColumn(const ObstacleBounds& bounds, float halfWidth);
    /// The most the box's distance from the column can change in a second (infinite when it jumps).
    double ColumnSpeed(const BoxPose& pose) const;
    static double WorldXScale(const BoxPose& pose);
    /// A bound on the rounding in one sample's centre and half width along X.
    double ColumnSlack(const BoxPose& pose) const;
    void MoveTo(double gameTime);
    /// The entity's own body and box, if any; kept between steps and looked up again once gone.
    Engine::Rigidbody* Body();
    const Engine::BoxCollider* Box() const;
    double CycleAt(double gameTime) const;
    /// A slide's half cycle: its length, the rest at its end (the wind-up its last part) and the move.
    struct SlideTimes {
        double half = 0, rest = 0, windUp = 0, move = 0;
    };
    SlideTimes Slide() const;

    Engine::Handle<Engine::Rigidbody> body_;
    mutable Engine::Handle<Engine::BoxCollider> box_;
    bool placed_ = false;
    double startTime_ = 0;
    Engine::Vector3 origin_{};
    Engine::Quaternion originRotation_{1, 0, 0, 0};
};

}  // namespace GameAssets::Scripts::LevelContent
