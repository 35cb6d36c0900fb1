/*
 * Checks the label that shows a wallet's balance and the limited stock of coins that fly to a
 * target. Both fixtures add the component to an inactive entity, fill in its fields and then
 * activate it, because activation is when the first text is written and the stock is built. The
 * tests then change the wallet or call AddCoins, advance time with Frames, and read labels,
 * positions and counts. Coins go one way, from the stock to flying to hidden, and remain children
 * of their handler throughout.
 */
#include <gtest/gtest.h>

#include <memory>

#include "UiFixture.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/render/Ui.h"
#include "game/ui/CurrencyMovementHandler.h"
#include "game/ui/CurrencyPopup.h"

using AppAssets::Scripts::CurrencyMovementHandler;
using GameAssets::Scripts::UI::CurrencyPopup;
using UiTest::UiFixture;

namespace {

class CounterFixture : public UiFixture {
protected:
    /// The counter on its label, created now.
    Engine::RichText& MakeCounter() {
        // Both fields have to be set before SetActive, since activation already writes the balance
        // to the label; callers can read the text without running a frame.
        Engine::Entity& e = MakeInactive("Counter");
        auto& label = e.AddComponent<Engine::RichText>();
        auto& popup = e.AddComponent<CurrencyPopup>();
        popup.currency = &wallet;
        popup.currencyText = &label;
        e.SetActive(true);
        return label;
    }
};

}  // namespace

TEST_F(CounterFixture, TheBalanceIsShownInPlainDecimalDigits) {
    struct Case {
        std::int32_t balance;
        const char* shown;
    };
    Engine::RichText& label = MakeCounter();
    // Each balance differs from the one before it, so every step is a real change; an unchanged
    // balance would not be written again. The lowest value is spelled as a subtraction because
    // 2147483648 does not fit a 32-bit int, so negating that literal would give a wider type.
    for (const Case& c : {Case{-3, "-3"}, Case{1000, "1000"}, Case{0, "0"}, Case{-2147483647 - 1, "-2147483648"}}) {
        wallet.SetCurrency(c.balance);
        Frames(1);
        EXPECT_EQ(label.GetText(), c.shown);
    }
}

TEST_F(CounterFixture, TheLabelShowsTheBalanceFromCreation) {
    // The balance is in place before the counter exists and no frame runs, so the text can come
    // only from activation.
    Restore(1234);
    EXPECT_EQ(MakeCounter().GetText(), "1234");
    EXPECT_TRUE(errors.empty());
}

TEST_F(CounterFixture, ChangesWithinOneFrameLeadToOneUpdateShowingTheFinalValue) {
    Restore(20);
    Engine::RichText& label = MakeCounter();
    Frames(1);
    // A marker text that no balance could produce: as long as it is still there, the counter has
    // not written to the label.
    label.SetText("untouched");
    wallet.AddCurrency(5);
    wallet.ResetCurrency();
    EXPECT_EQ(label.GetText(), "untouched");  // nothing is written until the frame's check
    Frames(1);
    EXPECT_EQ(label.GetText(), "0");
    label.SetText("untouched");
    Frames(2);
    EXPECT_EQ(label.GetText(), "untouched");  // an unchanged balance is not written again
}

TEST_F(CounterFixture, TheCounterFollowsWhileInactiveAndStopsWithItsEntity) {
    Engine::RichText& label = MakeCounter();
    Engine::Entity& entity = label.GetEntity();
    entity.SetActive(false);
    wallet.SetCurrency(9);
    Frames(1);
    EXPECT_EQ(label.GetText(), "9");
    // Label and entity are destroyed from here on and must not be read, so the last change is
    // judged by the error list alone.
    runtime.DestroyImmediate(entity);
    wallet.SetCurrency(10);
    Frames(2);
    EXPECT_TRUE(errors.empty());
}

namespace {

class StockFixture : public UiFixture {
protected:
    StockFixture()
        : coin(Engine::EntityTemplate::FromBuilder("Coin", [](Engine::Entity& e) {
              // A position away from the origin, so a stocked coin standing there must have taken
              // its place from the template.
              e.GetTransform().SetPosition({1, 2, 3});
          })) {
        target = &scene->CreateEntity("CoinIcon");
        target->GetTransform().SetPosition({10, 20, 0});
    }

