#pragma once
// PlaySound: plays clips through one audio source and mutes it according to the stored sound switch.
#include <string_view>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class TypeRegistry;
}

namespace TarnFramework::Game::Sound {

class PlaySound : public Engine::Behaviour {
public:
    /// Preferences key of the switch: 0 (or absent) is on, anything else off.
    static constexpr std::string_view soundKey = "sound-enabled";

    /// Plays one clip of `sounds`, chosen uniformly with the engine's generator.
    void PlayRandom();
    /// Plays the clip at `index` of `sounds`; an index outside the list is an EngineError.
    void PlaySoundAtIndex(int index);
    /// Plays `clip` once on the source.
    void PlaySoundByClip(Engine::AudioClip& clip);
    /// The switch as stored.
    bool IsActive() const;
    /// Unmutes the source and stores the switch as on.
    void EnableSound();
    /// Mutes the source and stores the switch as off.
    void DisableSound();

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set clips for PlayRandom and PlaySoundAtIndex.
    std::vector<Engine::Handle<Engine::AudioClip>> sounds;
    /// Editor-set source every clip plays through and the switch mutes.
    Engine::Ref<Engine::AudioSource> source{this, "source"};

protected:
    /// Applies the stored switch to the source and writes it back.
    void OnCreated() override;

private:
    Engine::AudioClip& ClipAt(int index) const;
};

}  // namespace TarnFramework::Game::Sound
