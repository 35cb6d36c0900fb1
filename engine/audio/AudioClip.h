#pragma once
// AudioClip: mono 16-bit samples kept in memory. The game's sounds are synthesised, so it needs no
// sound files. A clip is a data asset: content declares one by naming the synthesised sound in
// `synth`; activation checks the name, and the samples are made the first time they are asked for, so
// a run that never hears a clip (headless) never pays for making it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

class TypeRegistry;

class AudioClip : public DataAsset {
public:
    /// An empty clip; content sets `synth` before activation.
    AudioClip() = default;
    AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples);

    /// Name of the synthesised sound this clip holds ("slice", "chop", ...), for content.
    std::string synth;

    int SampleRate() const { return sampleRate_; }
    /// The samples, synthesised on first use for a content clip.
    const std::vector<std::int16_t>& Samples() const;
    /// Number of samples, known without synthesising them.
    std::size_t SampleCount() const { return pendingSynth_ ? pendingCount_ : samples_.size(); }
    /// Length in seconds.
    double Length() const { return static_cast<double>(SampleCount()) / sampleRate_; }
    /// The clip as a complete RIFF/WAVE file, for backends that load from memory.
    std::vector<std::uint8_t> ToWav() const;
    /// Names its fields and operations for content (engine/audio/AudioTypes.h).
    static void Register(TypeRegistry& registry);

protected:
    /// Takes `synth`, when set, as the clip's sound; throws std::invalid_argument for an unknown name.
    void OnActivated() override;

private:
    int sampleRate_ = 44100;
    // Made on first use from synthName_ while pendingSynth_ is set; the engine runs on one thread.
    mutable std::vector<std::int16_t> samples_;
    mutable bool pendingSynth_ = false;
    std::size_t pendingCount_ = 0;
    std::string synthName_;
};

/// Sample rate of the synthesised clips.
inline constexpr int kSynthSampleRate = 44100;

/// The names of the synthesised clips: "slice", "chop", "coin", "tap", "win", "lose".
const std::vector<std::string>& SynthesizedClipNames();
/// One synthesised clip by name; throws std::invalid_argument for an unknown name. Deterministic.
std::shared_ptr<AudioClip> SynthesizeClip(const std::string& name);
/// The number of samples SynthesizeClip(name) makes, without making them; throws as it does.
std::size_t SynthesizedSampleCount(const std::string& name);
/// Every synthesised clip, by name.
std::map<std::string, std::shared_ptr<AudioClip>> SynthesizeAllClips();

}  // namespace Engine
