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
    SetMute(mute_);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    AudioSystem* system = AudioSystem::Find();
    if (!system) return;
    Prune();
    for (std::size_t i = 0; i < voiceCount_; ++i) system->Backend().SetVolume(voices_[i].id, EffectiveVolume(voices_[i].scale));
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (oneShot) PlayOneShot(*oneShot, volumeScale);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    AudioSystem* system = AudioSystem::Find();
    if (!system) return;
    Prune();
    volumeScale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
    if (const VoiceId id = system->Backend().Play(oneShot, EffectiveVolume(volumeScale))) Keep(*system, {id, volumeScale});
}

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::Find();
    const AudioClip* current = clip.Get();
    if (!system || !current) return;
    Prune();
    if (main_) {
        system->Backend().Stop(main_);
        Forget(main_);
    }
    main_ = system->Backend().Play(*current, EffectiveVolume(1.0f));
    if (main_) Keep(*system, {main_, 1.0f});
}

void AudioSource::Stop() {
    if (AudioSystem* system = AudioSystem::Find())
        for (std::size_t i = 0; i < voiceCount_; ++i) system->Backend().Stop(voices_[i].id);
    voiceCount_ = 0;
    main_ = 0;
}

bool AudioSource::IsPlaying() const {
    Prune();
    return voiceCount_ > 0;
}

void AudioSource::Prune() const {
    AudioSystem* system = AudioSystem::Find();
    if (!system) {
        voiceCount_ = 0;
        return;
    }
    const auto end = std::remove_if(voices_.begin(), voices_.begin() + static_cast<std::ptrdiff_t>(voiceCount_),
                                    [system](const Voice& v) { return !system->Backend().IsPlaying(v.id); });
    voiceCount_ = static_cast<std::size_t>(end - voices_.begin());
}

void AudioSource::Keep(AudioSystem& system, Voice voice) {
    if (voiceCount_ == kMaxVoices) {
        // The oldest one-shot makes way; the clip Play() started keeps playing.
        const auto oldest = std::find_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return v.id != main_; });
        system.Backend().Stop(oldest->id);
        Forget(oldest->id);
    }
    voices_[voiceCount_++] = voice;
}

void AudioSource::Forget(VoiceId id) {
    const auto end = std::remove_if(voices_.begin(), voices_.begin() + static_cast<std::ptrdiff_t>(voiceCount_),
                                    [id](const Voice& v) { return v.id == id; });
    voiceCount_ = static_cast<std::size_t>(end - voices_.begin());
}

void AudioSource::OnDestroyed() { Stop(); }

}  // namespace Engine
