#pragma once
// ContentLoader: the game's data under one content root. build.json lists the scenes in build order,
// scenes/<Name>.json holds each scene's entities, assets/<path>.json one data asset each.
//
//   Engine::ContentLoader content(registry, "content");
//   runtime.Scenes().SetBuildList(content.BuildList());
//
// The loader must outlive every scene manager that uses its build list. Each scene file is read and
// parsed once per loader: a reload of the scene builds fresh entities from the data kept in memory,
// replaying what the first build recorded (types, fields, poses) rather than reading the data again.
// A scene asked for ahead (Prepare, or an asynchronous load) is read and parsed on the loader's own
// thread; its build waits for that read only if it is still going.
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentRoot.h"
#include "engine/core/SceneManager.h"

namespace Engine {

class Scene;
class TypeRegistry;
namespace content_detail {
struct BuildPlan;
}

class ContentLoader {
public:
    /// Opens the content root and reads build.json; throws ContentError for a missing root or a bad list.
    /// Registers the content types (EntityTemplate) when the registry lacks them.
    ContentLoader(TypeRegistry& registry, const std::filesystem::path& root);
    ~ContentLoader();
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    const ContentRoot& Root() const { return root_; }
    AssetDatabase& Assets() { return assets_; }
    const TypeRegistry& Registry() const { return registry_; }

    /// Scene names in build order.
    const std::vector<std::string>& SceneNames() const { return sceneNames_; }
    /// One builder per scene, for SceneManager::SetBuildList.
    std::vector<BuildEntry> BuildList();
    /// Fills `scene` with the entities of scenes/<name>.json; throws ContentError for a malformed file.
    void BuildScene(Scene& scene, std::string_view name);
    /// Starts reading and parsing scenes/<name>.json on the loader thread, for the scene's next build.
    /// Does nothing for a scene already read or being read; what a bad name or file does is reported
    /// by that build, as if it had read the file itself. (Without threads, the build reads it.)
    void Prepare(std::string_view name);
    /// Forgets the parsed scene files (and reads under way), so the next build of each scene reads its
    /// file again.
    void ForgetParsedScenes();

private:
    /// A scene file as parsed, and what its first successful build recorded (replayed by later builds).
    struct ParsedScene {
        std::shared_ptr<const nlohmann::json> data;
        std::shared_ptr<content_detail::BuildPlan> plan;
    };
    using Document = std::shared_ptr<nlohmann::json>;
    class FileReader;

    /// The parsed file, read on first use (or taken from its read ahead); a file that fails to read or
    /// parse is not kept.
    ParsedScene SceneData(const std::string& file);

    TypeRegistry& registry_;
    ContentRoot root_;
    AssetDatabase assets_;
    std::vector<std::string> sceneNames_;
    std::map<std::string, ParsedScene, std::less<>> parsedScenes_;
    std::map<std::string, std::future<Document>, std::less<>> reading_;  // asked for ahead, not yet built
    std::unique_ptr<FileReader> reader_;  // last: its thread reads root_ until it is gone
};

}  // namespace Engine
