/*
 * Tests references, which yield either their own constant or the value of a variable, and
 * collections, which are lists reachable both by element type and through an untyped view of
 * std::any values. The reference tests follow where reads, writes and registrations go as the mode
 * changes or the variable dies. The collection tests cover duplicates, index limits and which
 * foreign types the untyped view converts or refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Probe.h"
#include "game/events/Collections.h"
#include "game/events/References.h"

using namespace Relay;
using EventsTest::Journal;
using EventsTest::Probe;

TEST(Reference, WithoutAVariableItIsItsConstantAndAWriteChoosesTheConstant) {
    FloatReference r;
    EXPECT_FALSE(r._useConstant);
    EXPECT_FALSE(r.IsValueDefined());
    r._constantValue = 1.5f;
    EXPECT_EQ(r.Value(), 1.5f);
    // With no variable to write to, the value goes into the constant and _useConstant is switched
    // on. Until then the constant could be read, but IsValueDefined was false.
    r.SetValue(3);
    EXPECT_TRUE(r._useConstant);
    EXPECT_EQ(r.Value(), 3);
    EXPECT_TRUE(r.IsValueDefined());

    const FloatReference made(4);
    EXPECT_TRUE(made._useConstant);
    EXPECT_EQ(made.Value(), 4);
    EXPECT_EQ(made.ToString(), "4");
}

TEST(Reference, InVariableModeItReadsAndWritesTheVariableWithItsRules) {
    IntVariable v;
    v._isClamped = true;
    v._maxClampedValue = 10;
    IntReference r;
    r._variable = &v;
    // The write goes to the variable, which clamps 25 to its maximum of 10. The reference reads
    // that result back and stays in variable mode.
    r.SetValue(25);
    EXPECT_EQ(v.Value(), 10);
    EXPECT_EQ(r.Value(), 10);
    EXPECT_FALSE(r._useConstant);
    EXPECT_TRUE(r.IsValueDefined());
}

TEST(Reference, InConstantModeListenersStillGoToTheVariable) {
    FloatVariable v;
    FloatReference r(2);
    r._variable = &v;
    v._value = 8;
    EXPECT_EQ(r.Value(), 2);  // the constant is chosen

    Journal j;
    Probe p(j, "p");
    r.AddListener(static_cast<IGameEventListener&>(p));
    r.AddListener(p.PlainAction());
    // Receivers added through the reference sit on the variable, so this assignment reaches them
    // although the reference itself still reads its constant 2.
    v.SetValue(1);
    EXPECT_EQ(j, (Journal{"N:p", "n:p"}));
    r.RemoveListener(static_cast<IGameEventListener&>(p));
    r.RemoveListener(p.PlainAction());
    EXPECT_EQ(v.ListenerCount() + v.ActionCount(), 0u);

    FloatReference none;
    none.AddListener(p.PlainAction());  // no variable: ignored
    none.RemoveListener(p.PlainAction());
}

TEST(Reference, ADestroyedVariableCountsAsNoneAndCopiesShareTheVariable) {
    auto v = std::make_unique<IntVariable>();
    v->_value = 6;
    IntReference r;
    r._constantValue = 1;
    r._variable = v.get();
    // The copy refers to the same variable instead of taking over its value, so the later change
    // from 6 to 7 shows through it.
    const IntReference copy = r.CreateCopy();
    EXPECT_EQ(copy._variable.Get(), v.get());
    EXPECT_EQ(copy.Value(), 6);
    v->SetValue(7);
    EXPECT_EQ(copy.Value(), 7);

    v.reset();
    EXPECT_FALSE(r.IsValueDefined());
    EXPECT_EQ(r.Value(), 1);
    r.SetValue(2);  // falls back to the constant rather than writing freed memory
    EXPECT_TRUE(r._useConstant);
}

TEST(Collection, AddRefusesDuplicatesInsertDoesNot) {
    IntCollection c;
    for (int x : {4, 5, 6, 5}) c.Add(x);
    EXPECT_EQ(c.ToArray(), (std::vector<int>{4, 5, 6}));
    // Add would refuse this second 6, Insert takes it. With 6 now at both ends, IndexOf gives 0
    // and Remove takes the front one, which restores 4, 5, 6.
    c.Insert(0, 6);
    EXPECT_EQ(c.ToArray(), (std::vector<int>{6, 4, 5, 6}));
    EXPECT_EQ(c.IndexOf(6), 0);
    EXPECT_EQ(c.IndexOf(9), -1);
    c.Remove(6);  // the first equal element
    EXPECT_EQ(c.ToArray(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(c.ToString(), "Collection<int>(3)");
    c.RemoveAt(1);
    EXPECT_EQ(c.ToArray(), (std::vector<int>{4, 6}));
    c[1] = 8;
    int sum = 0;
    for (int x : c) sum += x;
    EXPECT_EQ(sum, 12);
    c.Clear();
    EXPECT_EQ(c.Count(), 0u);
}

TEST(Collection, IndicesOutsideTheListAreRangeErrors) {
    StringCollection c;
    c.Add(std::string("a"));
    EXPECT_THROW(c[1], std::out_of_range);
    EXPECT_THROW(c[-1], std::out_of_range);
    EXPECT_THROW(c.RemoveAt(2), std::out_of_range);
    // With one element, index 0 can be read, while Insert takes 0 and 1, the end position. Index 2
    // is outside for both.
    EXPECT_THROW(c.Insert(2, Text{}), std::out_of_range);
    c.Insert(1, Text{});  // at the end is inside
    EXPECT_EQ(c.Count(), 2u);
}

TEST(Collection, TheUntypedViewChecksTypes) {
    FloatCollection c;
    BaseCollection& view = c;
    c.Add(1.5f);
    EXPECT_TRUE(view.Contains(std::any(1.5f)));
    EXPECT_FALSE(view.Contains(std::any(1.5)));  // a double is not a float
    EXPECT_EQ(std::any_cast<float>(view.At(0)), 1.5f);
    // The any holds an int, and the view does not turn numbers into other number types, so a float
    // list refuses it.
    EXPECT_THROW(view.SetAt(0, std::any(2)), TypeMismatchError);
    view.SetAt(0, std::any(2.5f));
    EXPECT_EQ(c[0], 2.5f);
    EXPECT_EQ(view.Type(), typeid(float));

    SceneCollection scenes;
    SceneVariable level;
    scenes.Add(&level);
    // The same pointer again counts as a duplicate, which leaves one element.
    scenes.Add(&level);
    EXPECT_EQ(scenes.ToString(), "Collection<SceneVariable>(1)");
}

TEST(Collection, TheUntypedListCountsEnumeratesAndFindsConvertedValues) {
    auto knife = Engine::Entity::CreateDetached("Knife");
    auto board = Engine::Entity::CreateDetached("Board");
    IntCollection ints;
    for (int x : {3, 1, 4}) ints.Add(x);
    StringCollection texts;
    texts.Add(std::string("a"));
    texts.Add(Text{});
    EntityCollection entities;
    entities.Add(knife.get());
    struct Case {
        const char* what;
        BaseCollection& collection;
        std::vector<std::any> present, absent;
        std::size_t count;
    };
    const Engine::Entity* constKnife = knife.get();
    // present lists what the untyped search must find and absent what it must not. An int list
    // does not find 3.0 or a 64-bit 3. A text list converts a std::string and a string literal,
    // and matches nullptr with its valueless Text. An entity list takes a pointer or a handle, but
    // not a const pointer to the same entity.
    const Case cases[] = {
        {"ints", ints, {3, 4}, {2, 3.0, std::int64_t{3}, std::string("3")}, 3},
        {"texts", texts, {std::string("a"), "a", Text("a"), nullptr}, {std::string("b"), 'a'}, 2},
        {"entities", entities, {knife.get(), EntityHandle(knife.get())}, {board.get(), constKnife, nullptr}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UntypedList& list = c.collection.List();
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(c.collection.Count(), c.count);
        for (const std::any& v : c.present) EXPECT_TRUE(c.collection.Contains(v)) << v.type().name();
        for (const std::any& v : c.absent) EXPECT_FALSE(list.Contains(v)) << v.type().name();
        // Enumeration yields each element once, in list order, with the element type.
        std::size_t walked = 0;
        for (const std::any& element : c.collection) {
            EXPECT_EQ(element.type(), c.collection.Type());
            EXPECT_TRUE(list.Contains(element));
            ++walked;
        }
        EXPECT_EQ(walked, c.count);
    }
    std::vector<int> order;
    // The cast selects the untyped enumeration of the base class, whose elements are std::any,
    // instead of the typed one of the int collection.
    for (const std::any& element : static_cast<BaseCollection&>(ints)) order.push_back(std::any_cast<int>(element));
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(std::count_if(texts.List().begin(), texts.List().end(),
                            [](const std::any& e) { return !std::any_cast<Text>(e).has_value(); }),
              1);

    // A write through the list converts as the variables do, and refuses other types.
    texts.List().SetAt(1, std::string("z"));
    EXPECT_EQ(texts[1], Text("z"));
    EXPECT_THROW(texts.List().SetAt(0, 5), TypeMismatchError);
    EXPECT_THROW(texts.List().SetAt(2, std::string("out")), std::out_of_range);
    // The two refused writes changed nothing: one had the wrong type, the other an index past the
    // end.
    EXPECT_EQ(texts.ToArray(), (std::vector<Text>{Text("a"), Text("z")}));
}

TEST(Collection, AudioClipCollectionsHoldAudioClipsOnly) {
    Engine::AudioClip chop("Chop", 8000, {});
    auto knife = Engine::Entity::CreateDetached("Knife");
    AudioClipCollection clips;
    clips.Add(&chop);
    BaseCollection& view = clips;
    EXPECT_TRUE(view.Contains(&chop));
    EXPECT_FALSE(view.Contains(knife.get()));
    EXPECT_THROW(view.SetAt(0, knife.get()), TypeMismatchError);
    EXPECT_THROW(view.SetAt(0, ObjectHandle(&chop)), TypeMismatchError);  // an object handle says nothing of its type
    EXPECT_EQ(clips.ToString(), "Collection<AudioClip>(1)");
    // The original clip is still in place after both refused writes.
    EXPECT_EQ(clips[0].Get(), &chop);
}
