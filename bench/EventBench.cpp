// Raising a no-argument game event, beside boost::signals2 and a plain vector of std::function walked
// from the back. Each pair runs the same receiver body on both sides:
//   - raise-10-listeners / raise-10-callbacks against signals2-10-slots and function-vector-10: ten
//     engine objects whose body adds one to a counter, reached as listener objects, as callbacks
//     (receiver and member function), as signals2 slots and as std::function.
//   - raise-10-listener-behaviours against function-vector-10-scheduling: ten listener behaviours as
//     content places them (an empty response, no delay). Told of a raise, each schedules its response
//     for the next frame; the peer's functions schedule the same response through the same scheduler.
//     The timers pile up, so every kDrain raises a frame runs them with the clock stopped.
//   - raise-0: a raise with no receivers, the fixed part of every raise.
//   - raise-10-listeners-vs-function-vector and raise-10-callbacks-vs-function-vector: the same two
//     sides in one benchmark, timed in turns on the same ten counters (batches of raises and of
//     vector walks, which goes first alternating), so a change of load or clock falls on both alike.
//     They report each side's time per raise and the ratio of the sums.
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/events/GameEvents.h"
#include "game/events/Listeners.h"

namespace {

constexpr int kReceivers = 10;
constexpr int kDrain = 256;

// A receiver that is an engine object, as listener behaviours are, so the event tracks it by handle.
class Counter : public Engine::Object, public Relay::IGameEventListener {
public:
    void OnEventRaised() override { ++count; }
    void Tick() { ++count; }
    long count = 0;
};

std::vector<std::unique_ptr<Counter>> MakeCounters() {
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < kReceivers; ++i) counters.push_back(std::make_unique<Counter>());
    return counters;
}

long Total(const std::vector<std::unique_ptr<Counter>>& counters) {
    long total = 0;
    for (const auto& c : counters) total += c->count;
    return total;
}

void Told(benchmark::State& state, double total) {
    state.counters["told"] = total / static_cast<double>(state.iterations());
}

void BM_RaiseListeners(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(static_cast<Relay::IGameEventListener&>(*c));
    for (auto _ : state) event.Raise();
    Told(state, static_cast<double>(Total(counters)));
}
BENCHMARK(BM_RaiseListeners)->Name("event/raise-10-listeners");

void BM_RaiseCallbacks(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(Relay::Action::Bind<&Counter::Tick>(*c));
    for (auto _ : state) event.Raise();
    Told(state, static_cast<double>(Total(counters)));
}
BENCHMARK(BM_RaiseCallbacks)->Name("event/raise-10-callbacks");

void BM_RaiseNone(benchmark::State& state) {
    Relay::GameEvent event;
    for (auto _ : state) event.Raise();
}
BENCHMARK(BM_RaiseNone)->Name("event/raise-0");

void BM_Signals2(benchmark::State& state) {
    auto counters = MakeCounters();
    boost::signals2::signal<void()> signal;
    for (auto& c : counters) signal.connect([p = c.get()] { p->Tick(); });
    for (auto _ : state) signal();
    Told(state, static_cast<double>(Total(counters)));
}
BENCHMARK(BM_Signals2)->Name("peer/signals2-10-slots");

void BM_FunctionVector(benchmark::State& state) {
    auto counters = MakeCounters();
    std::vector<std::function<void()>> functions;
    for (auto& c : counters) functions.emplace_back([p = c.get()] { p->Tick(); });
    for (auto _ : state) {
        for (std::size_t i = functions.size(); i-- > 0;) functions[i]();
        benchmark::ClobberMemory();
    }
    Told(state, static_cast<double>(Total(counters)));
}
BENCHMARK(BM_FunctionVector)->Name("peer/function-vector-10");

