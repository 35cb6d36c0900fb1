#pragma once
// SceneManager: the build list, loaded scenes, single and additive loads (sync and async),
// async unloads, and the scene-loaded notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"

namespace Engine {

/// How a load treats the scenes already loaded. The values are the ones reported to handlers.
enum class LoadSceneMode { Single = 0, Additive = 1 };

/// Fills a freshly made scene with its entities.
using SceneBuilder = std::function<void(Scene&)>;

struct BuildEntry {
    std::string name;
    SceneBuilder builder;
    /// Optional: starts ahead what a coming build needs (its data read on another thread); it never
    /// changes what the build makes.
    std::function<void()> prepare;
};

/// An asynchronous load or unload; `completed` callbacks run on the main thread when it is done.
class AsyncOperation {
public:
    bool IsDone() const { return done_; }
    /// Adds a completion callback; on an operation already done it runs at once.
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

private:
    friend class SceneManager;
    void Complete();
    bool done_ = false;
    std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

class SceneManager {
public:
    using SceneLoadedHandler = std::function<void(Scene&, LoadSceneMode)>;

    SceneManager() = default;
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The scenes of the build; the position in the list is the build index.
    void SetBuildList(std::vector<BuildEntry> entries);
    int SceneCountInBuild() const { return static_cast<int>(build_.size()); }
    /// Build index of a scene name, or -1.
    int BuildIndexOf(std::string_view name) const;
    const std::string& SceneNameAt(int buildIndex) const;

    /// A loaded scene by name, first in load order; null when none is loaded.
    Scene* GetSceneByName(std::string_view name) const;
    /// Loaded scenes in load order.
    std::vector<Scene*> LoadedScenes() const;
    /// Position of `scene` in the load order (as ForEachComponent walks it), or -1 when it is not loaded here.
    int LoadOrderOf(const Scene& scene) const;
    /// The scene new root entities go to: the first loaded scene.
    Scene* ActiveScene() const;

    /// Loads a scene; the load takes effect at the end of the current frame (at once outside a frame).
    /// Single mode first unloads every loaded scene. Throws EngineError for a name not in the build.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Starts an asynchronous load that completes in a later frame, before its physics steps. The
    /// scene is prepared (see PrepareScene) at once.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    /// Lets the scene's builder start ahead on what a coming load of the scene needs (its file read and
    /// parsed off the main thread); the load is asked for as usual, and is what it would be without.
    /// Throws EngineError for a name not in the build.
    void PrepareScene(std::string_view name);
    /// Starts unloading the loaded scene of that build index; completes in a later frame.
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    /// Loads at once, whatever the frame is doing. For start-up and tests.
    Scene& LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Makes an empty scene outside the build (for tests and tools), loaded additively.
    Scene& CreateScene(std::string name);
    /// Unloads every scene at once.
    void UnloadAll();
    /// Changes whenever a scene joins or leaves the loaded list; what is indexed by scene can be kept
    /// until it changes.
    std::uint64_t LoadRevision() const { return revision_; }

    /// Registers a handler for every completed load; returns an id for removal.
    std::uint64_t AddSceneLoadedHandler(SceneLoadedHandler handler);
    void RemoveSceneLoadedHandler(std::uint64_t id);

    /// Visits every component of every loaded scene in order (scenes, roots, depth first) until
    /// `visit` returns false.
    void ForEachComponent(const std::function<bool(Component&)>& visit) const;
    /// The first active-and-enabled component of type T in the loaded scenes.
    template <class T>
    T* FindFirstActive() const {
        T* found = nullptr;
        Walk([&](Component& c) {
            if (!c.IsActiveAndEnabled()) return true;
            if (auto* t = dynamic_cast<T*>(&c)) {
                found = t;
                return false;
            }
            return true;
        });
        return found;
    }
    /// The first entity active in the hierarchy with the tag, or null.
    Entity* FindWithTag(std::string_view tag) const;
    /// Whole-scene search for an entity by name (active or not).
    Entity* FindEntity(std::string_view name) const;

    // Called by the runtime at its fixed points in the frame.
    void CompletePendingAsync();
    void ProcessPendingLoads();
    void SetInFrame(bool inFrame) { inFrame_ = inFrame; }

private:
    struct PendingAsync {
        enum class Kind { Load, Unload } kind;
        std::string name;
        int buildIndex;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        std::uint64_t requestedFrame;
    };
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
    };

    // The walk of ForEachComponent, with the visitor inlined for the searches that run every frame.
    // By index rather than over a copy of the lists: searches must not allocate, and a root or
    // component added while walking is simply visited too.
    template <class Visit>
    void Walk(const Visit& visit) const {
        for (std::size_t s = 0; s < scenes_.size(); ++s)
            for (std::size_t r = 0; r < scenes_[s]->roots_.size(); ++r)
                if (!WalkEntity(*scenes_[s]->roots_[r], visit)) return;
    }
    template <class Visit>
    static bool WalkEntity(const Entity& e, const Visit& visit) {
        for (std::size_t i = 0; i < e.Components().size(); ++i)
            if (!visit(*e.Components()[i])) return false;
        for (std::size_t i = 0; i < e.ChildCount(); ++i)
            if (!WalkEntity(e.Child(i), visit)) return false;
        return true;
    }

    Scene& DoLoad(const std::string& name, LoadSceneMode mode);
    void DoUnload(Scene& scene);
    void NotifyLoaded(Scene& scene, LoadSceneMode mode);
    int RequireBuildIndex(std::string_view name) const;

    std::vector<BuildEntry> build_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<PendingAsync> pendingAsync_;
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::pair<std::uint64_t, SceneLoadedHandler>> handlers_;
    std::uint64_t nextHandlerId_ = 1;
    std::uint64_t revision_ = 0;
    bool inFrame_ = false;
};

}  // namespace Engine