    /// A handler with `maxCoins`, created now.
    CurrencyMovementHandler& MakeHandler(int maxCoins, float spread = 50) {
        // The stock is sized and built during activation, so maxCoins and the template must be set
        // first. Each call makes a further handler, which also takes over Instance().
        Engine::Entity& e = MakeInactive("Coins");
        auto& h = e.AddComponent<CurrencyMovementHandler>();
        h.animatedCoinTemplate = coin.get();
        h.target = target;
        h.maxCoins = maxCoins;
        h.spread = spread;
        e.SetActive(true);
        return h;
    }
    /// Coins of the handler now shown.
    static std::vector<Engine::Entity*> Shown(const CurrencyMovementHandler& h) {
        // Looks at each child's own active flag. A coin that has arrived is switched off and drops
        // out of this list although it is still a child, so tests that follow a coin to its end
        // take the list beforehand.
        std::vector<Engine::Entity*> out;
        const Engine::Entity& root = h.GetEntity();
        for (std::size_t i = 0; i < root.ChildCount(); ++i)
            if (root.Child(i).ActiveSelf()) out.push_back(&root.Child(i));
        return out;
    }

    // Owned by the fixture; handlers are given the bare pointer.
    std::unique_ptr<Engine::EntityTemplate> coin;
    Engine::Entity* target = nullptr;
};

}  // namespace

TEST_F(StockFixture, TheStockIsBuiltInactiveAtCreationAsChildrenInTheTemplatesPlace) {
    auto& h = MakeHandler(100);
    EXPECT_EQ(CurrencyMovementHandler::Instance(), &h);
    ASSERT_EQ(h.GetEntity().ChildCount(), 100u);
    EXPECT_EQ(h.StockCount(), 100u);
    EXPECT_TRUE(Shown(h).empty());
    EXPECT_EQ(h.GetEntity().Child(0).GetTransform().Position(), Engine::Vector3(1, 2, 3));
    EXPECT_EQ(h.TargetPosition(), Engine::Vector3(10, 20, 0));
    // A maximum of zero or less gives an empty stock rather than an error. These handlers come
    // last because creating them moves Instance() away from h.
    EXPECT_EQ(MakeHandler(0).GetEntity().ChildCount(), 0u);
    EXPECT_EQ(MakeHandler(-4).GetEntity().ChildCount(), 0u);
}

TEST_F(StockFixture, CoinsAreHandedOutOldestFirstUntilTheStockIsGone) {
    auto& h = MakeHandler(100);
    Engine::Entity* oldest = &h.GetEntity().Child(0);
    h.AddCoins({0, 0, 0}, 30);
    EXPECT_EQ(Shown(h).size(), 30u);
    EXPECT_TRUE(oldest->ActiveSelf());
    // 100 - 30 leaves 70, so a request for 80 shows 70 and drops the other 10. No frame runs in
    // this test, so no coin arrives and lowers the number shown.
    h.AddCoins({0, 0, 0}, 80);
    EXPECT_EQ(Shown(h).size(), 100u);
    EXPECT_EQ(h.StockCount(), 0u);
    h.AddCoins({0, 0, 0}, 5);
    EXPECT_EQ(Shown(h).size(), 100u);
    EXPECT_EQ(h.GetEntity().ChildCount(), 100u);  // nothing new is ever created
}

TEST_F(StockFixture, NoCoinsForAZeroOrNegativeAmount) {
    auto& h = MakeHandler(10);
    h.AddCoins({0, 0, 0}, 0);
    h.AddCoins({0, 0, 0}, -3);
    EXPECT_TRUE(Shown(h).empty());
    EXPECT_EQ(h.StockCount(), 10u);
}

TEST_F(StockFixture, ShownCoinsAreScatteredAlongXOnly) {
    const Engine::Vector3 at{4, 5, 6};
    auto& exact = MakeHandler(3, 0);
    exact.AddCoins(at, 3);
    for (Engine::Entity* c : Shown(exact)) EXPECT_EQ(c->GetTransform().Position(), at);

    // Spread is the reach to either side, not the full width: around x = 4 a spread of 50 allows
    // -46 to 54. The final check needs just one coin off the centre, as a range check alone would
    // pass with no scatter at all.
    auto& wide = MakeHandler(40, 50);
    wide.AddCoins(at, 40);
    bool spreadOut = false;
    for (Engine::Entity* c : Shown(wide)) {
        const Engine::Vector3 p = c->GetTransform().Position();
        EXPECT_GE(p.x, at.x - 50);
        EXPECT_LE(p.x, at.x + 50);
        EXPECT_EQ(p.y, at.y);
        EXPECT_EQ(p.z, at.z);
        spreadOut = spreadOut || p.x != at.x;
    }
    EXPECT_TRUE(spreadOut);
}

