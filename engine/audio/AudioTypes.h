#pragma once
// Makes audio clips and sources known to content ("Engine.AudioClip", "Engine.AudioSource").
namespace Engine {

class TypeRegistry;

void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace Engine
