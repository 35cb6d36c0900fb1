#pragma once
// Running content scenes instead of the built-in demo.
#include <filesystem>

namespace Engine {
class Runtime;
class TypeRegistry;
class ContentLoader;
}  // namespace Engine

namespace Slicefall {

/// Registers the types the program's content may name: the engine's meshes, materials, cameras,
/// lights, interface, particles and audio, and every type of the game.
void RegisterProgramTypes(Engine::TypeRegistry& registry);

/// Throws ContentError "content/build.json: scenes: ..." for a build the game cannot start: one that
/// lists no scenes, or lacks the "Game" scene every level is played beside.
void RequirePlayableBuild(const Engine::ContentLoader& content);

/// Lets resource lookups by name (the Relay settings) find assets of `content`, which must outlive the run.
void UseContentResources(Engine::ContentLoader& content);

/// Adds the modules content scenes rely on besides input, rendering and audio (tweens).
void AddContentModules(Engine::Runtime& runtime);

}  // namespace Slicefall
