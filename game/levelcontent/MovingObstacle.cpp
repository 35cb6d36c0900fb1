#include "game/levelcontent/MovingObstacle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace GameAssets::Scripts::LevelContent {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// How far back a slide winds up before it goes, as a share of its track's half length.
constexpr float kWindUp = 0.12f;
// Steps at which a telegraph looks ahead for the column; fine enough for the fastest obstacle.
constexpr double kLookStep = 1.0 / 120.0;

double Smooth(double u) { return u * u * (3 - 2 * u); }

}  // namespace

double MovingObstacle::CycleAt(double gameTime) const {
    const double start = placed_ ? startTime_ : gameTime;
    const double cycles = (gameTime - start) / period + phase;
    return cycles - std::floor(cycles);
}

MovingObstacle::SlideTimes MovingObstacle::Slide() const {
    SlideTimes times;
    times.half = period / 2;
    times.rest = std::clamp<double>(pause, 0, times.half);
    times.windUp = std::min<double>(std::max(0.0f, warning), times.rest);
    times.move = times.half - times.rest;
    return times;
}

float MovingObstacle::OffsetAt(double gameTime) const {
    if (period <= 0 || motion == ObstacleMotion::Rotate) return 0;
    const double c = CycleAt(gameTime);
    if (motion == ObstacleMotion::Swing) return distance * static_cast<float>(std::sin(kTwoPi * c));
    // Slide: each half cycle rests at one end (+distance, then -distance), winds up during the rest's
    // last `warning` seconds and slides over to the other end.
    const SlideTimes times = Slide();
    const double half = times.half, rest = times.rest, windUp = times.windUp, move = times.move;
    const double t = c * period;
    const bool first = t < half;
    const double u = first ? t : t - half;
    const double from = first ? distance : -distance;
    if (u < rest - windUp) return static_cast<float>(from);
    if (u < rest) {
        const double w = (u - (rest - windUp)) / windUp;
        return static_cast<float>(from + from * kWindUp * std::sin(std::numbers::pi * w));
    }
    const double s = move > 0 ? Smooth((u - rest) / move) : 1.0;
    return static_cast<float>(from - 2 * from * s);
}

Engine::Vector3 MovingObstacle::LocalPositionAt(double gameTime) const {
    return LocalPositionAt(gameTime, placed_ ? origin_ : GetTransform().LocalPosition(), glm::length(axis));
}

Engine::Vector3 MovingObstacle::LocalPositionAt(double gameTime, const Engine::Vector3& origin, float axisLength) const {
    if (axisLength <= 0) return origin;
    return origin + axis * (OffsetAt(gameTime) / axisLength);
}

Engine::Quaternion MovingObstacle::LocalRotationAt(double gameTime) const {
    const Engine::Quaternion origin = placed_ ? originRotation_ : GetTransform().LocalRotation();
    if (motion != ObstacleMotion::Rotate || period <= 0) return origin;
    const float angle = static_cast<float>(kTwoPi * CycleAt(gameTime));
    return glm::angleAxis(angle, Engine::Vector3(0, 0, 1)) * origin;
}

Engine::Vector3 MovingObstacle::PositionAt(double gameTime) const {
    const Engine::Transform* parent = GetTransform().Parent();
    const Engine::Vector3 local = LocalPositionAt(gameTime);
    return parent ? parent->TransformPoint(local) : local;
}

const Engine::BoxCollider* MovingObstacle::Box() const {
    // The look-ahead and the bot ask for the box many times a step; it is rarely added or removed.
    if (const Engine::BoxCollider* box = box_.Get(); box && &box->GetEntity() == &GetEntity()) return box;
    Engine::BoxCollider* box = GetEntity().GetComponent<Engine::BoxCollider>();
    box_ = box;
    return box;
}

MovingObstacle::BoxPose MovingObstacle::BoxPoseNow() const {
    BoxPose p;
    p.origin = placed_ ? origin_ : GetTransform().LocalPosition();
    p.axisLength = glm::length(axis);
    p.box = Box();
    p.parent = GetTransform().Parent();
    if (p.parent) {
        p.parentToWorld = p.parent->LocalToWorldMatrix();
        p.parentRotation = p.parent->Rotation();
    }
    if (!p.box) return p;
    p.half = p.box->Size() * GetTransform().LossyScale() * 0.5f;
    // Only a turning box changes its world extent over time.
    if (!Turns()) p.worldHalf = WorldHalf(p, LocalRotationAt(0));
    return p;
}

