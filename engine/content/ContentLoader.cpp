#include "engine/content/ContentLoader.h"

#include <algorithm>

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
}  // namespace

ContentLoader::ContentLoader(TypeRegistry& registry, const std::filesystem::path& root)
    : registry_(WithContentTypes(registry)), root_(root), assets_(registry_, root_) {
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
        if (name.find('/') != std::string::npos || ContentRoot::Check(name) != ContentRoot::Lookup::Found)
            context.Fail("invalid scene name \"" + name + "\"");
        if (std::find(sceneNames_.begin(), sceneNames_.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            sceneNames_.begin() + static_cast<std::ptrdiff_t>(i))
            context.Fail("duplicate scene \"" + name + "\"");
        const std::string file = "scenes/" + name + ".json";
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
        entries.push_back({name, [this, name](Scene& scene) { BuildScene(scene, name); }});
    return entries;
}

void ContentLoader::BuildScene(Scene& scene, std::string_view name) {
    if (name.find('/') != std::string_view::npos || ContentRoot::Check(name) != ContentRoot::Lookup::Found)
        throw ContentError("invalid scene name \"" + std::string(name) + "\"");
    const std::string file = "scenes/" + std::string(name) + ".json";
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
    auto data = std::make_shared<nlohmann::json>();
    root_.ReadJson(file, *data);
    ParsedScene parsed{data, std::make_shared<content_detail::BuildPlan>()};
    parsedScenes_.emplace(file, parsed);
    return parsed;
}

void ContentLoader::ForgetParsedScenes() { parsedScenes_.clear(); }

}  // namespace Engine
