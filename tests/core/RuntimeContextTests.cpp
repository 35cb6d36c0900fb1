/*
 * Nests one runtime inside another and checks that the outer one's preferences, free object slots
 * and random draws survive the inner one. Values are recorded before the inner block, the inner
 * runtime ends at its closing brace, and the comparison with the outer state follows. The second
 * test follows handles to objects made before a runtime or freed after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"

using namespace Engine;

namespace {
struct Thing : Object {};

std::vector<std::uint32_t> Draws(int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(Random::NextBits());
    return out;
}
}  // namespace

TEST(RuntimeContext, ASecondRuntimeLeavesTheFirstOnesObjectsPreferencesAndGeneratorAlone) {
    std::vector<std::uint32_t> alone;
    {
        // Seed 5 runs once with no other runtime about. Its four draws are what first must produce
        // as 2 + 2, with the inner runtime's three draws in between leaving no trace.
        Runtime reference(RuntimeOptions{.seed = 5});
        alone = Draws(4);
    }
    Runtime first(RuntimeOptions{.seed = 5});
    Preferences::SetInt("chapter", 3);
    auto kept = std::make_unique<Thing>();
    const Handle<Thing> keptHandle(kept.get());
    std::uint32_t freed = 0;
    {
        Thing gone;
        // The index must be read while gone lives; the closing brace then frees that slot, and
        // both later index checks build on it being free.
        freed = Handle<Thing>(gone).RawIndex();
    }
    std::vector<std::uint32_t> seen = Draws(2);
    {
        Runtime second(RuntimeOptions{.seed = 9});
        EXPECT_EQ(Preferences::GetInt("chapter", -1), -1) << "a runtime starts with a store of its own";
        Preferences::SetInt("chapter", 7);
        Thing inner;
        EXPECT_NE(Handle<Thing>(inner).RawIndex(), freed) << "the first runtime's free slot is not taken";
        EXPECT_EQ(keptHandle.Get(), kept.get()) << "a handle resolves whichever runtime is current";
        Draws(3);
        Preferences::UseStore(std::make_shared<MemoryPreferencesStore>());
    }
    EXPECT_EQ(Preferences::GetInt("chapter", -1), 3);
    Thing next;
    EXPECT_EQ(Handle<Thing>(next).RawIndex(), freed) << "the first runtime's table kept its free slot";
    for (std::uint32_t bits : Draws(2)) seen.push_back(bits);
    EXPECT_EQ(seen, alone);
}

TEST(RuntimeContext, ObjectsOutsideAnyRuntimeOrOutlivingTheirsStayReachableUntilDestroyed) {
    // A loader's assets: made before the runtime, or in it and freed after it.
    auto before = std::make_unique<Thing>();
    std::unique_ptr<Thing> after;
    Handle<Thing> toAfter;
    {
        Runtime runtime;
        EXPECT_EQ(Handle<Thing>(before.get()).Get(), before.get());
        after = std::make_unique<Thing>();
        toAfter = after.get();
    }
    EXPECT_EQ(toAfter.Get(), after.get());
    after.reset();
    EXPECT_EQ(toAfter.Get(), nullptr);
    Runtime next;  // may borrow the same table: the freed slot stays dead to the old handle
    Thing reuse;
    EXPECT_EQ(toAfter.Get(), nullptr);
    EXPECT_EQ(Handle<Thing>(reuse).Get(), &reuse);
}
