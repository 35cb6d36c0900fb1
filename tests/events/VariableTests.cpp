/*
 * Covers how variables take a new value. SetValue clamps where the type allows it, refuses the
 * write when the variable is read-only, and raises once in either case, even if the stored value
 * stays the same. Resolving a value without assigning it raises nothing, and neither does a
 * dynamically typed write of the wrong type, which throws instead. The tests write the underscore
 * fields directly to set up a state and then use a counter or a probe to hear the raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>

#include "Probe.h"
#include "engine/core/Log.h"
#include "game/events/Variables.h"

using namespace Relay;
using EventsTest::Journal;
using EventsTest::Probe;

namespace {

// Counts the raises of a variable through a plain callback.
struct RaiseCounter : Engine::Object {
    int raises = 0;
    void Count() { ++raises; }
    // The callback is bound to this object, so the counter has to stay alive while the event may
    // still be raised.
    void Attach(GameEventBase& e) { e.AddListener(Action::Bind<&RaiseCounter::Count>(*this)); }
};

template <class V>
std::unique_ptr<BaseVariable> Make() {
    // Reduces each variable type to the same function signature, so a row of a case table can pick
    // its type through a plain function pointer.
    return std::make_unique<V>();
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// The minimum is compared first, and a value below it takes the minimum without a look at the
// maximum. In the inverted range [10, 5], 7 and 3 become 10, while 12 passes the minimum and is
// cut to 5.
TEST(VariableClamping, IntAssignmentsAreClampedLowerBoundFirst) {
    struct Case {
        bool clamped;
        int min, max, assigned, stored;
    };
    const Case cases[] = {
        {true, 0, 10, 15, 10}, {true, 0, 10, -3, 0},  {true, 0, 10, 7, 7},   {true, 0, 10, 10, 10},
        {false, 0, 10, 15, 15},                                                   // clamping off
        {true, 10, 5, 7, 10},  {true, 10, 5, 12, 5},  {true, 10, 5, 3, 10},  // inverted range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clamped " << c.clamped << " [" << c.min << ", " << c.max << "] <- "
                                        << c.assigned);
        IntVariable v;
        v._isClamped = c.clamped;
        v._minClampedValue = c.min;
        v._maxClampedValue = c.max;
        RaiseCounter counter;
        counter.Attach(v);
        v.SetValue(c.assigned);
        EXPECT_EQ(v.Value(), c.stored);
        // One raise per assignment, whether or not the value was changed by the clamp.
        EXPECT_EQ(counter.raises, 1);
    }
}

// The built-in comparisons are false for NaN, so a plain clamp would let a NaN through. Here NaN
// sorts below every number: assigned to [0, 1] it becomes 0, and with a NaN maximum the assigned 5
// lies above it and becomes NaN.
TEST(VariableClamping, FloatOrderingPutsNaNBelowEveryNumber) {
    struct Case {
        float min, max, assigned, stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 1, 1.5f, 1},     {0, 1, -0.5f, 0},   {0, 1, 0.25f, 0.25f}, {0, 1, kNaN, 0},   // NaN takes the minimum
        {-1, 1, inf, 1},     {-1, 1, -inf, -1},  {2, 1, 1.5f, 2},      {2, 1, 3, 1},      // inverted
        {kNaN, 1, 5, 1},     {kNaN, 1, 0.5f, 0.5f},                                       // a NaN minimum bounds nothing
        {0, kNaN, 5, kNaN},  {kNaN, kNaN, kNaN, kNaN},                                    // every number is above a NaN maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] <- " << c.assigned);
        FloatVariable v;
        v._isClamped = true;
        v._minClampedValue = c.min;
        v._maxClampedValue = c.max;
        v.SetValue(c.assigned);
        // NaN is unequal to itself, so an equality check would fail even on the right result.
        if (std::isnan(c.stored))
            EXPECT_TRUE(std::isnan(v.Value())) << v.Value();
        else
            EXPECT_EQ(v.Value(), c.stored);
    }
}

TEST(VariableClamping, TypesThatCannotBeClampedNeverClamp) {
    BoolVariable b;
    b._isClamped = true;
    // A maximum of false would turn the assigned true into false if bool were clamped.
    // MaxClampValue reports false here, so the test also pins the getter.
    b._maxClampedValue = false;
    b.SetValue(true);
    EXPECT_TRUE(b.Value());
    EXPECT_FALSE(b.Clampable());
    EXPECT_FALSE(b.MaxClampValue());

    CharVariable c;
    c._isClamped = true;
    c.SetValue(u'z');
    EXPECT_EQ(c.Value(), u'z');

    IntVariable i;
    i._minClampedValue = 3;
    // Clampable depends on the type and not on the switch: _isClamped is untouched here, and the
    // minimum can still be read.
    EXPECT_TRUE(i.Clampable());
    EXPECT_EQ(i.MinClampValue(), 3);
}

TEST(VariableReadOnly, RefusesKeepsTheValueWarnsWhenAskedAndStillRaises) {
    for (const bool warn : {true, false}) {
        SCOPED_TRACE(warn ? "with warning" : "without warning");
        FloatVariable v;
        v.SetName("Speed");
        // Written to the field directly, before read-only is switched on, so that there is a value
        // to keep.
        v._value = 2;
        v._readOnly = true;
        v._raiseWarning = warn;
        RaiseCounter counter;
        counter.Attach(v);
        // Has to exist before SetValue, or the warning would not be captured.
        Engine::LogCapture log;
        v.SetValue(5);
        EXPECT_EQ(v.Value(), 2);
        // Listeners hear a refused write too, so they must not take a raise as proof of a change.
        EXPECT_EQ(counter.raises, 1);
        ASSERT_EQ(log.Lines().size(), warn ? 1u : 0u);
        if (warn) {
            EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Warning);
            EXPECT_EQ(log.Lines()[0].message, "Tried to set value on Speed, but value is readonly!");
            EXPECT_EQ(log.Lines()[0].context, "Speed");
        }
    }
}

// ReadOnly() answers true for a scene variable although the field is not set, while SetValue goes
// by the field. The first write therefore succeeds, and the second is refused after _readOnly is
// set.
TEST(VariableReadOnly, SceneVariableShowsReadOnlyButTheFieldDecides) {
    SceneVariable v;
    EXPECT_TRUE(v.ReadOnly());
    SceneInfo info;
    info._sceneName = "Level3";
    info.SetSceneIndex(3);
    v.SetValue(info);
    EXPECT_EQ(v.Value().SceneName(), "Level3");
    EXPECT_TRUE(v.Value().IsSceneInBuildSettings());
    EXPECT_FALSE(SceneInfo().IsSceneInBuildSettings());

    v._readOnly = true;
    v._raiseWarning = false;
    v.SetValue(SceneInfo{});
    EXPECT_EQ(v.Value().SceneName(), "Level3");
}

TEST(VariableAssignment, EveryAssignmentRaisesAndResolvingAloneNeitherStoresNorRaises) {
    IntVariable v;
    RaiseCounter counter;
    counter.Attach(v);
    v.SetValue(0);  // unchanged value
    EXPECT_EQ(counter.raises, 1);

    v._isClamped = true;
    v._maxClampedValue = 4;
    // Resolving applies the clamp, 9 to 4, and returns the result; the checks below show the
    // stored 0 and the raise count unchanged.
    EXPECT_EQ(v.ResolveValue(9), 4);
    IntVariable other;
    other._value = 2;
    // Given another variable, it takes that variable's value, here 2, which is under the maximum.
    EXPECT_EQ(v.ResolveValue(other), 2);
    EXPECT_EQ(v.Value(), 0);
    EXPECT_EQ(counter.raises, 1);
    EXPECT_EQ(static_cast<const int&>(v), 0);
}

TEST(VariableAssignment, AListenerObjectOfAVariableHearsEachAssignment) {
    IntVariable v;
    Journal j;
    Probe p(j, "p");
    v.AddListener(static_cast<IGameEventListener&>(p));
    v.SetValue(1);
    // The same value again: a listener hears assignments, not changes.
    v.SetValue(1);
    EXPECT_EQ(j, (Journal{"N:p", "N:p"}));
}

TEST(VariableBaseValue, ADynamicallyTypedWriteOfTheWrongTypeStoresAndRaisesNothing) {
    LongVariable v;
    v.SetName("Score");
    RaiseCounter counter;
    counter.Attach(v);
    // std::any matches the exact type, so the int 5 is not widened to 64 bits. The check comes
    // before storing and raising, which leaves the variable untouched.
    EXPECT_THROW(v.SetBaseValue(std::any(5)), TypeMismatchError);  // an int is not a long
    EXPECT_EQ(v.Value(), 0);
    EXPECT_EQ(counter.raises, 0);

    v.SetBaseValue(std::any(std::int64_t{5}));
    EXPECT_EQ(v.Value(), 5);
    EXPECT_EQ(counter.raises, 1);
    EXPECT_EQ(std::any_cast<std::int64_t>(v.BaseValue()), 5);
    EXPECT_EQ(v.Type(), typeid(std::int64_t));
}

TEST(VariableBaseValue, ADynamicallyTypedWriteConvertsWhereTheValueTypeStoresDifferently) {
    auto knife = Engine::Entity::CreateDetached("Knife");
    Engine::AudioClip clip("Chop", 8000, {});
    // Same address as the entity pointer but another static type. std::any remembers the static
    // type, so the matching row is refused.
    const Engine::Object* knifeAsObject = knife.get();
    struct Case {
        const char* what;
        std::unique_ptr<BaseVariable> (*make)();
        std::any value;
        const char* stored;  // the text of the stored value; null: refused
    };
    // Conversions are accepted where a value type has another natural source, such as text from a
    // string or a handle from its pointer. Numbers are neither converted between types nor parsed
    // from text. A null source gives an empty value, shown as "null", whereas a null in the last
    // column means that the write is refused.
    const Case cases[] = {
        {"text from a string", Make<StringVariable>, std::string("hi"), "hi"},
        {"text from a literal", Make<StringVariable>, "hey", "hey"},
        {"text itself", Make<StringVariable>, Text("yo"), "yo"},
        {"text from null", Make<StringVariable>, nullptr, "null"},
        {"text from a number", Make<StringVariable>, 5, nullptr},
        {"an int is not a long", Make<LongVariable>, 5, nullptr},
        {"a double is not a float", Make<FloatVariable>, 0.5, nullptr},
        {"a string is not parsed", Make<IntVariable>, std::string("5"), nullptr},
        {"an entity from its pointer", Make<EntityVariable>, knife.get(), "Knife"},
        {"an entity from null", Make<EntityVariable>, nullptr, "null"},
        {"an entity not from an object pointer", Make<EntityVariable>, knifeAsObject, nullptr},
        {"a transform from its pointer", Make<TransformVariable>, &knife->GetTransform(), "Knife"},
        {"a clip from its pointer", Make<AudioClipVariable>, &clip, "Chop"},
        {"a clip not from an entity", Make<AudioClipVariable>, knife.get(), nullptr},
        {"a clip not from an object handle", Make<AudioClipVariable>, ObjectHandle(knife.get()), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<BaseVariable> v = c.make();
        RaiseCounter counter;
        counter.Attach(*v);
        // Kept so that a refused write can be shown to leave the old value in place.
        const std::string before = v->ToString();
        if (c.stored) {
            v->SetBaseValue(c.value);
            EXPECT_EQ(v->ToString(), c.stored);
            EXPECT_EQ(counter.raises, 1);
        } else {
            EXPECT_THROW(v->SetBaseValue(c.value), TypeMismatchError);
            EXPECT_EQ(v->ToString(), before);
            EXPECT_EQ(counter.raises, 0);
        }
    }
}

TEST(VariableText, ValuesReadAsTextAndAbsentOnesAsNull) {
    StringVariable s;
    EXPECT_EQ(s.ToString(), "null");
    s.SetValue(std::string("hi"));
    EXPECT_EQ(s.ToString(), "hi");
    IntVariable i;
    i.SetValue(-7);
    EXPECT_EQ(i.ToString(), "-7");
    EntityVariable e;
    EXPECT_EQ(e.ToString(), "null");
    FloatVariable f;
    f.SetValue(0.5f);
    EXPECT_EQ(f.ToString(), "0.5");
    QuaternionVariable q;
    // A default quaternion has a zero w as well, so it is not a valid rotation until it is
    // assigned.
    EXPECT_EQ(q.ToString(), "(0, 0, 0, 0)");  // the zero value, not the identity
}
