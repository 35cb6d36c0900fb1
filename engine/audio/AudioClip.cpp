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
    double lowpass = 0;
    // A thunk: a sine falling from about 90 to 50 Hz over 80 ms, and the knock of the board's wood.
    double phase = 0;
    return Render(seconds, [&](double t) {
        const double freq = 50 + 40 * std::exp(-t / 0.04);
        phase += kTau * freq / kSynthSampleRate;
        lowpass += 0.35 * (noise.Next() - lowpass);
        const double knock = 0.5 * std::sin(kTau * 420 * t) * Decay(t, 55) + 0.4 * lowpass * Decay(t, 90);
        return 0.9 * std::sin(phase) * Decay(t, 14) + knock;
    });
}

// Cut sounds shaped per food: wet and soft, crunchy, muffled.
std::vector<std::int16_t> CutWet(double seconds) {
    NoiseSource noise{0x51ed270bu};
    double lowpass = 0;
    double phase = 0;
    // Low-passed noise with a squelch whose pitch drops.
    return Render(seconds, [&](double t) {
        lowpass += 0.12 * (noise.Next() - lowpass);
        phase += kTau * (520 - 1400 * t) / kSynthSampleRate;
        return 1.6 * lowpass * Decay(t, 16) + 0.25 * std::sin(phase) * Decay(t, 24);
    });
}

std::vector<std::int16_t> CutCrunch(double seconds) {
    NoiseSource noise{0x2545f491u};
    double low = 0, lower = 0;
    // Band-passed clicks: noise bursts every 18 ms, each dying fast.
    return Render(seconds, [&](double t) {
        const double n = noise.Next();
        low += 0.5 * (n - low);
        lower += 0.08 * (n - lower);
        const double click = std::exp(-std::fmod(t, 0.018) * 420);
        return 1.4 * (low - lower) * click * Decay(t, 9);
    });
}

std::vector<std::int16_t> CutSoft(double seconds) {
    NoiseSource noise{0x6c8e9cf5u};
    double lowpass = 0;
    // A muffled swish: heavily low-passed noise swelling and fading.
    return Render(seconds, [&](double t) {
        lowpass += 0.05 * (noise.Next() - lowpass);
        const double swell = std::min(1.0, t / 0.03);
        return 2.4 * lowpass * swell * Decay(t, 12);
    });
}

std::vector<std::int16_t> Clang(double seconds) {
    // Metal: inharmonic partials of a struck plate, the high ones dying first.
    const double partials[] = {523.0, 1312.0, 1997.0, 2879.0, 3721.0};
    const double decays[] = {5.0, 8.0, 11.0, 15.0, 20.0};
    return Render(seconds, [&](double t) {
        double v = 0;
        for (int i = 0; i < 5; ++i) v += 0.22 * std::sin(kTau * partials[i] * t) * Decay(t, decays[i]);
        return v * std::min(1.0, t / 0.002);
    });
}

std::vector<std::int16_t> Sparkle(double seconds) {
    // A shimmer: quick high notes climbing, each ringing on.
    const double notes[] = {1568.0, 2093.0, 2637.0, 3136.0, 4186.0};
    return Render(seconds, [&](double t) {
        double v = 0;
        for (int i = 0; i < 5; ++i) v += 0.22 * Note(t, i * 0.05, 0.5, notes[i], 7);
        return v;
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

constexpr Recipe kRecipes[] = {{"slice", 0.22, Slice},        {"chop", 0.18, Chop},         {"coin", 0.35, Coin},
                               {"tap", 0.06, Tap},            {"win", 0.9, Win},            {"lose", 0.8, Lose},
                               {"cutWet", 0.2, CutWet},       {"cutCrunch", 0.16, CutCrunch}, {"cutSoft", 0.18, CutSoft},
                               {"clang", 0.7, Clang},         {"sparkle", 0.6, Sparkle}};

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
