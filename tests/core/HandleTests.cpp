/*
 * Checks how references to engine objects behave once their target is gone: a Handle turns to
 * null, while a Ref throws an error that names its owner and field. Objects are destroyed by
 * leaving a scope or by resetting a pointer, and new ones are then made to show that a reused slot
 * does not revive an old handle. The change count and the ids are checked the same way, and the
 * last test covers asking for a runtime when none exists.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

using namespace Engine;

namespace {
class Thing : public DataAsset {};

class Holder : public DataAsset {
public:
    // The owner and the field name are given here because the error messages quote both.
    Ref<Thing> target{this, "target"};
};
}  // namespace

TEST(Handle, ReportsWhetherItsObjectStillExists) {
    Handle<Thing> h;
    EXPECT_TRUE(h.Empty());
    EXPECT_EQ(h.Get(), nullptr);
    {
        Thing t;
        h = Handle<Thing>(&t);
        EXPECT_EQ(h.Get(), &t);
        EXPECT_FALSE(h.Empty());
    }
    EXPECT_EQ(h.Get(), nullptr);
    // Empty() tells only whether a target was ever given. A handle to a destroyed object is not
    // empty, yet Get() returns null.
    EXPECT_FALSE(h.Empty());
    // A new object reusing the freed slot is not reachable through the stale handle.
    Thing reuse;
    EXPECT_EQ(h.Get(), nullptr);
    EXPECT_EQ(Handle<Thing>(&reuse).Get(), &reuse);
}

TEST(Handle, TheChangeCountMovesOnWithEachDestructionAndNotedChangeOnly) {
    const std::uint64_t start = ChangeCount();
    auto a = std::make_unique<Thing>();
    Thing b;
    EXPECT_EQ(ChangeCount(), start);  // making objects moves nothing
    a.reset();
    EXPECT_EQ(ChangeCount(), start + 1);
    Thing reuse;  // takes a's slot
    // Taking over a freed slot is not a change; only the destruction before it was counted.
    EXPECT_EQ(ChangeCount(), start + 1);
    NoteChange();
    EXPECT_EQ(ChangeCount(), start + 2);
}

TEST(Handle, IdsAreNeverReused) {
    std::uint64_t first;
    {
        Thing a;
        first = a.Id();
    }
    Thing b;
    EXPECT_NE(b.Id(), first);
}

TEST(Ref, UnsetOrDestroyedTargetIsAClearErrorNamingOwnerAndField) {
    Holder holder;
    holder.SetName("Knife");
    try {
        (void)holder.target.Get();
        FAIL() << "expected an error";
    } catch (const MissingReferenceError& e) {
        EXPECT_STREQ(e.what(), "Holder 'Knife': field 'target': no Thing is assigned");
    }
    {
        Thing t;
        holder.target = &t;
        EXPECT_EQ(&holder.target.Get(), &t);
    }
    EXPECT_FALSE(holder.target.IsSet());
    EXPECT_EQ(holder.target.TryGet(), nullptr);
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        {
            try {
                (void)holder.target->Name();
            } catch (const MissingReferenceError& e) {
                EXPECT_STREQ(e.what(), "Holder 'Knife': field 'target': the referenced Thing has been destroyed");
                throw;
            }
        },
        MissingReferenceError);
}

TEST(Ref, RequireNamesTheFieldOfAPlainPointer) {
    Holder holder;
    Thing* nothing = nullptr;
    EXPECT_THROW(Require(nothing, &holder, "thing"), MissingReferenceError);
}

TEST(Runtime, CurrentWithoutRuntimeIsAnError) {
    // The check below means something only with no runtime alive, so a runtime left over from
    // elsewhere stops the test here.
    ASSERT_FALSE(Runtime::HasCurrent());
    EXPECT_THROW(Runtime::Current(), EngineError);
}
