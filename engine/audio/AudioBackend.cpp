/*
 * Both backends number voices upwards from 1, so an old id never comes to mean a newer sound.
 * Without a device, a voice is a countdown of its clip's length, moved on by Advance. With one, a
 * voice is the id last written for a mixer channel, and the mixer says whether that channel still
 * plays. Converted sounds are cached by clip id, made at the first play and shared by later ones.
 */
#include "engine/audio/AudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/core/Errors.h"

namespace Engine {
namespace {
constexpr int kChannels = 32;
// Scales 0..1 to the mixer's whole steps, 0 to 128: 0.5 becomes 64, and 0.3 becomes 38 (from
// 38.4).
int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

NullAudioBackend::NullAudioBackend() {
    // Room made once, so that playing in a run does not allocate.
    voices_.reserve(64);
    plays_.reserve(kPlaysKept);
}

VoiceId NullAudioBackend::Play(const AudioClip& clip, float volume) {
    // Only the length matters here, so a synthesised clip is never made.
    if (clip.SampleCount() == 0) return 0;
    // Dropping half at once makes the shift rare: the 1025th play removes the oldest 512 records
    // and leaves 513 with its own, so the next shift is 512 plays later.
    if (plays_.size() == kPlaysKept) plays_.erase(plays_.begin(), plays_.begin() + kPlaysKept / 2);
    plays_.push_back({clip.Name(), std::clamp(volume, 0.0f, 1.0f)});
    const VoiceId id = next_++;
    voices_.push_back({id, clip.Length(), std::clamp(volume, 0.0f, 1.0f)});
    return id;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
    const auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
    if (it != voices_.end()) it->volume = std::clamp(volume, 0.0f, 1.0f);
}

void NullAudioBackend::Stop(VoiceId voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudioBackend::Advance(double seconds) {
    // A 0.05 s clip stepped by 0.016 s has 0.002 s left after three steps and ends on the fourth.
    for (Voice& v : voices_) v.remaining -= seconds;
    std::erase_if(voices_, [](const Voice& v) { return v.remaining <= 0; });
}

float NullAudioBackend::VolumeOf(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->volume : 0.0f;
}

struct SdlMixerBackend::Chunk {
    // Tells whether the clip still exists, which decides if the cached sound may be dropped.
    Handle<const AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
    ~Chunk() {
        if (chunk) detail::Mixer().FreeChunk(chunk);  // halts any channel still playing it
    }
};

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(std::string* error) {
    try {
        // Called only to find out whether the mixer can be used, so that its exception becomes a
        // null result with a message.
        detail::Mixer();
    } catch (const EngineError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (detail::Mixer().OpenAudio(kSynthSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = SDL_GetError();  // the mixer reports through SDL
        // Undoes the successful init above, since no backend exists whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    detail::Mixer().AllocateChannels(kChannels);
    std::unique_ptr<SdlMixerBackend> backend(new SdlMixerBackend());
    // One entry per channel, as Play indexes this by channel number; 0 marks a channel that has
    // started nothing.
    backend->channelVoice_.assign(kChannels, 0);
    return backend;
}

SdlMixerBackend::~SdlMixerBackend() {
    detail::Mixer().HaltChannel(-1);
    // Freed by hand while the device is still open; left to member destruction, the chunks would
    // go only after CloseAudio.
    chunks_.clear();
    detail::Mixer().CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

VoiceId SdlMixerBackend::Play(const AudioClip& clip, float volume) {
    if (clip.Samples().empty()) return 0;
    // Chunks of clips that are gone are dropped once no channel plays them any more.
    std::erase_if(chunks_, [](const auto& entry) {
        if (entry.second->clip.Alive()) return false;
        // Freeing a chunk halts its channels, so a sound outliving its clip must finish first.
        // Playing is asked as well because a channel goes on reporting its last chunk after it
        // ends.
        for (int c = 0; c < kChannels; ++c)
            if (detail::Mixer().Playing(c) && detail::Mixer().GetChunk(c) == entry.second->chunk) return false;
        return true;
    });
    auto& slot = chunks_[clip.Id()];
    if (!slot) {
        slot = std::make_unique<Chunk>();
        slot->clip = Handle<const AudioClip>(clip);
        const std::vector<std::uint8_t> wav = clip.ToWav();
        // The mixer converts the file to the device's format as it loads it.
        slot->chunk = detail::Mixer().LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        if (!slot->chunk) return 0;
    }
    // Channel -1 asks for any free one and 0 means no repeats. With all 32 busy the result is -1
    // and the play is refused, cutting off no older sound.
    const int channel = detail::Mixer().PlayChannel(-1, slot->chunk, 0);
    if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;
    // Set on each play, since a channel keeps the volume of the sound it had before.
    detail::Mixer().Volume(channel, MixVolume(volume));
    const VoiceId id = next_++;
    channelVoice_[static_cast<std::size_t>(channel)] = id;
    return id;
}

int SdlMixerBackend::ChannelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    // An id stays listed after its sound ends, so the channel must also be playing. If voice 7
    // ends on channel 3 and voice 9 then starts there, 7 is found nowhere and calls for it do
    // nothing.
    for (std::size_t c = 0; c < channelVoice_.size(); ++c)
        if (channelVoice_[c] == voice && detail::Mixer().Playing(static_cast<int>(c))) return static_cast<int>(c);
    return -1;
}

void SdlMixerBackend::SetVolume(VoiceId voice, float volume) {
    if (const int c = ChannelOf(voice); c >= 0) detail::Mixer().Volume(c, MixVolume(volume));
}

void SdlMixerBackend::Stop(VoiceId voice) {
    if (const int c = ChannelOf(voice); c >= 0) detail::Mixer().HaltChannel(c);
}

bool SdlMixerBackend::IsPlaying(VoiceId voice) const { return ChannelOf(voice) >= 0; }

int SdlMixerBackend::ActiveVoiceCount() const { return detail::Mixer().Playing(-1); }

}  // namespace Engine
