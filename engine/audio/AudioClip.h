#pragma once
// AudioClip: mono 16-bit samples kept in memory. The game's sounds are synthesised at start-up, so
// it needs no sound files. A clip is a data asset: content declares one by naming the synthesised
// sound in `synth`, and the samples are made when the asset is activated.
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
    const std::vector<std::int16_t>& Samples() const { return samples_; }
    /// Length in seconds.
    double Length() const { return static_cast<double>(samples_.size()) / sampleRate_; }
    /// The clip as a complete RIFF/WAVE file, for backends that load from memory.
    std::vector<std::uint8_t> ToWav() const;
    /// Names its fields and operations for content (engine/audio/AudioTypes.h).
    static void Register(TypeRegistry& registry);

protected:
    /// Fills the samples from `synth` when it is set; throws std::invalid_argument for an unknown name.
    void OnActivated() override;

private:
    int sampleRate_ = 44100;
    std::vector<std::int16_t> samples_;
};

/// Sample rate of the synthesised clips.
inline constexpr int kSynthSampleRate = 44100;

/// The names of the synthesised clips: "slice", "chop", "coin", "tap", "win", "lose".
const std::vector<std::string>& SynthesizedClipNames();
/// One synthesised clip by name; throws std::invalid_argument for an unknown name. Deterministic.
std::shared_ptr<AudioClip> SynthesizeClip(const std::string& name);
/// Every synthesised clip, by name.
std::map<std::string, std::shared_ptr<AudioClip>> SynthesizeAllClips();

}  // namespace Engine