// Times `raise()` and the vector walk over the same counters in turns: per round kBatch of each, in
// alternating order. Counters: ns per raise ("ours_ns"), per walk ("peer_ns"), and their ratio.
template <class Raise>
void Paired(benchmark::State& state, const std::vector<std::unique_ptr<Counter>>& counters, Raise raise) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 128;
    std::vector<std::function<void()>> functions;
    for (const auto& c : counters) functions.emplace_back([p = c.get()] { p->Tick(); });
    const auto walk = [&functions] {
        for (std::size_t i = functions.size(); i-- > 0;) functions[i]();
        benchmark::ClobberMemory();
    };
    Clock::duration ours{}, theirs{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool mine = (side == 0) == oursFirst;
            const Clock::time_point start = Clock::now();
            if (mine)
                for (int i = 0; i < kBatch; ++i) raise();
            else
                for (int i = 0; i < kBatch; ++i) walk();
            (mine ? ours : theirs) += Clock::now() - start;
        }
        oursFirst = !oursFirst;
    }
    const double rounds = static_cast<double>(state.iterations()) * kBatch;
    const double oursNs = std::chrono::duration<double, std::nano>(ours).count() / rounds;
    const double theirsNs = std::chrono::duration<double, std::nano>(theirs).count() / rounds;
    state.counters["ours_ns"] = oursNs;
    state.counters["peer_ns"] = theirsNs;
    state.counters["ratio"] = oursNs / theirsNs;
    Told(state, static_cast<double>(Total(counters)) / (2.0 * kBatch));
}

void BM_PairedListeners(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(static_cast<Relay::IGameEventListener&>(*c));
    Paired(state, counters, [&event] { event.Raise(); });
}
BENCHMARK(BM_PairedListeners)->Name("event/raise-10-listeners-vs-function-vector");

void BM_PairedCallbacks(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(Relay::Action::Bind<&Counter::Tick>(*c));
    Paired(state, counters, [&event] { event.Raise(); });
}
BENCHMARK(BM_PairedCallbacks)->Name("event/raise-10-callbacks-vs-function-vector");

// Ten active listener behaviours with empty responses, in a scene of a headless runtime.
struct ListenerScene {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.Scenes().CreateScene("Bench");
    Relay::GameEvent event;
    std::vector<Relay::GameEventListener*> listeners;

    ListenerScene() {
        for (int i = 0; i < kReceivers; ++i) {
            Engine::Entity& e = scene.CreateEntity("listener");
            e.SetActive(false);
            Relay::GameEventListener& l = e.AddComponent<Relay::GameEventListener>();
            l._event = &event;
            e.SetActive(true);  // registers with the event
            listeners.push_back(&l);
        }
    }
    std::size_t Pending() { return runtime.GetScheduler().PendingTimerCount(); }
    // Runs the scheduled responses with the clock stopped; returns how many there were.
    std::size_t Drain(benchmark::State& state) {
        state.PauseTiming();
        const std::size_t pending = Pending();
        runtime.Step(0.01f);
        state.ResumeTiming();
        return pending;
    }
};

void BM_RaiseListenerBehaviours(benchmark::State& state) {
    ListenerScene s;
    double scheduled = 0;
    int sinceDrain = 0;
    for (auto _ : state) {
        s.event.Raise();
        if (++sinceDrain == kDrain) {
            scheduled += static_cast<double>(s.Drain(state));
            sinceDrain = 0;
        }
    }
    Told(state, scheduled + static_cast<double>(s.Pending()));
}
BENCHMARK(BM_RaiseListenerBehaviours)->Name("event/raise-10-listener-behaviours");

void BM_FunctionVectorScheduling(benchmark::State& state) {
    ListenerScene s;
    for (Relay::GameEventListener* l : s.listeners) s.event.RemoveListener(static_cast<Relay::IGameEventListener&>(*l));
    Engine::Scheduler& scheduler = s.runtime.GetScheduler();
    std::vector<std::function<void()>> functions;
    for (Relay::GameEventListener* l : s.listeners)
        functions.emplace_back([&scheduler, l] { scheduler.AfterFor(*l, 0.0, [l] { l->Response().Invoke(); }); });
    double scheduled = 0;
    int sinceDrain = 0;
    for (auto _ : state) {
        for (std::size_t i = functions.size(); i-- > 0;) functions[i]();
        benchmark::ClobberMemory();
        if (++sinceDrain == kDrain) {
            scheduled += static_cast<double>(s.Drain(state));
            sinceDrain = 0;
        }
    }
    Told(state, scheduled + static_cast<double>(s.Pending()));
}
BENCHMARK(BM_FunctionVectorScheduling)->Name("peer/function-vector-10-scheduling");

}  // namespace

BENCHMARK_MAIN();
