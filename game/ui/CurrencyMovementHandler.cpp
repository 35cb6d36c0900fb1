#include "game/ui/CurrencyMovementHandler.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/services/Published.h"

namespace AppAssets::Scripts {

namespace {
GameAssets::Scripts::Published<CurrencyMovementHandler>& Slot() {
    static GameAssets::Scripts::Published<CurrencyMovementHandler> slot("CurrencyMovementHandler");
    return slot;
}

Engine::Vector3 Lerp(const Engine::Vector3& a, const Engine::Vector3& b, float t) { return a + (b - a) * t; }

// Starts fast and settles on the target.
float EaseOutQuad(float t) { return 1 - (1 - t) * (1 - t); }
}  // namespace

CurrencyMovementHandler* CurrencyMovementHandler::Instance() { return &Slot().Get(); }

void CurrencyMovementHandler::OnCreated() {
    Slot().Publish(*this);
    targetPosition = target->GetTransform().Position();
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
        flights.push_back({Engine::Handle<Engine::Entity>(coin), position, Engine::Random::Range(lo, hi), 0});
    }
}

void CurrencyMovementHandler::OnFrame() {
    if (flights.empty()) return;
    // The target may have moved (a layout change); follow it, or its recorded place once it is gone.
    const Engine::Entity* goal = target.TryGet();
    const Engine::Vector3 to = goal ? goal->GetTransform().Position() : targetPosition;
    const float dt = Engine::Time::DeltaTime();
    // Coins share a parent: its world-to-local matrix is inverted once per frame, not once per coin
    // (the same arithmetic as Transform::SetPosition). A coin that has children could move another
    // coin's parent, so moving one starts the matrix afresh.
    const Engine::Transform* cachedParent = nullptr;
    Engine::Matrix4 parentToLocal(1.0f);
    std::erase_if(flights, [&](Flight& f) {
        Engine::Entity* coin = f.coin.Get();
        if (!coin) return true;
        f.elapsed += dt;
        const float t = f.duration > 0 ? std::min(f.elapsed / f.duration, 1.0f) : 1.0f;
        const Engine::Vector3 at = Lerp(f.from, to, EaseOutQuad(t));
        Engine::Transform& transform = coin->GetTransform();
        if (const Engine::Transform* parent = transform.Parent()) {
            if (parent != cachedParent) {
                parentToLocal = parent->WorldToLocalMatrix();
                cachedParent = parent;
            }
            transform.SetLocalPosition(Engine::Vector3(parentToLocal * Engine::Vector4(at, 1.0f)));
            if (coin->ChildCount() > 0) cachedParent = nullptr;
        } else {
            transform.SetPosition(at);
        }
        if (t < 1.0f) return false;
        coin->SetActive(false);  // arrived: hidden, and never stocked again
        cachedParent = nullptr;  // its deactivated moments may have moved anything
        return true;
    });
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
        .Operation("AddCoins", &CurrencyMovementHandler::AddCoins);
}

}  // namespace AppAssets::Scripts
