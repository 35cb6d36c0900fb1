/*
 * Supplies an asset type and a few behaviours whose registered fields and operations the content
 * tests name in their JSON, plus temporary content trees to load from. Calls on these types append
 * lines to the one journal returned by Log(), so a test can check what ran and in what order.
 * RegisterAll must run on a registry before a loader uses it for content that names these types.
 * TempContent owns its directory: files written through it disappear when it is destroyed.
 */
#pragma once
// Registered types and helpers shared by the content tests.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/content/ContentLoader.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/reflect/CallbackList.h"
#include "engine/reflect/TypeRegistry.h"

namespace ContentTests {

using Journal = std::vector<std::string>;
inline Journal& Log() {
    // One object for the whole program, so entries stay from test to test until a caller clears
    // them.
    static Journal journal;
    return journal;
}

class Counter : public Engine::DataAsset {
public:
    int total = 0;
    std::string label;
    Engine::Ref<Counter> next{this, "next"};
    // Not registered as a field, so content cannot set it.
    int activations = 0;

    void Add(int amount) {
        total += amount;
        Log().push_back(Name() + ".Add(" + std::to_string(amount) + ")");
    }

    static void Register(Engine::TypeRegistry& r) {
        // Content may write the short name Counter; error messages give the full Tests.Counter.
        r.Asset<Counter>("Tests.Counter")
            .Field("total", &Counter::total)
            .Field("label", &Counter::label)
            .Field("next", &Counter::next)
            .Operation("Add", &Counter::Add);
    }

protected:
    void OnActivated() override {
        ++activations;
        Log().push_back("activated " + AssetPath());
    }
};

class Lamp : public Engine::Behaviour {
public:
    std::string tag;
    Engine::Ref<Engine::Entity> buddy{this, "buddy"};

    void Mark(const std::string& how) { Log().push_back(GetEntity().Name() + ".Mark(" + how + ")"); }

    static void Register(Engine::TypeRegistry& r) {
        r.Component<Lamp>("Tests.Lamp")
            .Field("tag", &Lamp::tag)
            .Field("buddy", &Lamp::buddy)
            .Operation("Mark", &Lamp::Mark);
    }
};

class Button : public Engine::Behaviour {
public:
    bool fireOnStart = false;
    Engine::Ref<Counter> counter{this, "counter"};
    Engine::Ref<Lamp> lamp{this, "lamp"};
    Engine::CallbackList<> onFire;
    Engine::CallbackList<int> onValue;

    void OnFirstFrame() override {
        if (fireOnStart) onFire.Invoke();
    }

    static void Register(Engine::TypeRegistry& r) {
        r.Component<Button>("Tests.Button")
            .Field("fireOnStart", &Button::fireOnStart)
            .Field("counter", &Button::counter)
            .Field("lamp", &Button::lamp)
            .Field("onFire", &Button::onFire)
            .Field("onValue", &Button::onValue);
    }
};

/// Writes down, at its created moment, whether its sibling Lamp already exists with its reference set.
class Probe : public Engine::Behaviour {
public:
    void OnCreated() override {
        // The pointer is tested before buddy is read; an absent Lamp and an unset buddy both log
        // "missing".
        const Lamp* lamp = GetEntity().GetComponent<Lamp>();
        Log().push_back(std::string("probe created: lamp ") + (lamp && lamp->buddy.IsSet() ? "ready" : "missing"));
    }
    void OnActivated() override { Log().push_back("probe activated"); }

    static void Register(Engine::TypeRegistry& r) { r.Component<Probe>("Tests.Probe"); }
};

inline void RegisterAll(Engine::TypeRegistry& r) {
    Counter::Register(r);
    Lamp::Register(r);
    Button::Register(r);
    Probe::Register(r);
}

inline std::filesystem::path DataRoot(const char* name) { return std::filesystem::path(CONTENT_TEST_DATA) / name; }

/// A content root made of files written by the test, removed afterwards.
class TempContent {
public:
    explicit TempContent(const std::string& tag) {
        static int counter = 0;
        // The process id separates test programs running side by side, and the counter separates
        // objects within one program.
        root_ = std::filesystem::temp_directory_path() /
                ("slicefall-content-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(counter++));
        // Clears leftovers of an ended process that had the same id.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "content");
    }
    ~TempContent() {
        std::error_code ec;
        // The error_code overload does not throw on failure; an exception leaving a destructor
        // would end the program.
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    /// The content root; its parent directory holds files "outside" the content.
    std::filesystem::path Root() const { return root_ / "content"; }
    std::filesystem::path Outside() const { return root_; }
    void Write(const std::string& relative, const std::string& text) const {
        // The argument must be a relative path: an absolute one would replace Root() in this join.
        const auto path = Root() / relative;
        std::filesystem::create_directories(path.parent_path());
        // Replaces an existing file. The temporary stream closes at the end of the statement, so a
        // loader started next reads the whole text.
        std::ofstream(path) << text;
    }

private:
    std::filesystem::path root_;
};

}  // namespace ContentTests
