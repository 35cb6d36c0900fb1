/*
 * Checks the order and arithmetic of a wallet's balance changes by comparing the fixture's
 * journal, which mixes event announcements with store writes, against an exact expected sequence.
 * A credit is scaled, announced as changedBy, added to the balance, announced as changed and then
 * written; a direct set does only the last two. Tests that need a starting balance call Restore,
 * which seeds the store and empties the journal before activation. Later tests attach plain
 * callbacks that alter the wallet mid-announcement, which fixes the moment at which the balance is
 * read.
 */
#include <gtest/gtest.h>

#include <limits>

#include "WalletFixture.h"
#include "game/events/Callback.h"

using Framework::Game::Currency::Currency;
using UiTest::Journal;
using UiTest::WalletFixture;

namespace {
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
}  // namespace

TEST_F(WalletFixture, AFreshInstallationStartsAtZeroAndActivationAnnouncesNothing) {
    wallet.Activate();
    EXPECT_EQ(wallet.CurrentCurrency(), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_FLOAT_EQ(Currency().Multiplier(), 1.0f);
}

TEST_F(WalletFixture, ACreditAnnouncesTheAmountThenTheBalanceThenStoresIt) {
    Restore(10);
    wallet.AddCurrency(5);
    EXPECT_EQ(journal, (Journal{"changedBy 5", "changed 15", "write currency=15"}));
    EXPECT_EQ(wallet.CurrentCurrency(), 15);
}

// The credited field is the expected change after scaling, not the resulting balance.
struct CreditCase {
    float multiplier;
    std::int32_t amount;
    std::int32_t credited;
};

TEST_F(WalletFixture, TheMultipliedCreditIsTruncatedTowardZeroAndAlwaysAnnounced) {
    const CreditCase cases[] = {
        {1.5f, 5, 7},    // 7.5 becomes 7
        {1.5f, -5, -7},  // -7.5 becomes -7, not -8
        {0.5f, 1, 0},    // nothing credited, yet both events and the write happen
        {1.0f, 0, 0},
        {3.0f, -4, -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.multiplier) + " x " + std::to_string(c.amount));
        journal.clear();
        wallet.SetMultiplier(c.multiplier);
        // One wallet serves every row, so the balance must return to 100 or earlier credits would
        // add up.
        wallet.SetCurrency(100);
        // Drops the two entries made by the set above. The first row then leaves changedBy 7,
        // changed 107 and the write of 107.
        journal.clear();
        wallet.AddCurrency(c.amount);
        const std::string sum = std::to_string(100 + c.credited);
        EXPECT_EQ(journal, (Journal{"changedBy " + std::to_string(c.credited), "changed " + sum, "write currency=" + sum}));
    }
}

