#pragma once
// CurrencyMovementHandler: a fixed stock of coin entities built once, kept inactive in a FIFO queue.
// AddCoins shows coins from it, scattered sideways where coins were collected; each shown coin then
// flies, one shortly after the other, on an arc to the target element and is hidden there, bumping
// the target as it lands. When coins and target are interface elements the flight is on screen: it
// ends where the target is drawn. Shown coins never return to the stock, and nothing here touches the
// wallet.
#include <deque>
#include <vector>

#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "engine/render/Ui.h"

namespace Engine {
class TypeRegistry;
}

namespace AppAssets::Scripts {

class CurrencyMovementHandler : public Engine::Behaviour {
public:
    /// The handler created last; NotPublishedError when none has been created or it is gone.
    static CurrencyMovementHandler* Instance();

    // Editor-set fields, in declaration order.
    /// The coin entity copied to build the stock.
    Engine::Ref<Engine::EntityTemplate> animatedCoinTemplate{this, "animatedCoinTemplate"};
    /// The interface element shown coins fly to.
    Engine::Ref<Engine::Entity> target{this, "target"};
    /// Number of coins built for the stock.
    int maxCoins = 100;
    /// Bounds, in seconds, of a coin's flight time.
    float minAnimDuration = 0.65f;
    float maxAnimDuration = 0.65f;
    /// Half-width, in world units, of the sideways scatter of shown coins.
    float spread = 50;
    /// Seconds between the starts of two coins shown together.
    float stagger = 0;
    /// How far a flight bows out sideways, as a fraction of its length (0: straight).
    float arc = 0;
    /// How much the target grows for a moment when a coin lands (0.2: to 120 %), and for how long.
    float bump = 0;
    float bumpSeconds = 0.1f;
    /// Called for each coin that lands (a ding, say).
    Engine::CallbackList<> onCoinArrived;

    /// Shows up to `amount` coins from the stock around `collectedCoinPosition` (world coordinates).
    void AddCoins(const Engine::Vector3& collectedCoinPosition, int amount);

    /// Coins still in the stock.
    std::size_t StockCount() const { return coinsQueue.size(); }
    /// Coins shown and still on their way to the target.
    std::size_t FlyingCount() const { return flights.size(); }
    /// Coins taken from the stock and shown so far.
    int CoinsShown() const { return coinsShown_; }
    /// World position of the target when the handler was created.
    const Engine::Vector3& TargetPosition() const { return targetPosition; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

protected:
    /// Publishes the handler, records the target's position and builds the stock.
    void OnCreated() override;
    /// Moves the flying coins.
    void OnFrame() override;

private:
    struct Flight {
        Engine::Handle<Engine::Entity> coin;
        Engine::Vector3 from;
        float duration = 0;
        float elapsed = 0;  // negative while the coin waits for its turn
    };
    // Where a coin must be (in its transform's world space) to sit on the target, drawn at `targetRect`
    // when the target is an interface element (null otherwise); `below` is what the coin's parent
    // hands down to it in the layout (Engine::LayoutBelow).
    Engine::Vector3 Goal(const Engine::Entity& coin, const Engine::Rect* targetRect, const Engine::RectLayout& below,
                         const Engine::Vector3& fallback) const;
    void Bump();

    std::deque<Engine::Handle<Engine::Entity>> coinsQueue;
    Engine::Vector3 targetPosition{0, 0, 0};
    std::vector<Flight> flights;
    int coinsShown_ = 0;
    float bumpLeft_ = 0;
    Engine::Vector3 targetScale_{1, 1, 1};
};

}  // namespace AppAssets::Scripts
