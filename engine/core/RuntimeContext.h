#pragma once
// RuntimeContext: state that was once process-wide and now belongs to one run of the engine. Each
// Runtime owns one; the statics that reach it (Random, Preferences, Runtime::RegisterLoadHook, the
// making of objects) forward to the current runtime's context, or to the process's own while no
// runtime exists (tools, tests that make no runtime). A second runtime, a tool or a test, so never
// disturbs the first one's state.
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

class PreferencesStore;
namespace detail {
class ObjectTable;
}

/// xoshiro128** seeded through splitmix64: small, fast, and defined bit for bit on every machine.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    /// 32 raw random bits.
    std::uint32_t Next();

private:
    std::uint32_t s_[4]{};
};

/// When a run-on-load hook runs.
enum class LoadHookPhase { BeforeFirstSceneLoad, AfterFirstSceneLoad };

struct LoadHook {
    LoadHookPhase phase;
    std::function<void()> run;
};

class RuntimeContext {
public:
    /// Without a store, the context makes an in-memory one of its own.
    explicit RuntimeContext(std::uint64_t seed = 0, std::shared_ptr<PreferencesStore> store = nullptr);
    ~RuntimeContext();
    RuntimeContext(const RuntimeContext&) = delete;
    RuntimeContext& operator=(const RuntimeContext&) = delete;

    /// The generator behind Engine::Random.
    RandomGenerator random;
    /// The store behind Engine::Preferences.
    std::shared_ptr<PreferencesStore> preferences;
    /// What the runtime runs around its first scene load. A runtime starts with the hooks registered
    /// outside any runtime (the program's), then has its own.
    std::vector<LoadHook> loadHooks;

    /// Where the objects made while this context is current take their slots.
    detail::ObjectTable& Objects() { return *objects_; }

    /// State a higher layer keeps for the run (the trigger streams of engine/rx, say), made on first
    /// use and freed with the context. Shared, so a teardown that outlives the context can tell.
    template <class T>
    std::shared_ptr<T> Part() {
        std::shared_ptr<void>& part = parts_[std::type_index(typeid(T))];
        if (!part) part = std::make_shared<T>();
        return std::static_pointer_cast<T>(part);
    }

private:
    detail::ObjectTable* objects_;  // lent by the process's pool for the context's life
    std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

/// The current runtime's context, or the process's own outside any runtime.
RuntimeContext& CurrentContext();
/// The process's own context: what is used while no runtime exists.
RuntimeContext& ProcessContext();

}  // namespace Engine
