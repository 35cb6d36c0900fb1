#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Engine {
namespace {

constexpr double kTau = 6.283185307179586;

// A tiny xorshift generator: synthesis must not disturb the engine's shared random sequence.
struct NoiseSource {
    std::uint32_t state;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

std::size_t SamplesFor(double seconds) { return static_cast<std::size_t>(seconds * kSynthSampleRate); }

// A template rather than std::function: the sample function runs once per sample.
template <class SampleFn>
std::vector<std::int16_t> Render(double seconds, SampleFn&& fn) {
    const std::size_t n = SamplesFor(seconds);
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthSampleRate;
        // A 5 ms fade at both ends avoids clicks.
        const double edge = std::min({1.0, t / 0.005, (seconds - t) / 0.005});
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(fn(t) * edge, -1.0, 1.0) * 32000.0));
    }
    return out;
}

double Decay(double t, double rate) { return std::exp(-t * rate); }

// A note of `freq` Hz starting at `start`, lasting `length`, with a soft attack and exponential decay.
double Note(double t, double start, double length, double freq, double decay) {
    if (t < start || t > start + length) return 0;
    const double u = t - start;
    return std::sin(kTau * freq * u) * Decay(u, decay) * std::min(1.0, u / 0.004);
}

std::vector<std::int16_t> Slice(double seconds) {
    NoiseSource noise{0x9e3779b9u};
    double lowpass = 0;
    // A swish: noise through a one-pole filter whose cutoff sweeps up, plus a faint ring.
    return Render(seconds, [&](double t) {
        const double alpha = 0.08 + 0.6 * (t / seconds);
        lowpass += alpha * (noise.Next() - lowpass);
        return 0.7 * lowpass * Decay(t, 14) + 0.15 * std::sin(kTau * 2400 * t) * Decay(t, 30);
    });
}

std::vector<std::int16_t> Chop(double seconds) {
    NoiseSource noise{0x1234567u};
    // A thud: a falling low tone plus a short burst of noise.
    return Render(seconds, [&](double t) {
        const double freq = 180 - 300 * t;
        return 0.8 * std::sin(kTau * freq * t) * Decay(t, 22) + 0.35 * noise.Next() * Decay(t, 60);
    });
}

std::vector<std::int16_t> Coin(double seconds) {
    return Render(seconds, [](double t) { return 0.5 * Note(t, 0, 0.08, 988, 20) + 0.5 * Note(t, 0.07, 0.28, 1319, 9); });
}

std::vector<std::int16_t> Tap(double seconds) {
    return Render(seconds, [](double t) { return 0.6 * std::sin(kTau * 1200 * t) * Decay(t, 70); });
}

std::vector<std::int16_t> Win(double seconds) {
    // A rising major arpeggio: C5 E5 G5 C6.
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    return Render(seconds, [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i) v += 0.35 * Note(t, i * 0.12, 0.9 - i * 0.12, notes[i], 5);
        return v;
    });
}

std::vector<std::int16_t> Lose(double seconds) {
    // A falling minor third, slightly detuned, with a slow decay.
    return Render(seconds, [](double t) {
        const double freq = t < 0.3 ? 392.0 : 311.13;
        const double start = t < 0.3 ? 0.0 : 0.3;
        return 0.45 * (Note(t, start, 0.5, freq, 4) + Note(t, start, 0.5, freq * 1.01, 4)) * (1.0 - 0.6 * t);
    });
}

struct Recipe {
    const char* name;
    double seconds;
    std::vector<std::int16_t> (*make)(double seconds);
};

constexpr Recipe kRecipes[] = {{"slice", 0.22, Slice}, {"chop", 0.18, Chop}, {"coin", 0.35, Coin},
                               {"tap", 0.06, Tap},     {"win", 0.9, Win},     {"lose", 0.8, Lose}};

const Recipe& RecipeFor(const std::string& name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return r;
    throw std::invalid_argument("unknown synthesised clip: " + name);
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples)
    : sampleRate_(sampleRate), samples_(std::move(samples)) {
    SetName(std::move(name));
    if (sampleRate_ <= 0) throw std::invalid_argument("audio clip " + Name() + ": sample rate must be positive");
}

void AudioClip::OnActivated() {
    if (synth.empty()) return;
    pendingCount_ = SynthesizedSampleCount(synth);  // refuses an unknown name now, not at first play
    synthName_ = synth;
    sampleRate_ = kSynthSampleRate;
    samples_.clear();
    pendingSynth_ = true;
}

const std::vector<std::int16_t>& AudioClip::Samples() const {
    if (pendingSynth_) {
        const Recipe& recipe = RecipeFor(synthName_);
        samples_ = recipe.make(recipe.seconds);
        pendingSynth_ = false;
    }
    return samples_;
}

std::vector<std::uint8_t> AudioClip::ToWav() const {
    const auto dataBytes = static_cast<std::uint32_t>(Samples().size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    PutLe(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);  // mono
    PutLe(out, static_cast<std::uint32_t>(sampleRate_), 4);
    PutLe(out, static_cast<std::uint32_t>(sampleRate_) * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    tag("data");
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : Samples()) PutLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

const std::vector<std::string>& SynthesizedClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : kRecipes) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

std::shared_ptr<AudioClip> SynthesizeClip(const std::string& name) {
    const Recipe& recipe = RecipeFor(name);
    return std::make_shared<AudioClip>(name, kSynthSampleRate, recipe.make(recipe.seconds));
}

std::size_t SynthesizedSampleCount(const std::string& name) { return SamplesFor(RecipeFor(name).seconds); }

std::map<std::string, std::shared_ptr<AudioClip>> SynthesizeAllClips() {
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
    for (const std::string& name : SynthesizedClipNames()) clips.emplace(name, SynthesizeClip(name));
    return clips;
}

}  // namespace Engine
