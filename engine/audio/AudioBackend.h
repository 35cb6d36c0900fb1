#pragma once
// Audio backends: the device (SDL2_mixer) or none (headless, or when no device opens). Every backend
// mixes: a new voice plays over the ones already playing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class AudioClip;

/// Identifies one playing sound; 0 means "not playing".
using VoiceId = std::uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view Name() const = 0;
    /// Starts `clip` at `volume` (0..1) over whatever plays; 0 when it could not start (an empty clip).
    /// The backend keeps its own copy of the sound: the clip may go away while it plays.
    virtual VoiceId Play(const AudioClip& clip, float volume) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual int ActiveVoiceCount() const = 0;
    /// Lets `seconds` of real time pass (the device keeps its own time and ignores it).
    virtual void Advance(double /*seconds*/) {}
};

/// Plays nothing, but keeps voices for their clip's length and records every play, so headless runs
/// and tests see what would be heard.
class NullAudioBackend final : public AudioBackend {
public:
    struct PlayRecord {
        std::string clip;
        float volume;
    };

    NullAudioBackend();
    std::string_view Name() const override { return "null"; }
    VoiceId Play(const AudioClip& clip, float volume) override;
    void SetVolume(VoiceId voice, float volume) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override { return Find(voice) != nullptr; }
    int ActiveVoiceCount() const override { return static_cast<int>(voices_.size()); }
    void Advance(double seconds) override;

    /// The plays so far, in order (the most recent kPlaysKept of a long run).
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    static constexpr std::size_t kPlaysKept = 1024;
    /// Current volume of a playing voice (0 when it is not playing).
    float VolumeOf(VoiceId voice) const;

private:
    struct Voice {
        VoiceId id;
        double remaining;
        float volume;
    };
    const Voice* Find(VoiceId voice) const;
    // A few voices at a time: a list walked in full costs less than a map's node per play.
    std::vector<Voice> voices_;
    std::vector<PlayRecord> plays_;
    VoiceId next_ = 1;
};

/// The SDL2_mixer device backend.
class SdlMixerBackend final : public AudioBackend {
public:
    /// Opens the default device; null (with `error` set) when none can be opened.
    static std::unique_ptr<SdlMixerBackend> Open(std::string* error = nullptr);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    std::string_view Name() const override { return "sdl_mixer"; }
    VoiceId Play(const AudioClip& clip, float volume) override;
    void SetVolume(VoiceId voice, float volume) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    int ActiveVoiceCount() const override;

private:
    SdlMixerBackend() = default;
    struct Chunk;
    int ChannelOf(VoiceId voice) const;

    std::map<std::uint64_t, std::unique_ptr<Chunk>> chunks_;  // by clip id, never reused
    std::vector<VoiceId> channelVoice_;  // the voice each mixer channel last started
    VoiceId next_ = 1;
};

}  // namespace Engine
