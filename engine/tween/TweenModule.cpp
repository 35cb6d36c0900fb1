#include "engine/tween/TweenModule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Engine::Tweening {

namespace detail {
struct TweenState {
    enum class Kind { Rotation, MoveX };
    Kind kind = Kind::Rotation;
    Handle<Entity> target;
    Quaternion fromRotation{1, 0, 0, 0};
    Quaternion toRotation{1, 0, 0, 0};
    float fromX = 0;
    float toX = 0;
    TweenDef def;
    float duration = 0;
    double elapsed = 0;
    bool finished = false;  // completed or killed
    bool completed = false;

    Transform* TargetTransform() const {
        Entity* e = target.Get();
        return e ? &e->GetTransform() : nullptr;
    }
    /// Writes the value at eased progress `p` of a forward cycle.
    void Apply(Transform& t, float p) const {
        if (kind == Kind::Rotation) {
            t.SetRotation(glm::normalize(glm::slerp(fromRotation, toRotation, p)));
        } else {
            Vector3 pos = t.Position();
            pos.x = fromX + (toX - fromX) * p;
            t.SetPosition(pos);
        }
    }
    /// Writes the value of `cycle` at linear progress `local`.
    void ApplyCycle(Transform& t, int cycle, float local) const {
        const bool backwards = def.loopType == LoopType::Yoyo && cycle % 2 == 1;
        Apply(t, Evaluate(def.ease, backwards ? 1 - local : local));
    }
};
}  // namespace detail

namespace {
// Step lengths are floats: 100 steps of 0.02 add up to a hair under 2 s. Absorb that, not more.
constexpr double kTolerance = 1e-5;
// Room reserved up front and the most spare records kept: a level runs a handful of tweens at once.
constexpr std::size_t kReserved = 32;
constexpr std::size_t kMaxSpare = 64;
// Records made with the module, so the first presses of a run do not allocate either.
constexpr std::size_t kPrewarmed = 32;

void RunCompletion(detail::TweenState& s) {
    if (!s.def.onComplete) return;
    // Moved out: it runs once, and what it captured is released with it.
    auto action = std::move(s.def.onComplete);
    s.def.onComplete = nullptr;
    if (Runtime::HasCurrent())
        Runtime::Current().Guard("tween on-complete", s.target.Get(), action);
    else
        action();
}

void Finish(detail::TweenState& s, Transform& t) {
    const int loops = s.def.loops;
    s.ApplyCycle(t, loops - 1, 1);
    s.finished = true;
    s.completed = true;
    RunCompletion(s);
}

void AdvanceOne(detail::TweenState& s, float seconds) {
    Transform* t = s.TargetTransform();
    if (!t) {
        s.finished = true;  // target destroyed: stop without completing
        s.def.onComplete = nullptr;
        return;
    }
    s.elapsed += seconds;
    const bool endless = s.def.loops < 0;
    if (s.duration <= 0) {
        if (endless)
            s.ApplyCycle(*t, 0, 1);
        else
            Finish(s, *t);
        return;
    }
    const double cycles = std::floor((s.elapsed + kTolerance) / s.duration);
    if (!endless && cycles >= s.def.loops) {
        Finish(s, *t);
        return;
    }
    const int cycle = static_cast<int>(std::fmod(cycles, 2.0));  // only its parity matters
    const double local = std::clamp((s.elapsed - cycles * s.duration) / s.duration, 0.0, 1.0);
    s.ApplyCycle(*t, cycle, static_cast<float>(local));
}

float CheckedTime(const char* what, float time, const TweenDef& def) {
    if (!std::isfinite(time)) throw EngineError(std::string(what) + ": the time is not a finite number");
    if (def.speedBased && time <= 0)
        throw EngineError(std::string(what) + ": a speed-based tween needs a positive speed, got " + std::to_string(time));
    return std::max(0.0f, time);
}

TweenDef Normalised(TweenDef def) {
    if (def.loops == 0) def.loops = 1;
    if (def.loops < -1) def.loops = -1;
    return def;
}
}  // namespace

void Tween::Kill(bool complete) const {
    const auto s = state_;  // a copy: on-complete may assign a new tween to this very handle
    if (!s || s->finished) return;
    Transform* t = s->TargetTransform();
    if (complete && t && s->def.loops >= 0) {
        Finish(*s, *t);
        return;
    }
    s->finished = true;
    s->def.onComplete = nullptr;
}

bool Tween::IsActive() const {
    const auto& s = state_;
    return s && !s->finished && s->target.Alive();
}

bool Tween::IsComplete() const {
    const auto& s = state_;
    return s && s->completed;
}

float Tween::Duration() const {
    const auto& s = state_;
    return s ? s->duration : 0;
}

Tween RotateTo(Transform& transform, const Vector3& degrees, float time, TweenDef def) {
    return TweenModule::Current().RotateTo(transform, degrees, time, std::move(def));
}

