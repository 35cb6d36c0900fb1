#include "engine/content/ContentLoader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/content/EntityReader.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Scene.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {
namespace {
TypeRegistry& WithContentTypes(TypeRegistry& registry) {
    if (!registry.Find<EntityTemplate>()) EntityTemplate::Register(registry);
    return registry;
}

// A browser build without shared memory has no threads: there every scene is read by its build.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kLoaderThread = false;
#else
constexpr bool kLoaderThread = true;
#endif

bool ValidSceneName(std::string_view name) {
    return name.find('/') == std::string_view::npos && ContentRoot::Check(name) == ContentRoot::Lookup::Found;
}

std::string SceneFile(std::string_view name) { return "scenes/" + std::string(name) + ".json"; }

// The read-ahead work of each component type that has one, by type name.
using ReadAheadWorks = std::vector<std::pair<std::string_view, ReadAheadWork>>;

// Hands every component definition of a scene document that has read-ahead work to it. The document
// has not been checked yet: what is not shaped as a scene is skipped, and a definition the work cannot
// read is left to the build to report.
void RunReadAhead(const nlohmann::json& entities, const ReadAheadWorks& works) {
    if (!entities.is_array()) return;
    for (const nlohmann::json& entity : entities) {
        if (!entity.is_object()) continue;
        if (const auto components = entity.find("components"); components != entity.end() && components->is_array())
            for (const nlohmann::json& component : *components) {
                const auto type = component.is_object() ? component.find("type") : component.end();
                if (type == component.end() || !type->is_string()) continue;
                for (const auto& [name, work] : works)
                    if (type->get_ref<const std::string&>() == name) try {
                            work(component);
                        } catch (...) {
                        }
            }
        if (const auto children = entity.find("children"); children != entity.end()) RunReadAhead(*children, works);
    }
}
}  // namespace

// Reads and parses files on one thread of its own, started at the first read, in the order asked, and
// runs their components' read-ahead work. The thread touches only the root (which never changes after
// it is opened), the document it makes, which reaches the caller through the future (or the read's
// error does, to be thrown there), and what the work was made with.
class ContentLoader::FileReader {
public:
    explicit FileReader(const ContentRoot& root) : root_(root) {}
    ~FileReader() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();  // nobody waits for these
        }
        wake_.notify_all();
        thread_.join();
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    /// Reads `file` here and now.
    Document ReadNow(const std::string& file) const {
        auto document = std::make_shared<nlohmann::json>();
        root_.ReadJson(file, *document);
        return document;
    }

    /// Queues `file` for the thread, with the work to run on its components once it is read.
    std::future<Document> Read(std::string file, ReadAheadWorks works) {
        Job job{std::move(file), {}, std::move(works)};
        std::future<Document> document = job.promise.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
        return document;
    }

    /// Takes back a read of `file` the thread has not started, so the caller reads it itself instead
    /// of waiting for a thread that has not had a turn; false once it has started.
    bool Withdraw(const std::string& file) {
        std::lock_guard lock(mutex_);
        const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job& job) { return job.file == file; });
        if (queued == queue_.end()) return false;
        queue_.erase(queued);
        return true;
    }

private:
    struct Job {
        std::string file;
        std::promise<Document> promise;
        ReadAheadWorks works;
    };

    void Run() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            // Moved out, not made while waiting: an empty promise allocates, and the thread waits
            // while levels play.
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                Document document = ReadNow(job.file);
                // Before the document is handed over, so nothing of this read runs once its build has
                // begun (a level's play never shares the machine with it).
                if (document->is_object())
                    if (const auto entities = document->find("entities"); entities != document->end())
                        RunReadAhead(*entities, job.works);
                job.promise.set_value(std::move(document));
            } catch (...) {
                job.promise.set_exception(std::current_exception());
            }
        }
    }

    const ContentRoot& root_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