TEST(WalletCredit, AProductBeyondThirtyTwoBitsGivesTheNearestEnd) {
    EXPECT_EQ(Currency::ScaledCredit(kMax, 2.0f), kMax);
    EXPECT_EQ(Currency::ScaledCredit(kMin, 2.0f), kMin);
    EXPECT_EQ(Currency::ScaledCredit(kMax, -2.0f), kMin);
    // The product is 3,000,000,000, above the 32-bit maximum of 2,147,483,647.
    EXPECT_EQ(Currency::ScaledCredit(2'000'000'000, 1.5f), kMax);
    EXPECT_EQ(Currency::ScaledCredit(kMin, 1.0f), kMin);
    // NaN has no nearest end, and converting it straight to an integer is undefined in C++, so
    // zero is the expected credit.
    EXPECT_EQ(Currency::ScaledCredit(10, std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(WalletFixture, TheBalanceSaturatesInsteadOfWrappingAround) {
    Restore(kMax - 10);
    wallet.AddCurrency(100);
    EXPECT_EQ(wallet.CurrentCurrency(), kMax);
    EXPECT_EQ(journal.back(), "write currency=" + std::to_string(kMax));

    wallet.SetCurrency(kMin + 10);
    wallet.AddCurrency(-100);
    EXPECT_EQ(wallet.CurrentCurrency(), kMin);

    // Both limits apply here: the scaled credit already stops at kMax, and adding it to a full
    // balance must stop there again.
    wallet.SetMultiplier(4.0f);
    wallet.SetCurrency(kMax);
    wallet.AddCurrency(kMax);
    EXPECT_EQ(wallet.CurrentCurrency(), kMax);
}

TEST_F(WalletFixture, SetCurrencyIgnoresTheMultiplier) {
    wallet.SetMultiplier(3.0f);
    wallet.SetCurrency(10);
    EXPECT_EQ(wallet.CurrentCurrency(), 10);
    EXPECT_EQ(journal, (Journal{"changed 10", "write currency=10"}));
}

TEST_F(WalletFixture, ANegativeBalanceIsStoredAndRestoredUnchanged) {
    Restore(3);
    wallet.AddCurrency(-10);
    EXPECT_EQ(wallet.CurrentCurrency(), -7);
    // A second wallet shares only the preferences store with the first, so it can learn -7 only
    // from what was written.
    Currency nextRun;
    nextRun.onCurrencyChanged = &changed;
    nextRun.Activate();
    EXPECT_EQ(nextRun.CurrentCurrency(), -7);
}

// The reset event comes last, so its listeners find zero already stored. No changedBy is raised.
TEST_F(WalletFixture, AResetAnnouncesZeroStoresItThenAnnouncesTheReset) {
    Restore(42);
    wallet.ResetCurrency();
    EXPECT_EQ(journal, (Journal{"changed 0", "write currency=0", "reset"}));
    Currency nextRun;
    nextRun.Activate();
    EXPECT_EQ(nextRun.CurrentCurrency(), 0);
}

TEST_F(WalletFixture, RaiseCurrencyEventAnnouncesTheBalanceWithoutWriting) {
    Restore(8);
    wallet.RaiseCurrencyEvent();
    EXPECT_EQ(journal, (Journal{"changed 8"}));
}

namespace {
// A plain-callback receiver that sets the balance while the credit is being announced.
class Setter final : public Engine::Object {
public:
    explicit Setter(Currency& wallet) : wallet_(wallet) {}
    void OnChangedBy(const std::int32_t&) { wallet_.SetCurrency(100); }

private:
    Currency& wallet_;
};

// A receiver that rewrites the balance while the change itself is being announced.
class Overrider final : public Engine::Object {
public:
    explicit Overrider(Currency& wallet) : wallet_(wallet) {}
    void OnChanged(const std::int32_t& value) {
        // Setting 77 raises the same event again; the check ends that nested call, which would
        // otherwise recurse without limit.
        if (value != 77) wallet_.SetCurrency(77);
    }

private:
    Currency& wallet_;
};
}  // namespace

TEST_F(WalletFixture, TheBalanceIsReadAgainAfterTheChangedByAnnouncement) {
    Restore(5);
    Setter setter(wallet);
    changedBy.AddListener(Relay::TypedAction<std::int32_t>::Bind<&Setter::OnChangedBy>(setter));
    // The listener replaces 5 with 100 before the credit is added, giving 103. A balance read
    // before the announcement would give 8 and lose the nested set.
    wallet.AddCurrency(3);
    EXPECT_EQ(wallet.CurrentCurrency(), 103);
    // Plain callbacks hear a raise before observers, so the nested set is journalled first.
    EXPECT_EQ(journal, (Journal{"changed 100", "write currency=100", "changedBy 3", "changed 103", "write currency=103"}));
}

TEST_F(WalletFixture, TheStoredValueIsWhatTheBalanceHoldsAfterTheChangeWasAnnounced) {
    Overrider overrider(wallet);
    changed.AddListener(Relay::TypedAction<std::int32_t>::Bind<&Overrider::OnChanged>(overrider));
    // The nested call stores 77 first, then the outer call writes last. Writing its own argument
    // would leave 5 in the store beside a balance of 77.
    wallet.SetCurrency(5);
    EXPECT_EQ(wallet.CurrentCurrency(), 77);
    EXPECT_EQ(Engine::Preferences::GetInt(Currency::currencyKey), 77);
}

TEST_F(WalletFixture, AMissingEventIsAClearErrorNamingTheField) {
    Currency unwired;
    unwired.SetName("Unwired");
    try {
        // A credit raises onCurrencyChangedBy first, so that is the unset field the message must
        // name.
        unwired.AddCurrency(1);
        FAIL() << "expected a missing-reference error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("onCurrencyChangedBy"), std::string::npos) << e.what();
    }
}