TEST_F(StockFixture, AShownCoinFliesToTheTargetAndIsHiddenThereWithoutReturningToTheStock) {
    auto& h = MakeHandler(5, 0);
    // Equal bounds take the chance out of the flight time, so 0.2 s is ten frames of 0.02 s.
    h.minAnimDuration = h.maxAnimDuration = 0.2f;
    h.AddCoins({0, 0, 0}, 1);
    Engine::Entity* c = Shown(h).at(0);
    Frames(5);  // 0.1 s: on its way
    ASSERT_TRUE(c->ActiveSelf());
    const Engine::Vector3 halfway = c->GetTransform().Position();
    EXPECT_GT(halfway.x, 0);
    EXPECT_LT(halfway.x, 10);
    EXPECT_EQ(h.FlyingCount(), 1u);
    // Eleven frames in all, 0.22 s: one more than the flight needs, so rounding in the summed
    // frame times cannot leave the coin short of its target.
    Frames(6);
    EXPECT_FALSE(c->ActiveSelf());
    EXPECT_EQ(c->GetTransform().Position(), Engine::Vector3(10, 20, 0));
    EXPECT_EQ(h.FlyingCount(), 0u);
    EXPECT_EQ(h.StockCount(), 4u);
    // Arrival pays nothing into the wallet; the flight is for show.
    EXPECT_EQ(wallet.CurrentCurrency(), 0);
}

// The coins are the handler's children: where its entity stands, turns and scales must not bend
// their flights in world space.
TEST_F(StockFixture, CoinsUnderAMovedTurnedAndScaledHandlerFlyStraightToTheTarget) {
    auto& h = MakeHandler(3, 0);
    // The holder is changed after its stock was built and before coins are shown. Uneven scale
    // together with a tilted turn would bend or shift a path worked out in local space.
    Engine::Transform& holder = h.GetEntity().GetTransform();
    holder.SetPosition({-3, 7, 2});
    holder.SetRotation(glm::angleAxis(0.7f, glm::normalize(Engine::Vector3(0.3f, 1, 0.2f))));
    holder.SetLocalScale({2, 0.5f, 1.5f});
    h.minAnimDuration = h.maxAnimDuration = 0.2f;
    const Engine::Vector3 from{0, 0, 0}, to{10, 20, 0};
    h.AddCoins(from, 3);
    // Taken while the coins are in flight, because Shown no longer returns them once they have
    // landed.
    const std::vector<Engine::Entity*> coins = Shown(h);
    ASSERT_EQ(coins.size(), 3u);
    Frames(5);
    for (const Engine::Entity* c : coins) {
        // On the segment from where they were shown to the target: y/x stays 2, z stays 0.
        const Engine::Vector3 p = c->GetTransform().Position();
        EXPECT_GT(p.x, 0.5f);
        EXPECT_LT(p.x, 9.5f);
        EXPECT_NEAR(p.y, 2 * p.x, 1e-3f);
        EXPECT_NEAR(p.z, 0, 1e-3f);
    }
    Frames(6);
    for (const Engine::Entity* c : coins) {
        EXPECT_FALSE(c->ActiveSelf());
        const Engine::Vector3 p = c->GetTransform().Position();
        // Compared by distance, not for equality as in the unturned case: going through the
        // parent's rotation and scale costs a few bits.
        EXPECT_NEAR(glm::length(p - to), 0, 1e-4f);
    }
}

TEST_F(StockFixture, ALaterHandlerReplacesTheInstanceAndTheFirstKeepsItsStock) {
    auto& first = MakeHandler(4);
    auto& second = MakeHandler(2);
    EXPECT_EQ(CurrencyMovementHandler::Instance(), &second);
    first.AddCoins({0, 0, 0}, 3);
    EXPECT_EQ(first.StockCount(), 1u);
    EXPECT_EQ(second.StockCount(), 2u);
    // Losing the current instance does not bring back the earlier one, even though the first
    // handler is still alive.
    runtime.DestroyImmediate(second.GetEntity());
    EXPECT_THROW(CurrencyMovementHandler::Instance(), Engine::NotPublishedError);
}

TEST_F(StockFixture, AMissingTemplateIsAClearErrorNamingTheField) {
    Engine::Entity& e = MakeInactive("Coins");
    auto& h = e.AddComponent<CurrencyMovementHandler>();
    // With the target set, the template is the one reference missing, so exactly one error is
    // expected. It is reported through the error list and does not escape from SetActive.
    h.target = target;
    e.SetActive(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("animatedCoinTemplate"), std::string::npos) << errors[0];
}