Tween MoveX(Transform& transform, float x, float time, TweenDef def) {
    return TweenModule::Current().MoveX(transform, x, time, std::move(def));
}

TweenModule::TweenModule() {
    running_.reserve(kReserved);
    started_.reserve(kReserved);
    retired_.reserve(kReserved);
    spare_.reserve(kReserved);
    for (std::size_t i = 0; i < kPrewarmed; ++i) spare_.push_back(std::make_shared<detail::TweenState>());
}
TweenModule::~TweenModule() = default;

TweenModule& TweenModule::Current() {
    auto* module = Runtime::Current().FindModule<TweenModule>();
    if (!module) throw EngineError("tweens: the current runtime has no TweenModule (add one with TweenModule::Install)");
    return *module;
}

TweenModule& TweenModule::Install(Runtime& runtime) {
    if (auto* existing = runtime.FindModule<TweenModule>()) return *existing;
    return runtime.AddModule(std::make_unique<TweenModule>());
}

Tween TweenModule::RotateTo(Transform& transform, const Vector3& degrees, float time, TweenDef def) {
    time = CheckedTime("RotateTo", time, def);
    auto s = NewState();
    s->kind = detail::TweenState::Kind::Rotation;
    s->target = Handle<Entity>(transform.GetEntity());
    s->fromRotation = transform.Rotation();
    s->toRotation = EulerToQuaternion(degrees);
    s->def = Normalised(std::move(def));
    if (s->def.speedBased) {
        // The angle of the shortest rotation between the two, in degrees.
        const float dot = std::min(1.0f, std::abs(glm::dot(s->fromRotation, s->toRotation)));
        const float angle = glm::degrees(2.0f * std::acos(dot));
        time = angle / time;
    }
    return Start(std::move(s), time);
}

Tween TweenModule::MoveX(Transform& transform, float x, float time, TweenDef def) {
    time = CheckedTime("MoveX", time, def);
    if (!std::isfinite(x)) throw EngineError("MoveX: the target x is not a finite number");
    auto s = NewState();
    s->kind = detail::TweenState::Kind::MoveX;
    s->target = Handle<Entity>(transform.GetEntity());
    s->fromX = transform.Position().x;
    s->toX = x;
    s->def = Normalised(std::move(def));
    if (s->def.speedBased) time = std::abs(x - s->fromX) / time;
    return Start(std::move(s), time);
}

std::shared_ptr<detail::TweenState> TweenModule::NewState() {
    // Retired records whose last handle went away (reassigned or dropped) become spare.
    for (std::size_t i = 0; i < retired_.size();) {
        if (retired_[i].use_count() == 1) {
            Recycle(std::move(retired_[i]));
            retired_[i] = std::move(retired_.back());
            retired_.pop_back();
        } else {
            ++i;
        }
    }
    if (spare_.empty()) return std::make_shared<detail::TweenState>();
    auto s = std::move(spare_.back());
    spare_.pop_back();
    return s;
}

void TweenModule::Recycle(std::shared_ptr<detail::TweenState> state) {
    if (state.use_count() > 1) {
        retired_.push_back(std::move(state));  // its handle still reports finished or complete
        return;
    }
    if (spare_.size() >= kMaxSpare) return;
    *state = detail::TweenState{};  // also drops what a killed tween's on-complete captured
    spare_.push_back(std::move(state));
}

Tween TweenModule::Start(std::shared_ptr<detail::TweenState> state, float duration) {
    state->duration = duration;
    Tween handle(state);
    (advancing_ ? started_ : running_).push_back(std::move(state));
    return handle;
}

std::size_t TweenModule::ActiveCount() const {
    const auto live = [](const auto& s) { return !s->finished; };
    return static_cast<std::size_t>(std::count_if(running_.begin(), running_.end(), live) +
                                    std::count_if(started_.begin(), started_.end(), live));
}

void TweenModule::KillAll() {
    for (auto* list : {&running_, &started_})
        for (auto& s : *list) {
            s->finished = true;
            s->def.onComplete = nullptr;
        }
}

void TweenModule::Advance(UpdateMode mode, float seconds) {
    advancing_ = true;
    // Index walk: on-complete callbacks start tweens (into started_), kill others (flags only), so
    // running_ and the records it owns stay put until the walk ends; no reference count is touched.
    for (std::size_t i = 0; i < running_.size(); ++i) {
        detail::TweenState& s = *running_[i];
        if (!s.finished && s.def.update == mode) AdvanceOne(s, seconds);
    }
    advancing_ = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i]->finished)
            Recycle(std::move(running_[i]));
        else if (i != kept)
            running_[kept++] = std::move(running_[i]);
        else
            ++kept;
    }
    running_.resize(kept);
    for (auto& s : started_) running_.push_back(std::move(s));
    started_.clear();
}

void TweenModule::BeforeSimulate(float step) { Advance(UpdateMode::PhysicsStep, step); }

void TweenModule::LateFrame() { Advance(UpdateMode::Frame, Time::DeltaTime()); }

}  // namespace Engine::Tweening