Engine::Vector3 MovingObstacle::WorldHalf(const BoxPose& pose, const Engine::Quaternion& localRotation) const {
    Engine::Vector3 half;
    const glm::mat3 r = glm::mat3_cast(pose.parentRotation * localRotation);
    for (int row = 0; row < 3; ++row)
        half[row] = std::abs(r[0][row]) * pose.half.x + std::abs(r[1][row]) * pose.half.y + std::abs(r[2][row]) * pose.half.z;
    return half;
}

ObstacleBounds MovingObstacle::BoundsAt(double gameTime) const { return BoundsAt(gameTime, BoxPoseNow()); }

ObstacleBounds MovingObstacle::BoundsAt(double gameTime, const BoxPose& pose) const {
    ObstacleBounds b;
    const Engine::Vector3 local = LocalPositionAt(gameTime, pose.origin, pose.axisLength);
    b.centre = pose.parent ? Engine::Vector3(pose.parentToWorld * Engine::Vector4(local, 1.0f)) : local;
    if (!pose.box) return b;
    b.half = Turns() ? WorldHalf(pose, LocalRotationAt(gameTime)) : pose.worldHalf;
    return b;
}

float MovingObstacle::ReachHalfHeight() const { return ReachHalfHeight(BoxPoseNow()); }

float MovingObstacle::ReachHalfHeight(const BoxPose& pose) const {
    if (!pose.box) return 0;
    // A turning box reaches as far as its corners; any other keeps its height.
    if (Turns()) return std::hypot(pose.half.x, pose.half.y);
    return pose.worldHalf.y;
}

bool MovingObstacle::InColumnAt(double gameTime, float halfWidth) const { return InColumnAt(gameTime, halfWidth, BoxPoseNow()); }

bool MovingObstacle::InColumnAt(double gameTime, float halfWidth, const BoxPose& pose) const {
    return InColumn(BoundsAt(gameTime, pose), halfWidth);
}

bool MovingObstacle::InColumn(const ObstacleBounds& b, float halfWidth) {
    return std::abs(b.centre.x) < b.half.x + halfWidth;
}

double MovingObstacle::ColumnSpeed(const BoxPose& pose) const {
    // How fast the box's near edge can move along world X, from the largest rate of its offset along
    // the axis and, for a turning box, of its world half width.
    double offsetRate = 0;
    if (motion == ObstacleMotion::Swing) {
        offsetRate = std::abs(distance) * kTwoPi / period;
    } else if (motion == ObstacleMotion::Slide) {
        const SlideTimes times = Slide();
        if (times.move <= 0) return std::numeric_limits<double>::infinity();  // it jumps from end to end
        offsetRate = 2 * std::abs(distance) * 1.5 / times.move;  // Smooth's slope is at most 1.5
        if (times.windUp > 0) offsetRate = std::max(offsetRate, std::abs(distance) * kWindUp * std::numbers::pi / times.windUp);
    }
    double speed = WorldXScale(pose) * offsetRate;
    // Turning at w radians a second, each entry of the rotation changes at most w a second.
    if (Turns() && pose.box) speed += kTwoPi / period * (pose.half.x + pose.half.y + pose.half.z);
    return speed;
}

double MovingObstacle::WorldXScale(const BoxPose& pose) {
    // The length of the parent's matrix row that gives world X.
    if (!pose.parent) return 1;
    return std::hypot(pose.parentToWorld[0][0], pose.parentToWorld[1][0], pose.parentToWorld[2][0]);
}

double MovingObstacle::ColumnSlack(const BoxPose& pose) const {
    // Far more than the float rounding of one sample's centre and half width, all terms at their largest.
    const double local = glm::length(pose.origin) + std::abs(distance) * (1 + kWindUp);
    const double centre = WorldXScale(pose) * local + (pose.parent ? std::abs(pose.parentToWorld[3][0]) : 0.0f);
    return 1e-4 * (1 + centre + pose.half.x + pose.half.y + pose.half.z);
}

bool MovingObstacle::WarnsAt(double gameTime) const {
    if (warning <= 0 || period <= 0) return false;
    // The look-ahead asks for dozens of times each step; the box and the parent stay put meanwhile.
    const BoxPose pose = BoxPoseNow();
    const ObstacleBounds now = BoundsAt(gameTime, pose);
    if (InColumn(now, 0)) return false;
    // The samples are those of a walk every kLookStep. A sample a clearance d outside the column says
    // none within d / speed after it can be inside (d less the rounding of both samples' centre and
    // half width), so those are passed over unsampled: the answer is the walk's.
    const double speed = ColumnSpeed(pose), slack = ColumnSlack(pose);
    auto clearUntil = [&](double at, const ObstacleBounds& b) {
        const double clearance = static_cast<double>(std::abs(b.centre.x)) - b.half.x - 4 * slack;
        return clearance > 0 ? at + clearance / speed : at;
    };
    double skipBefore = clearUntil(gameTime, now);
    for (double t = kLookStep; t <= warning; t += kLookStep) {
        const double at = gameTime + t;
        if (at < skipBefore) continue;
        const ObstacleBounds b = BoundsAt(at, pose);
        if (InColumn(b, 0)) return true;
        skipBefore = clearUntil(at, b);
    }
    return false;
}

