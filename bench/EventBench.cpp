// Raising a no-argument game event to 10 listener objects and to 10 callbacks, beside
// boost::signals2 with 10 slots and a plain vector of 10 std::function walked from the back.
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "game/events/GameEvents.h"

namespace {

constexpr int kReceivers = 10;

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

void BM_RaiseListeners(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(static_cast<Relay::IGameEventListener&>(*c));
    for (auto _ : state) event.Raise();
    state.counters["told"] = static_cast<double>(Total(counters)) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaiseListeners)->Name("event/raise-10-listeners");

void BM_RaiseCallbacks(benchmark::State& state) {
    auto counters = MakeCounters();
    Relay::GameEvent event;
    for (auto& c : counters) event.AddListener(Relay::Action::Bind<&Counter::Tick>(*c));
    for (auto _ : state) event.Raise();
    state.counters["told"] = static_cast<double>(Total(counters)) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaiseCallbacks)->Name("event/raise-10-callbacks");

void BM_Signals2(benchmark::State& state) {
    auto counters = MakeCounters();
    boost::signals2::signal<void()> signal;
    for (auto& c : counters) signal.connect([p = c.get()] { p->Tick(); });
    for (auto _ : state) signal();
    state.counters["told"] = static_cast<double>(Total(counters)) / static_cast<double>(state.iterations());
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
    state.counters["told"] = static_cast<double>(Total(counters)) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FunctionVector)->Name("peer/function-vector-10");

}  // namespace

BENCHMARK_MAIN();
