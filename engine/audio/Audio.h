#pragma once
// AudioSystem: the runtime module that owns the audio backend. AudioSource: a component that plays
// clips through it, with a mute flag and one-shot plays that mix over what it already plays.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Engine {

class AudioClip;
class TypeRegistry;

class AudioSystem final : public RuntimeModule {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    /// The device backend unless `headless`; the null backend when headless or no device opens
    /// (the reason is written to the log).
    static std::unique_ptr<AudioSystem> Create(bool headless);
    /// The device backend when `device` holds one (SdlMixerBackend::Open, which may run on another
    /// thread); else the null backend, with `error`, why the device did not open, written to the log.
    static std::unique_ptr<AudioSystem> WithDevice(std::unique_ptr<SdlMixerBackend> device, const std::string& error);

    AudioBackend& Backend() { return *backend_; }
    /// The current runtime's audio system, or null when it has none.
    static AudioSystem* Find();

    void LateFrame() override;

private:
    std::unique_ptr<AudioBackend> backend_;
};

class AudioSource : public Component {
public:
    /// The clip Play() starts; none while empty or destroyed.
    Handle<AudioClip> clip;

    float Volume() const { return volume_; }
    void SetVolume(float volume);
    bool Mute() const { return mute_; }
    /// A muted source keeps playing, silently; unmuting makes its playing sounds heard again.
    void SetMute(bool mute);

    /// Plays `oneShot` once over whatever this source already plays, at volume × `volumeScale`.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    /// The same for a clip that may be absent: nothing plays for null.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);
    /// Starts `clip`, replacing the clip Play() started before (one-shots keep playing).
    void Play();
    /// Stops everything this source plays.
    void Stop();
    /// Whether any sound of this source is still playing.
    bool IsPlaying() const;
    /// Names its fields and operations for content (engine/audio/AudioTypes.h).
    static void Register(TypeRegistry& registry);

protected:
    void OnDestroyed() override;

private:
    struct Voice {
        VoiceId id;
        float scale;
    };
    float EffectiveVolume(float scale) const;
    void Prune() const;

    float volume_ = 1.0f;
    bool mute_ = false;
    VoiceId main_ = 0;
    mutable std::vector<Voice> voices_;
};

}  // namespace Engine