bool MovingObstacle::ClearOfSpanX(double now, double from, double to, double step, float minX, float maxX, float pad,
                                  const BoxPose& pose) const {
    // As the telegraph's look-ahead: a sample clear of the span by d says none within (d less the
    // rounding of both samples) / speed after it can touch, so those are passed over unsampled.
    const double speed = ColumnSpeed(pose), slack = ColumnSlack(pose);
    double skipBefore = from;
    for (double t = from; t <= to; t += step) {
        if (t < skipBefore) continue;
        const ObstacleBounds b = BoundsAt(now + t, pose);
        const float lo = b.centre.x - b.half.x, hi = b.centre.x + b.half.x;
        if (lo < maxX + pad && minX < hi + pad) return false;
        const double clearance = std::max(static_cast<double>(lo) - (static_cast<double>(maxX) + pad),
                                          static_cast<double>(minX) - (static_cast<double>(hi) + pad)) -
                                 4 * slack;
        if (clearance > 0) skipBefore = t + clearance / speed;
    }
    return true;
}

void MovingObstacle::OnActivated() {
    // The cycle starts on the first activation; later activations continue it.
    if (placed_) return;
    origin_ = GetTransform().LocalPosition();
    originRotation_ = GetTransform().LocalRotation();
    startTime_ = Engine::Time::GameTime();
    placed_ = true;
    // Shown once now, so the glow's mesh and renderer are made as the level starts, not when it
    // first shows in play (MoveTo settles whether it shows).
    if (Engine::Entity* g = glow.TryGet(); g && !g->ActiveSelf()) {
        g->SetActive(true);
        g->SetActive(false);
    }
    MoveTo(startTime_);
}

void MovingObstacle::OnPhysicsStep() { MoveTo(Engine::Time::GameTime()); }

void MovingObstacle::MoveTo(double gameTime) {
    GetTransform().SetLocalPosition(LocalPositionAt(gameTime));
    if (motion == ObstacleMotion::Rotate) GetTransform().SetLocalRotation(LocalRotationAt(gameTime));
    // A body of its own follows at once, so contacts see where it is drawn.
    if (auto* body = Body()) {
        body->SetPosition(GetTransform().Position());
        if (motion == ObstacleMotion::Rotate) body->SetRotation(GetTransform().Rotation());
    }
    if (Engine::Entity* g = glow.TryGet()) {
        const bool warns = WarnsAt(gameTime);
        g->SetActive(warns);
        // A pulse three times a second, so the warning reads as urgent.
        if (warns) g->GetTransform().SetLocalScale(Engine::Vector3(1.0f + 0.15f * static_cast<float>(std::sin(gameTime * 6 * std::numbers::pi))));
    }
}

Engine::Rigidbody* MovingObstacle::Body() {
    // Looked up by type on every step this was most of the move's cost; a body is rarely added or removed.
    if (Engine::Rigidbody* body = body_.Get(); body && &body->GetEntity() == &GetEntity()) return body;
    Engine::Rigidbody* body = GetEntity().GetComponent<Engine::Rigidbody>();
    body_ = body;
    return body;
}

void MovingObstacle::Register(Engine::TypeRegistry& r) {
    r.Enum<ObstacleMotion>("GameAssets.Scripts.LevelContent.ObstacleMotion")
        .Value("Swing", ObstacleMotion::Swing)
        .Value("Slide", ObstacleMotion::Slide)
        .Value("Rotate", ObstacleMotion::Rotate);
    r.Component<MovingObstacle>("GameAssets.Scripts.LevelContent.MovingObstacle")
        .Base<Engine::Behaviour>()
        .Field("motion", &MovingObstacle::motion)
        .Field("axis", &MovingObstacle::axis)
        .Field("distance", &MovingObstacle::distance)
        .Field("period", &MovingObstacle::period)
        .Field("phase", &MovingObstacle::phase)
        .Field("pause", &MovingObstacle::pause)
        .Field("warning", &MovingObstacle::warning)
        .Field("glow", &MovingObstacle::glow);
}

}  // namespace GameAssets::Scripts::LevelContent