ContentLoader::ContentLoader(TypeRegistry& registry, const std::filesystem::path& root)
    : registry_(WithContentTypes(registry)),
      root_(root),
      assets_(registry_, root_),
      reader_(std::make_unique<FileReader>(root_)) {
    const std::string file = "build.json";
    nlohmann::json data;
    root_.ReadJson(file, data);
    ReadContext context(registry_, ContentRoot::Display(file));
    if (!data.is_object()) context.Fail("expected an object");
    for (const auto& [key, unused] : data.items())
        if (key != "scenes") {
            ReadContext::Scope scope(context, key);
            context.Fail("unknown key (the build list has scenes)");
        }
    if (!data.contains("scenes")) context.Fail("missing \"scenes\"");
    ReadContext::Scope scope(context, "scenes");
    ReadInto(data.at("scenes"), sceneNames_, context);
    for (std::size_t i = 0; i < sceneNames_.size(); ++i) {
        ReadContext::Scope item(context, i);
        const std::string& name = sceneNames_[i];
        if (!ValidSceneName(name)) context.Fail("invalid scene name \"" + name + "\"");
        if (std::find(sceneNames_.begin(), sceneNames_.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            sceneNames_.begin() + static_cast<std::ptrdiff_t>(i))
            context.Fail("duplicate scene \"" + name + "\"");
        const std::string file = SceneFile(name);
        std::filesystem::path unused;
        switch (root_.Locate(file, unused)) {
            case ContentRoot::Lookup::Found: break;
            case ContentRoot::Lookup::Escapes: context.Fail("scene file " + ContentRoot::Display(file) + " escapes the content root");
            default: context.Fail("no scene file " + ContentRoot::Display(file));
        }
    }
}

ContentLoader::~ContentLoader() = default;

std::vector<BuildEntry> ContentLoader::BuildList() {
    std::vector<BuildEntry> entries;
    for (const std::string& name : sceneNames_)
        entries.push_back({name, [this, name](Scene& scene) { BuildScene(scene, name); }, [this, name] { Prepare(name); }});
    return entries;
}

void ContentLoader::BuildScene(Scene& scene, std::string_view name) {
    if (!ValidSceneName(name)) throw ContentError("invalid scene name \"" + std::string(name) + "\"");
    const std::string file = SceneFile(name);
    // Held for the build, so forgetting the parsed files meanwhile cannot pull them away.
    const ParsedScene parsed = SceneData(file);
    const nlohmann::json& data = *parsed.data;
    content_detail::ContentReadContext context(assets_, ContentRoot::Display(file), true);
    if (!data.is_object()) context.Fail("expected an object");
    for (const auto& [key, unused] : data.items())
        if (key != "entities") {
            ReadContext::Scope scope(context, key);
            context.Fail("unknown key (a scene has entities)");
        }
    if (!data.contains("entities")) return;
    ReadContext::Scope scope(context, "entities");
    content_detail::BuildEntities(data.at("entities"), scene, context,
                                  {.plan = parsed.plan.get()});
}

ContentLoader::ParsedScene ContentLoader::SceneData(const std::string& file) {
    if (const auto found = parsedScenes_.find(file); found != parsedScenes_.end()) return found->second;
    Document data;
    if (const auto ahead = reading_.find(file); ahead != reading_.end()) {
        std::future<Document> read = std::move(ahead->second);
        reading_.erase(ahead);
        // Waits only for a read under way; throws what it threw, as reading here would have.
        data = reader_->Withdraw(file) ? reader_->ReadNow(file) : read.get();
    } else {
        data = reader_->ReadNow(file);
    }
    ParsedScene parsed{data, std::make_shared<content_detail::BuildPlan>()};
    parsedScenes_.emplace(file, parsed);
    return parsed;
}

void ContentLoader::Prepare(std::string_view name) {
    if (!kLoaderThread || !ValidSceneName(name)) return;
    std::string file = SceneFile(name);
    if (parsedScenes_.contains(file) || reading_.contains(file)) return;
    ReadAheadWorks works;
    for (const TypeInfo* type : registry_.Types())
        if (type->ReadAhead()) works.emplace_back(type->Name(), type->ReadAhead()());
    std::future<Document> read = reader_->Read(file, std::move(works));
    reading_.emplace(std::move(file), std::move(read));
}

void ContentLoader::ForgetParsedScenes() {
    parsedScenes_.clear();
    // Reads not started are taken back, so the thread reads no file nobody waits for; one under way may
    // have seen the file as it was, and its document is dropped when it arrives.
    for (const auto& [file, read] : reading_) reader_->Withdraw(file);
    reading_.clear();
}

}  // namespace Engine
