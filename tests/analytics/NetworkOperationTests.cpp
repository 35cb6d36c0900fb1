/*
 * Drives a network operation by hand to pin down its signals. A test fills a script, subscribes
 * recorders that turn signals into text lines, and calls Process, which raises the scripted steps
 * in order. Comparing the lines shows which signals arrive, which are dropped after the stream has
 * closed or been disposed, and what a late subscriber hears.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/services/NetworkOperation.h"

namespace {

// An operation whose signals the test pushes by hand, in the order `script` names them.
class ScriptedOperation final : public GameAssets::Scripts::Network::NetworkOperation<int> {
public:
    enum class Step { Next, Success, Fail };
    std::vector<std::pair<Step, int>> script;

    void Process() override {
        for (const auto& [step, value] : script) {
            if (step == Step::Next) RaiseOnNext(value);
            if (step == Step::Success) RaiseOnSuccess(value);
            // The value goes into the exception text, so step Fail with 5 is heard as "error fail
            // 5".
            if (step == Step::Fail) RaiseOnFail(std::make_exception_ptr(std::runtime_error("fail " + std::to_string(value))));
        }
    }
};

struct Heard {
    std::vector<std::string> seen;
    // The callbacks capture this object's address, so a Heard has to stay in place while its
    // subscription can still signal.
    Engine::Rx::Observer<int> Observer() {
        return {[this](const int& v) { seen.push_back("next " + std::to_string(v)); },
                [this](std::exception_ptr e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const std::exception& ex) {
                        seen.push_back(std::string("error ") + ex.what());
                    }
                },
                [this] { seen.push_back("completed"); }};
    }
};

using Step = ScriptedOperation::Step;
using Lines = std::vector<std::string>;

}  // namespace

TEST(NetworkOperation, EachRaiseSignalsItsOwnWay) {
    struct Case {
        const char* name;
        std::vector<std::pair<Step, int>> script;
        Lines heard;
    };
    // The second and third scripts end with an extra Next to show that the stream is closed: after
    // Success 3, the value 4 is dropped and the lines stay "next 3", "completed".
    const Case cases[] = {
        {"next alone keeps the stream open", {{Step::Next, 1}, {Step::Next, 2}}, {"next 1", "next 2"}},
        {"success is the value then completion", {{Step::Success, 3}, {Step::Next, 4}}, {"next 3", "completed"}},
        {"a failure is the error alone", {{Step::Fail, 5}, {Step::Next, 6}}, {"error fail 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOperation op;
        op.script = c.script;
        Heard a, b;
        op.Subscribe(a.Observer());
        op.Subscribe(b.Observer());
        op.Process();
        EXPECT_EQ(a.seen, c.heard);
        EXPECT_EQ(b.seen, c.heard);
    }
}

TEST(NetworkOperation, LateSubscribersGetNoReplayButDoHearTheClosingError) {
    ScriptedOperation op;
    op.script = {{Step::Next, 1}};
    op.Process();
    Heard late;
    op.Subscribe(late.Observer());
    EXPECT_TRUE(late.seen.empty());

    // The earlier Next left the stream open, so this failure reaches the existing subscriber. One
    // that subscribes afterwards receives the same error at once.
    op.script = {{Step::Fail, 2}};
    op.Process();
    Heard afterError;
    op.Subscribe(afterError.Observer());
    EXPECT_EQ(late.seen, (Lines{"error fail 2"}));
    EXPECT_EQ(afterError.seen, (Lines{"error fail 2"}));
}

TEST(NetworkOperation, DisposeReleasesSubscribersAndLaterSignalsAreDropped) {
    ScriptedOperation op;
    Heard h;
    auto subscription = op.Subscribe(h.Observer());
    op.Dispose();
    // The script holds one step of every kind, so any signal that survived disposal would show up
    // in the recorder.
    op.script = {{Step::Next, 1}, {Step::Success, 2}, {Step::Fail, 3}};
    op.Process();
    EXPECT_TRUE(h.seen.empty());
    EXPECT_TRUE(op.IsDisposed());
    op.Dispose();  // twice is harmless
    subscription.Dispose();
}

TEST(NetworkOperation, TheTextFormIsTheQualifiedClassName) {
    ScriptedOperation op;
    EXPECT_NE(op.ToString().find("ScriptedOperation"), std::string::npos) << op.ToString();
    // The name is qualified, but not with the C++ separator.
    EXPECT_EQ(op.ToString().find("::"), std::string::npos) << op.ToString();
}
