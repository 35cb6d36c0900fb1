/*
 * Turns load and unload requests into changes of one ordered list of owned scenes, and answers
 * lookups by walking that list. Build-list loads of every kind end in DoLoad and removals in
 * DoUnload; the public calls differ in when they get there. LoadScene queues while the in-frame
 * flag is set and ProcessPendingLoads drains that queue, while asynchronous requests wait for
 * CompletePendingAsync in a later frame. Names and indices are checked when the request is made,
 * so a bad one throws to its caller rather than in the middle of a later frame.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/Time.h"

namespace Engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (done_)
        callback(*this);
    else
        callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    // Set before the callbacks run, so a callback that calls OnCompleted on this operation has its
    // new one run at once; the loop walks a moved-out list that such calls cannot change.
    done_ = true;
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& cb : callbacks) cb(*this);
}

// Unloading here, while the other members still exist, lets teardown moments call back into the
// manager.
SceneManager::~SceneManager() { UnloadAll(); }

void SceneManager::SetBuildList(std::vector<BuildEntry> entries) { build_ = std::move(entries); }

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string& SceneManager::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuild())
        throw EngineError("scene build index " + std::to_string(buildIndex) + " is outside the build list (" +
                          std::to_string(build_.size()) + " scenes)");
    return build_[static_cast<std::size_t>(buildIndex)].name;
}

int SceneManager::RequireBuildIndex(std::string_view name) const {
    const int index = BuildIndexOf(name);
    if (index < 0) throw EngineError("scene '" + std::string(name) + "' is not in the build list");
    return index;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->Name() == name && s->IsLoaded()) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

int SceneManager::LoadOrderOf(const Scene& scene) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].get() == &scene) return static_cast<int>(i);
    return -1;
}

// Unloading the front scene makes the next oldest active: with A, B, C loaded, removing A leaves
// B.
Scene* SceneManager::ActiveScene() const { return scenes_.empty() ? nullptr : scenes_.front().get(); }

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    RequireBuildIndex(name);
    if (inFrame_)
        pendingLoads_.push_back({std::string(name), mode});
    else
        DoLoad(std::string(name), mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    const int index = RequireBuildIndex(name);
    PrepareScene(name);
    auto op = std::make_shared<AsyncOperation>();
    // The name is stored because DoLoad looks it up again on completion, against the build list of
    // that time.
    pendingAsync_.push_back({PendingAsync::Kind::Load, std::string(name), index, mode, op, Time::FrameCount()});
    return op;
}

void SceneManager::PrepareScene(std::string_view name) {
    const BuildEntry& entry = build_[static_cast<std::size_t>(RequireBuildIndex(name))];
    if (entry.prepare) entry.prepare();
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
    // A scene made by CreateScene has index -1, so it is refused here.
    SceneNameAt(buildIndex);  // validates
    auto op = std::make_shared<AsyncOperation>();
    pendingAsync_.push_back(
        {PendingAsync::Kind::Unload, std::string(), buildIndex, LoadSceneMode::Additive, op, Time::FrameCount()});
    return op;
}

Scene& SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    RequireBuildIndex(name);
    return DoLoad(std::string(name), mode);
}

Scene& SceneManager::CreateScene(std::string name) {
    auto scene = std::make_unique<Scene>(std::move(name), -1);
    Scene& ref = *scene;
    // Joins the list before GoLive, so entities activating can already find the scene through the
    // searches. Loaded handlers are not called for it.
    scenes_.push_back(std::move(scene));
    ++revision_;
    ref.GoLive();
    return ref;
}

void SceneManager::UnloadAll() {
    // Unload from the newest; each scene's entities get their deactivated and destroyed moments.
    while (!scenes_.empty()) DoUnload(*scenes_.back());
}

Scene& SceneManager::DoLoad(const std::string& name, LoadSceneMode mode) {
    const int index = RequireBuildIndex(name);
    // Comes before the builder runs, so a single-mode builder does not find the old scenes among
    // the loaded ones.
    if (mode == LoadSceneMode::Single) UnloadAll();
    // Build before the scene joins the loaded list, so a failing builder leaves nothing behind.
    auto scene = std::make_unique<Scene>(name, index);
    if (build_[static_cast<std::size_t>(index)].builder) build_[static_cast<std::size_t>(index)].builder(*scene);
    Scene& ref = *scene;
    scenes_.push_back(std::move(scene));
    ++revision_;
    ref.GoLive();
    NotifyLoaded(ref, mode);
    return ref;
}

void SceneManager::DoUnload(Scene& scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == scenes_.end()) return;
    // Keep the scene owned while its entities tear down, then drop it.
    std::unique_ptr<Scene> owned = std::move(*it);
    // Leaves the list before TearDown, so lookups made from teardown moments no longer find this
    // scene, and UnloadAll moves on to another one.
    scenes_.erase(it);
    ++revision_;
    owned->TearDown();
}

void SceneManager::NotifyLoaded(Scene& scene, LoadSceneMode mode) {
    // A copy: handlers may register or unregister handlers.
    const auto handlers = handlers_;
    // A handler may unload the scene it is told about; the handle then turns false and the
    // remaining handlers are skipped instead of getting a dead reference.
    Handle<Scene> alive(scene);
    for (const auto& [id, handler] : handlers) {
        const bool stillRegistered =
            std::any_of(handlers_.begin(), handlers_.end(), [id = id](const auto& h) { return h.first == id; });
        // Handlers removed by an earlier one are skipped too. Those added during the loop are not
        // in the copy, so they first hear of the next load.
        if (!stillRegistered || !alive) continue;
        handler(scene, mode);
    }
}

std::uint64_t SceneManager::AddSceneLoadedHandler(SceneLoadedHandler handler) {
    // Ids count up from 1 and are not reused, so NotifyLoaded cannot mistake a new handler for a
    // removed one.
    handlers_.emplace_back(nextHandlerId_, std::move(handler));
    return nextHandlerId_++;
}

void SceneManager::RemoveSceneLoadedHandler(std::uint64_t id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void SceneManager::CompletePendingAsync() {
    if (pendingAsync_.empty()) return;
    const std::uint64_t frame = Time::FrameCount();
    // Taken out first, because builders, handlers and callbacks may request more asynchronous
    // work, which must land in a list that is not being walked.
    auto pending = std::move(pendingAsync_);
    pendingAsync_.clear();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        PendingAsync& p = pending[i];
        // Requested in frame 7, an operation is put back by a call in frame 7 and completes in one
        // in frame 8.
        if (p.requestedFrame >= frame) {
            pendingAsync_.push_back(std::move(p));
            continue;
        }
        if (p.kind == PendingAsync::Kind::Load) {
            DoLoad(p.name, p.mode);
        } else {
            for (const auto& s : scenes_)
                if (s->BuildIndex() == p.buildIndex) {
                    DoUnload(*s);
                    // DoUnload erases from scenes_, which invalidates this loop's iterators, so it
                    // must stop here. Only the oldest scene with the index goes; with no match the
                    // operation still completes.
                    break;
                }
        }
        p.op->Complete();
    }
}

void SceneManager::ProcessPendingLoads() {
    while (!pendingLoads_.empty()) {
        PendingLoad p = std::move(pendingLoads_.front());
        // Removed before loading, since DoLoad may queue further loads and grow the list; the loop
        // runs those as well. With single loads of A then B queued, A is fully loaded and then
        // unloaded for B.
        pendingLoads_.erase(pendingLoads_.begin());
        DoLoad(p.name, p.mode);
    }
}

namespace {
template <class Pred>
Entity* FindEntityIn(Entity& e, const Pred& pred) {
    // Tests the entity before its children, so a parent wins over its descendants. A failed test
    // does not prune the subtree.
    if (pred(e)) return &e;
    for (std::size_t i = 0; i < e.ChildCount(); ++i)
        if (Entity* found = FindEntityIn(e.Child(i), pred)) return found;
    return nullptr;
}
}  // namespace

void SceneManager::ForEachComponent(const std::function<bool(Component&)>& visit) const { Walk(visit); }

Entity* SceneManager::FindWithTag(std::string_view tag) const {
    for (std::size_t s = 0; s < scenes_.size(); ++s)
        for (std::size_t r = 0; r < scenes_[s]->roots_.size(); ++r)
            if (Entity* e = FindEntityIn(*scenes_[s]->roots_[r],
                                         [&](const Entity& x) { return x.ActiveInHierarchy() && x.CompareTag(tag); }))
                return e;
    return nullptr;
}

Entity* SceneManager::FindEntity(std::string_view name) const {
    for (std::size_t s = 0; s < scenes_.size(); ++s)
        for (std::size_t r = 0; r < scenes_[s]->roots_.size(); ++r)
            if (Entity* e = FindEntityIn(*scenes_[s]->roots_[r], [&](const Entity& x) { return x.Name() == name; }))
                return e;
    return nullptr;
}

}  // namespace Engine
