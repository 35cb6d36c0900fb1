/*
 * Links each source's sounds to the single backend owned by the current runtime's audio module. A
 * source holds voice ids with the scale each was started at, not the sounds, so a later volume or
 * mute change can be worked out again for each voice still playing. The backend alone knows when a
 * voice has ended; the source drops finished ids when Prune asks about them. The system is looked
 * up anew for each operation, so without a runtime or audio module nothing sounds.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
}

std::unique_ptr<AudioSystem> AudioSystem::Create(bool headless) {
    if (headless) return std::make_unique<AudioSystem>(std::make_unique<NullAudioBackend>());
    std::string error;
    auto device = SdlMixerBackend::Open(&error);
    return WithDevice(std::move(device), error);
}

std::unique_ptr<AudioSystem> AudioSystem::WithDevice(std::unique_ptr<SdlMixerBackend> device, const std::string& error) {
    if (device) return std::make_unique<AudioSystem>(std::move(device));
    Log::Warning("no audio device (" + error + "); sound is off");
    return std::make_unique<AudioSystem>(std::make_unique<NullAudioBackend>());
}

AudioSystem* AudioSystem::Find() {
    if (!Runtime::HasCurrent()) return nullptr;
    return Runtime::Current().FindModule<AudioSystem>();
}

void AudioSystem::LateFrame() { backend_->Advance(Time::UnscaledDeltaTime()); }

float AudioSource::EffectiveVolume(float scale) const {
    // Content sets the volume field directly, so it is clamped here as well.
    return mute_ || std::isnan(volume_) ? 0.0f : std::clamp(volume_, 0.0f, 1.0f) * scale;
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    // Passing the unchanged flag sends the new volume to the voices already playing.
    SetMute(mute_);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    AudioSystem* system = AudioSystem::Find();
    if (!system) return;
    Prune();
    for (const Voice& v : voices_) system->Backend().SetVolume(v.id, EffectiveVolume(v.scale));
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (oneShot) PlayOneShot(*oneShot, volumeScale);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    AudioSystem* system = AudioSystem::Find();
    if (!system) return;
    Prune();
    volumeScale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
    // A muted source still starts its voice, at volume 0, so unmuting brings it in partway
    // through. Id 0 means nothing started and is not kept.
    if (const VoiceId id = system->Backend().Play(oneShot, EffectiveVolume(volumeScale))) voices_.push_back({id, volumeScale});
}

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::Find();
    const AudioClip* current = clip.Get();
    if (!system || !current) return;
    Prune();
    if (main_) {
        system->Backend().Stop(main_);
        std::erase_if(voices_, [this](const Voice& v) { return v.id == main_; });
    }
    // A failed start leaves 0 here, so the next call has nothing to stop.
    main_ = system->Backend().Play(*current, EffectiveVolume(1.0f));
    if (main_) voices_.push_back({main_, 1.0f});
}

void AudioSource::Stop() {
    if (AudioSystem* system = AudioSystem::Find())
        for (const Voice& v : voices_) system->Backend().Stop(v.id);
    voices_.clear();
    main_ = 0;
}

bool AudioSource::IsPlaying() const {
    Prune();
    return !voices_.empty();
}

void AudioSource::Prune() const {
    AudioSystem* system = AudioSystem::Find();
    if (!system) {
        voices_.clear();
        return;
    }
    std::erase_if(voices_, [system](const Voice& v) { return !system->Backend().IsPlaying(v.id); });
}

void AudioSource::OnDestroyed() { Stop(); }

}  // namespace Engine
