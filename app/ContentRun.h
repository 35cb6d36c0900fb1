#pragma once
// Running content scenes instead of the built-in demo.
#include <filesystem>
#include <string>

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

/// Moves the game's level system ("levels/GameLevels") to level `number` of the build, counted from 1
/// over every chapter. Returns an empty string, or what is wrong with the number.
std::string StartAtLevel(Engine::ContentLoader& content, int number);

/// Adds the modules content scenes rely on besides input, rendering and audio (tweens).
void AddContentModules(Engine::Runtime& runtime);

}  // namespace Slicefall
