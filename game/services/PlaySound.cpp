/*
 * Plays clips as one-shots on a single source, with a stored switch deciding whether that source
 * is muted. Index and random playback both go through ClipAt, which checks the request; a clip
 * passed directly skips that check. Playing never looks at the switch, as muting the source is
 * what silences it.
 */
#include "game/services/PlaySound.h"

#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/reflect/TypeRegistry.h"

namespace TarnFramework::Game::Sound {

// Going through the setters also normalises the stored value: a missing key is written as 0, and a
// 5, which counts as off, becomes 1.
void PlaySound::OnCreated() {
    if (IsActive())
        EnableSound();
    else
        DisableSound();
}

bool PlaySound::IsActive() const { return Engine::Preferences::GetInt(soundKey, 0) == 0; }

void PlaySound::EnableSound() {
    source->SetMute(false);
    Engine::Preferences::SetInt(soundKey, 0);
}

void PlaySound::DisableSound() {
    source->SetMute(true);
    Engine::Preferences::SetInt(soundKey, 1);
}

// Returns a reference, so both ways of having no clip, a bad index and an empty handle, must throw
// before the end.
Engine::AudioClip& PlaySound::ClipAt(int index) const {
    // An index outside the list, or an empty list, is a configuration fault: say which.
    if (index < 0 || index >= static_cast<int>(sounds.size()))
        throw Engine::EngineError("PlaySound '" + GetEntity().Name() + "': sounds has no clip at index " +
                                  std::to_string(index) + " (it holds " + std::to_string(sounds.size()) + ")");
    // The cast relies on the check above, since -1 would turn into a huge unsigned index.
    Engine::AudioClip* clip = sounds[static_cast<std::size_t>(index)].Get();
    if (!clip)
        throw Engine::MissingReferenceError("PlaySound '" + GetEntity().Name() + "': sounds[" + std::to_string(index) +
                                            "] is unset or destroyed");
    return *clip;
}

// With an empty list, ClipAt throws whatever index is drawn, because none is below a size of 0.
void PlaySound::PlayRandom() { source->PlayOneShot(ClipAt(Engine::Random::Range(0, static_cast<int>(sounds.size())))); }

void PlaySound::PlaySoundAtIndex(int index) { source->PlayOneShot(ClipAt(index)); }

void PlaySound::PlaySoundByClip(Engine::AudioClip& clip) { source->PlayOneShot(clip); }

void PlaySound::Register(Engine::TypeRegistry& r) {
    r.Component<PlaySound>("TarnFramework.Game.Sound.PlaySound")
        .Base<Engine::Behaviour>()
        .Field("sounds", &PlaySound::sounds)
        .Field("source", &PlaySound::source)
        .Operation("PlayRandom", &PlaySound::PlayRandom)
        .Operation("PlaySoundAtIndex", &PlaySound::PlaySoundAtIndex)
        .Operation("PlaySoundByClip", &PlaySound::PlaySoundByClip)
        .Operation("EnableSound", &PlaySound::EnableSound)
        .Operation("DisableSound", &PlaySound::DisableSound);
}

}  // namespace TarnFramework::Game::Sound
