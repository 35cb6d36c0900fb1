/*
 * Exercises callback lists, which hold persistent calls, made of a target and a named operation,
 * next to listeners added at run time. The fixture registers the settings types and reads lists
 * from JSON through a context that resolves the names "a" and "b" to its two receivers. Appending
 * calls and listeners write to one shared journal, so a test can compare a whole sequence of
 * invokes at once. Other tests look at sums, error texts, destroyed receivers, changes made while
 * an invoke is running, and heap use.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "engine/reflect/CallbackList.h"
#include "TestTypes.h"

namespace ReflectTests {
namespace {

using Engine::CallbackList;
using nlohmann::json;

class CallbackListTest : public ::testing::Test {
protected:
    // The journal is shared by all tests in the program, so it is emptied before each one. The
    // names given here are the prefixes seen in entries such as "a:one".
    CallbackListTest() {
        Settings::Register(registry);
        LoudSettings::Register(registry);
        a.SetName("a");
        b.SetName("b");
        Log().clear();
    }
    /// Reads a list from JSON whose targets are "a" and "b".
    template <class... Args>
    void Read(CallbackList<Args...>& list, const char* calls) {
        TableContext context(registry, {{"a", &a}, {"b", &b}});
        list.Read(json::parse(calls), context);
    }
    // Returns the whole message so that a case can compare it exactly. A list that reads without
    // complaint gives "no error", which matches no expected text, and an exception of another type
    // fails the test by itself.
    std::string ReadError(CallbackList<int>& list, const char* calls) {
        try {
            Read(list, calls);
        } catch (const Engine::ContentError& e) {
            return e.what();
        }
        return "no error";
    }

    Engine::TypeRegistry registry;
    Settings a;
    Settings b;
};

// Listener 1 is added before the calls are read and still runs after them: the two kinds keep
// separate orders, with persistent calls first.
TEST_F(CallbackListTest, InvokesPersistentCallsInOrderThenListeners) {
    CallbackList<> list;
    list.AddListener([] { Log().push_back("listener 1"); });
    Read(list, R"([
        {"target": {"ref": "a"}, "operation": "Append", "args": ["one"]},
        {"target": {"ref": "b"}, "operation": "Append", "args": ["two"]},
        {"target": {"ref": "a"}, "operation": "Append", "args": ["three"]}])");
    list.AddListener([] { Log().push_back("listener 2"); });
    list.Invoke();
    EXPECT_EQ(Log(), (Journal{"a:one", "b:two", "a:three", "listener 1", "listener 2"}));
    EXPECT_EQ(list.PersistentCount(), 3u);
    EXPECT_EQ(list.ListenerCount(), 2u);
}

// The first invoke runs call 0 alone and gives "a:x"; after the swap the second runs call 1 alone
// and gives "b:y". Valid positions are 0 and 1 here, so 2 and 5 are errors for the setter and the
// getter.
TEST_F(CallbackListTest, SwitchesPersistentCallsOffAndOn) {
    CallbackList<> list;
    Read(list, R"([
        {"target": {"ref": "a"}, "operation": "Append", "args": ["x"]},
        {"target": {"ref": "b"}, "operation": "Append", "args": ["y"], "enabled": false}])");
    EXPECT_TRUE(list.PersistentEnabled(0));
    EXPECT_FALSE(list.PersistentEnabled(1));
    list.Invoke();
    list.SetPersistentEnabled(0, false);
    list.SetPersistentEnabled(1, true);
    list.Invoke();
    EXPECT_EQ(Log(), (Journal{"a:x", "b:y"}));
    EXPECT_THROW(list.SetPersistentEnabled(2, true), Engine::EngineError);
    EXPECT_THROW(list.PersistentEnabled(5), Engine::EngineError);
}

// The call holds no ownership of its target. Once the target is gone its entry is passed over
// without an error, and the calls behind it still run.
TEST_F(CallbackListTest, SkipsACallWhoseTargetWasDestroyed) {
    auto doomed = std::make_unique<Settings>();
    doomed->SetName("doomed");
    CallbackList<> list;
    list.AddPersistent(registry.MakeCall(*doomed, "Append", json::array({"never"})));
    list.AddPersistent(registry.MakeCall(a, "Append", json::array({"still"})));
    doomed.reset();
    list.Invoke();
    EXPECT_EQ(Log(), (Journal{"a:still"}));
}

// In the first list a gets the passed 3 and the stored 10, which makes 13. An operation without
// parameters can be wired to a list that passes an int.
TEST_F(CallbackListTest, PassesTheInvokeArgumentsToCallsThatTakeThem) {
    CallbackList<int> one;
    Read(one, R"([
        {"target": {"ref": "a"}, "operation": "Add", "passArgs": true},
        {"target": {"ref": "a"}, "operation": "Add", "args": [10]},
        {"target": {"ref": "b"}, "operation": "Reset"}])");
    int heard = 0;
    one.AddListener([&](int v) { heard = v; });
    // A value other than 0 makes the effect of Reset visible.
    b.added = 99;
    one.Invoke(3);
    EXPECT_EQ(a.added, 13);
    EXPECT_EQ(b.added, 0);
    EXPECT_EQ(heard, 3);
    EXPECT_TRUE(one.Persistent(0).PassesArguments());
    EXPECT_FALSE(one.Persistent(1).PassesArguments());

    // The second list passes both arguments on, and 4 * 2.5 = 10 is added to the 0 that Reset
    // left.
    CallbackList<int, float> two;
    Read(two, R"([{"target": {"ref": "b"}, "operation": "AddScaled", "passArgs": true}])");
    two.Invoke(4, 2.5f);
    EXPECT_EQ(b.added, 10);
}

// A call made without stored arguments takes those of the invoke, so its parameter types are
// compared with the list's when it is added, not when it runs. A refused call leaves the list as
// it was.
TEST_F(CallbackListTest, ACodeMadePassingCallMustFitTheList) {
    const Engine::OperationInfo& append = *registry.Find<Settings>()->FindOperation("Append");
    CallbackList<int> numbers;
    EXPECT_THROW(numbers.AddPersistent(Engine::PersistentCall(&a, append)), Engine::EngineError);
    EXPECT_EQ(numbers.PersistentCount(), 0u);
    CallbackList<const std::string&> texts;
    texts.AddPersistent(Engine::PersistentCall(&a, append));
    texts.Invoke("fits");
    EXPECT_EQ(a.lastText, "fits");
}

// The rename has to reach the entity the caller passed in; a copy made on the way would leave its
// name at "Old".
TEST_F(CallbackListTest, PassesObjectsByReference) {
    auto entity = Engine::Entity::CreateDetached("Old");
    CallbackList<Engine::Entity&, const std::string&> list;
    Read(list, R"([{"target": {"ref": "a"}, "operation": "Rename", "passArgs": true}])");
    list.Invoke(*entity, "New");
    EXPECT_EQ(entity->Name(), "New");
}

/// A named response list, as game code declares them.
class CountResponse : public CallbackList<int> {};
// The field has its own class, so registration must recognise a list through its base class.
struct Holder : Engine::DataAsset {
    CountResponse onCount;
};

// The field's shape must be Calls, as for a plain list, and SetField needs the context here
// because the value holds a reference to be looked up by name.
TEST_F(CallbackListTest, ListsDerivedFromCallbackListReadAsFields) {
    registry.Asset<Holder>("Tests.Holder").Field("onCount", &Holder::onCount);
    EXPECT_EQ(registry.Find<Holder>()->FindField("onCount")->shape.kind, Engine::ValueShape::Kind::Calls);
    Holder holder;
    TableContext context(registry, {{"a", &a}});
    registry.SetField(holder, "onCount", json::parse(R"([{"target": {"ref": "a"}, "operation": "Add", "passArgs": true}])"),
                      context);
    holder.onCount.Invoke(6);
    EXPECT_EQ(a.added, 6);
}

TEST_F(CallbackListTest, RejectsMalformedCalls) {
    CallbackList<int> list;
    // Pairs a faulty text with the complete expected message. A message leads from the source name
    // to the call's position and then the key, as in "[0].args[0]" for the first stored argument
    // of the first call.
    const struct {
        const char* calls;
        const char* message;
    } cases[] = {
        {R"({"target": {"ref": "a"}})", "test.json: expected an array of calls"},
        {R"([{"operation": "Add"}])", "test.json: [0]: missing \"target\""},
        {R"([{"target": {"ref": "a"}, "operation": "Boom"}])",
         "test.json: [0].operation: unknown operation \"Boom\" on Tests.Settings"},
        {R"([{"target": {"ref": "a"}, "operation": "Append", "passArgs": true}])",
         "test.json: [0].operation: \"Append\" takes (string) but the list passes (int)"},
        {R"([{"target": {"ref": "a"}, "operation": "Add", "passArgs": true, "args": [1]}])",
         "test.json: [0].args: a call with passArgs takes no stored arguments"},
        {R"([{"target": {"ref": "a"}, "operation": "Add", "args": ["x"]}])", "test.json: [0].args[0]: expected an integer"},
        {R"([{"target": null, "operation": "Add"}])", "test.json: [0].target: expected a reference to the call's target"},
        {R"([{"target": {"ref": "a"}, "operation": "Add", "args": [1], "delay": 2}])",
         "test.json: [0].delay: unknown key (a call has target, operation, args, passArgs, enabled)"},
        {R"([{"target": {"ref": "a"}, "operation": "Point", "args": [5]}])",
         "test.json: [0].args[0]: expected a reference"},
    };
    for (const auto& c : cases) {
        // Adds the JSON text to a failure, as all cases share the same check.
        SCOPED_TRACE(c.calls);
        EXPECT_EQ(ReadError(list, c.calls), c.message);
    }
}

// A listener can be removed by the id that AddListener returned or by the same receiver and
// method. The result tells whether something was removed, so a repeat gives false. Removing a's
// entry leaves b's, though both use the same method.
TEST_F(CallbackListTest, RemovesListenersByIdAndByReceiver) {
    CallbackList<const std::string&> list;
    const auto first = list.AddListener([](const std::string& s) { Log().push_back("first " + s); });
    list.AddListener(a, &Settings::Append);
    list.AddListener(b, &Settings::Append);
    list.Invoke("1");
    EXPECT_TRUE(list.RemoveListener(first));
    EXPECT_FALSE(list.RemoveListener(first));
    EXPECT_TRUE(list.RemoveListener(a, &Settings::Append));
    EXPECT_FALSE(list.RemoveListener(a, &Settings::Append));
    list.Invoke("2");
    EXPECT_EQ(Log(), (Journal{"first 1", "a:1", "b:1", "b:2"}));
    list.RemoveAllListeners();
    EXPECT_EQ(list.ListenerCount(), 0u);
}

// A listener bound to an object and a method follows that object's life, so the caller need not
// remove it before the object is destroyed.
TEST_F(CallbackListTest, AMemberListenerOfADestroyedObjectIsSkipped) {
    auto doomed = std::make_unique<Settings>();
    CallbackList<const std::string&> list;
    list.AddListener(*doomed, &Settings::Append);
    list.AddListener(a, &Settings::Append);
    doomed.reset();
    list.Invoke("z");
    EXPECT_EQ(Log(), (Journal{"a:z"}));
}

TEST_F(CallbackListTest, ListenersChangedDuringAnInvokeTakeEffectAfterIt) {
    CallbackList<> list;
    // Captured by reference, because the id is not known until AddListener has returned.
    CallbackList<>::ListenerId self = 0;
    self = list.AddListener([&] {
        Log().push_back("once");
        list.RemoveListener(self);
        list.AddListener([] { Log().push_back("added"); });
    });
    list.AddListener([] { Log().push_back("stays"); });
    // The first invoke gives "once" and "stays"; the new listener waits although it was added
    // midway. The second gives "stays" and "added".
    list.Invoke();
    list.Invoke();
    EXPECT_EQ(Log(), (Journal{"once", "stays", "stays", "added"}));
}

// A removal made during an invoke already counts for listeners not yet reached, while an addition
// has to wait. Without that, a listener could be called after its owner had taken it off.
TEST_F(CallbackListTest, AListenerRemovedByAnEarlierOneDuringTheInvokeIsNotCalled) {
    CallbackList<> list;
    CallbackList<>::ListenerId second = 0;
    list.AddListener([&] { list.RemoveListener(second); });
    second = list.AddListener([] { Log().push_back("second"); });
    list.Invoke();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(list.ListenerCount(), 1u);
}

// The outer invoke logs "first", and the nested one logs "second", since the removed listener is
// skipped and the new one still waits. The outer one then goes on to its own "second". The last
// invoke gives "second" and "added".
TEST_F(CallbackListTest, ChangesDuringANestedInvokeWaitForTheOutermostOne) {
    CallbackList<> list;
    int depth = 0;
    CallbackList<>::ListenerId first = 0;
    first = list.AddListener([&] {
        Log().push_back("first");
        // Ends the recursion if the removed listener were called again, so a failure would show in
        // the journal and not as endless nesting.
        if (depth++ > 0) return;
        list.RemoveListener(first);
        list.AddListener([] { Log().push_back("added"); });
        list.Invoke();  // the removed listener is skipped, the added one still waits
    });
    list.AddListener([] { Log().push_back("second"); });
    list.Invoke();
    EXPECT_EQ(list.ListenerCount(), 2u);
    list.Invoke();
    EXPECT_EQ(Log(), (Journal{"first", "second", "second", "second", "added"}));
}

// The exception rises from AddPersistent through the listener and out of Invoke, and the call is
// not added.
TEST_F(CallbackListTest, PersistentCallsCannotChangeDuringAnInvoke) {
    CallbackList<> list;
    list.AddListener([&] { list.AddPersistent(registry.MakeCall(a, "Reset", nullptr)); });
    EXPECT_THROW(list.Invoke(), Engine::EngineError);
    EXPECT_EQ(list.PersistentCount(), 0u);
    // The list is usable again once the failed invoke has unwound.
    list.RemoveAllListeners();
    // Succeeds only if the list left its invoking state while the exception passed through;
    // otherwise this would be refused as well.
    list.AddPersistent(registry.MakeCall(a, "Add", json::array({1})));
    list.Invoke();
    EXPECT_EQ(a.added, 1);
}

TEST_F(CallbackListTest, InvokingASettledListDoesNotAllocate) {
    CallbackList<int> list;
    Read(list, R"([
        {"target": {"ref": "a"}, "operation": "Add", "passArgs": true},
        {"target": {"ref": "b"}, "operation": "Add", "args": [2]}])");
    int sum = 0;
    list.AddListener([&sum](int v) { sum += v; });
    list.AddListener(a, &Settings::Add);
    // This first invoke may still allocate, so it runs before the counter is read.
    list.Invoke(1);
    const long before = TestAllocations::Count();
    // Nothing but the invokes may stand between the two readings, as the counter covers the whole
    // program.
    for (int i = 0; i < 100; ++i) list.Invoke(1);
    EXPECT_EQ(TestAllocations::Count() - before, 0);
    // There are 101 invokes in all. In each, a gets 1 from the persistent call and 1 from its
    // member listener, so 101 * 2 = 202; b gets the stored 2, which is 202 too.
    EXPECT_EQ(a.added, 202);
    EXPECT_EQ(b.added, 202);
    EXPECT_EQ(sum, 101);
}

}  // namespace
}  // namespace ReflectTests
