#include "game/ui/CurrencyMovementHandler.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Ui.h"
#include "game/services/Published.h"

namespace AppAssets::Scripts {

namespace {
GameAssets::Scripts::Published<CurrencyMovementHandler>& Slot() {
    static GameAssets::Scripts::Published<CurrencyMovementHandler> slot("CurrencyMovementHandler");
    return slot;
}

Engine::Vector3 Lerp(const Engine::Vector3& a, const Engine::Vector3& b, float t) { return a + (b - a) * t; }

// Starts slowly and speeds into the target, as if drawn to it.
float EaseInQuad(float t) { return t * t; }
}  // namespace

CurrencyMovementHandler* CurrencyMovementHandler::Instance() { return &Slot().Get(); }

void CurrencyMovementHandler::OnCreated() {
    Slot().Publish(*this);
    targetPosition = target->GetTransform().Position();
    targetScale_ = target->GetTransform().LocalScale();
    // Every coin is made now, so showing coins later creates no entities.
    for (int i = 0; i < maxCoins; ++i) {
        Engine::Entity& coin = animatedCoinTemplate->Instantiate(GetTransform());
        coin.SetActive(false);
        coinsQueue.emplace_back(&coin);
    }
}

void CurrencyMovementHandler::AddCoins(const Engine::Vector3& collectedCoinPosition, int amount) {
    for (int i = 0; i < amount; ++i) {
        if (coinsQueue.empty()) continue;
        Engine::Entity* coin = coinsQueue.front().Get();
        coinsQueue.pop_front();
        if (!coin) continue;  // destroyed by someone else while stocked
        coin->SetActive(true);
        ++coinsShown_;
        const float offset = Engine::Random::Range(-spread, spread);
        Engine::Vector3 position = collectedCoinPosition;
        position.x += offset;
        coin->GetTransform().SetPosition(position);
        const float lo = std::min(minAnimDuration, maxAnimDuration);
        const float hi = std::max(minAnimDuration, maxAnimDuration);
        const float wait = -stagger * static_cast<float>(flights.size());
        flights.push_back({Engine::Handle<Engine::Entity>(coin), position, Engine::Random::Range(lo, hi), wait});
    }
}

Engine::Vector3 CurrencyMovementHandler::Goal(const Engine::Entity& coin, const Engine::Rect* targetRect,
                                              const Engine::RectLayout& below, const Engine::Vector3& fallback) const {
    const auto* coinRect = coin.GetComponent<Engine::RectTransform>();
    if (!targetRect || !coinRect) return fallback;
    // On screen: the coin's transform moves it from its anchored place (in canvas units), so the
    // goal is the target's centre seen from that place.
    const float scale = below.CanvasScaleAt(coin);
    const Engine::Rect& to = *targetRect;
    const Engine::Rect at = coinRect->ScreenRectIn(below);
    const Engine::Transform& t = coin.GetTransform();
    const Engine::Vector3 local = t.LocalPosition();
    const Engine::Vector2 anchored(at.x + at.width / 2 - local.x * scale, at.y + at.height / 2 - local.y * scale);
    const Engine::Vector3 goalLocal((to.x + to.width / 2 - anchored.x) / scale, (to.y + to.height / 2 - anchored.y) / scale,
                                    local.z);
    const Engine::Transform* parent = t.Parent();
    return parent ? Engine::Vector3(parent->LocalToWorldMatrix() * Engine::Vector4(goalLocal, 1.0f)) : goalLocal;
}

void CurrencyMovementHandler::Bump() {
    if (Engine::Entity* goal = target.TryGet()) {
        bumpLeft_ = bumpSeconds;
        goal->GetTransform().SetLocalScale(targetScale_ * (1 + bump));
    }
}

void CurrencyMovementHandler::OnFrame() {
    const float dt = Engine::Time::DeltaTime();
    if (bumpLeft_ > 0) {
        bumpLeft_ = std::max(0.0f, bumpLeft_ - dt);
        if (Engine::Entity* goal = target.TryGet()) {
            const float k = bumpSeconds > 0 ? bumpLeft_ / bumpSeconds : 0.0f;
            goal->GetTransform().SetLocalScale(targetScale_ * (1 + bump * k));
        }
    }
    if (flights.empty()) return;
    // The target may have moved (a layout change); follow it, or its recorded place once it is gone.
    const Engine::Entity* goal = target.TryGet();
    const Engine::Vector3 fallback = goal ? goal->GetTransform().Position() : targetPosition;
    // Where the target is drawn, the same for every coin of the frame (moving coins does not move it).
    const auto* goalRect = goal ? goal->GetComponent<Engine::RectTransform>() : nullptr;
    const Engine::Rect targetRect = goalRect ? goalRect->ScreenRect() : Engine::Rect{};
    // The coins' parent is laid out once for all of them, for the same reason.
    const Engine::Entity* laidOut = nullptr;
    Engine::RectLayout below;
    int landed = 0;
    std::erase_if(flights, [&](Flight& f) {
        Engine::Entity* coin = f.coin.Get();
        if (!coin) return true;
        f.elapsed += dt;
        if (f.elapsed < 0) return false;
        const float t = f.duration > 0 ? std::min(f.elapsed / f.duration, 1.0f) : 1.0f;
        if (goalRect && (!laidOut || coin->ParentEntity() != laidOut)) {
            laidOut = coin->ParentEntity();
            below = Engine::LayoutBelow(laidOut);
        }
        const Engine::Vector3 to = Goal(*coin, goalRect ? &targetRect : nullptr, below, fallback);
        // A bow to the side of the straight way, largest halfway.
        const Engine::Vector3 way = to - f.from;
        const Engine::Vector3 side(-way.y, way.x, 0);
        const float k = EaseInQuad(t);
        coin->GetTransform().SetPosition(Lerp(f.from, to, k) + side * (arc * 4 * k * (1 - k)));
        if (t < 1.0f) return false;
        coin->SetActive(false);  // arrived: hidden, and never stocked again
        ++landed;
        return true;
    });
    for (int i = 0; i < landed; ++i) {
        Bump();
        onCoinArrived.Invoke();
    }
}

void CurrencyMovementHandler::Register(Engine::TypeRegistry& r) {
    r.Component<CurrencyMovementHandler>("AppAssets.Scripts.CurrencyMovementHandler")
        .Base<Engine::Behaviour>()
        .Field("animatedCoinTemplate", &CurrencyMovementHandler::animatedCoinTemplate)
        .Field("target", &CurrencyMovementHandler::target)
        .Field("maxCoins", &CurrencyMovementHandler::maxCoins)
        .Field("minAnimDuration", &CurrencyMovementHandler::minAnimDuration)
        .Field("maxAnimDuration", &CurrencyMovementHandler::maxAnimDuration)
        .Field("spread", &CurrencyMovementHandler::spread)
        .Field("stagger", &CurrencyMovementHandler::stagger)
        .Field("arc", &CurrencyMovementHandler::arc)
        .Field("bump", &CurrencyMovementHandler::bump)
        .Field("bumpSeconds", &CurrencyMovementHandler::bumpSeconds)
        .Field("onCoinArrived", &CurrencyMovementHandler::onCoinArrived)
        .Operation("AddCoins", &CurrencyMovementHandler::AddCoins);
}

}  // namespace AppAssets::Scripts
