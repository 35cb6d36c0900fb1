/*
 * Checks sound from clip synthesis up to playback, without needing a sound device. Clips are made
 * from a name, either directly or by activating a content clip that carries it, and their samples
 * are compared. Playback runs from an AudioSource through the runtime's AudioSystem into a
 * NullAudioBackend, which records what was started and ends voices as simulated time passes, so
 * the tests ask the backend what would be heard. The last tests cover which backend is chosen and
 * how clips and sources are read through the type registry.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"

#include <nlohmann/json.hpp>
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace Engine;

namespace {

// Root mean square of the samples, scaled so that full scale is 1: a clip held at 328 gives 328 /
// 32768, about 0.01. An empty clip divides zero by zero, and the resulting NaN fails the
// greater-than check that uses this.
double Rms(const AudioClip& clip) {
    double sum = 0;
    for (std::int16_t s : clip.Samples()) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(clip.Samples().size())) / 32768.0;
}

// A runtime with a null audio system and one entity carrying a source.
class AudioFixture : public ::testing::Test {
protected:
    // The unchecked cast to NullAudioBackend holds because the system is built around one in the
    // same expression; putting another backend there means changing the cast and the member type
    // too.
    AudioFixture()
        : backend(static_cast<NullAudioBackend&>(
              runtime.AddModule(std::make_unique<AudioSystem>(std::make_unique<NullAudioBackend>())).Backend())),
          entity(runtime.Scenes().CreateScene("Test").CreateEntity("Speaker")),
          source(entity.AddComponent<AudioSource>()) {}

    // Must stay the first member: the references below point into it and are bound in declaration
    // order.
    Runtime runtime;
    NullAudioBackend& backend;
    Entity& entity;
    AudioSource& source;
    // The fixture owns the clips, so the plain pointers that tests put in source.clip stay valid
    // for the whole test body.
    std::shared_ptr<AudioClip> slice = SynthesizeClip("slice");
    std::shared_ptr<AudioClip> win = SynthesizeClip("win");
};

}  // namespace

TEST(SynthesizedClips, EveryNamedClipIsAudibleShortAndDeterministic) {
    const auto clips = SynthesizeAllClips();
    ASSERT_EQ(clips.size(), SynthesizedClipNames().size());
    for (const std::string name : {"slice", "chop", "coin", "tap", "win", "lose"}) {
        ASSERT_TRUE(clips.contains(name)) << name;
        const AudioClip& clip = *clips.at(name);
        EXPECT_EQ(clip.Name(), name);
        EXPECT_EQ(clip.SampleRate(), kSynthSampleRate);
        EXPECT_GT(clip.Length(), 0.03) << name;
        EXPECT_LT(clip.Length(), 1.5) << name;
        EXPECT_GT(Rms(clip), 0.01) << name << " is silent";
        // The ends fade, so a clip never starts or stops with a click.
        EXPECT_LT(std::abs(clip.Samples().front()), 200) << name;
        // 200 is about 0.6 percent of the 32768 full scale.
        EXPECT_LT(std::abs(clip.Samples().back()), 200) << name;
        // A second synthesis must match sample for sample, so a synthesizer that drew on the clock
        // or an unseeded random source would fail here.
        EXPECT_EQ(SynthesizeClip(name)->Samples(), clip.Samples()) << name;
    }
    EXPECT_NE(clips.at("win")->Samples(), clips.at("lose")->Samples());
    EXPECT_THROW(SynthesizeClip("trumpet"), std::invalid_argument);
}

TEST(SynthesizedClips, ContentClipIsMadeFromItsSynthNameOnActivation) {
    AudioClip clip;
    clip.synth = "coin";
    EXPECT_TRUE(clip.Samples().empty());
    clip.Activate();
    EXPECT_EQ(clip.Samples(), SynthesizeClip("coin")->Samples());

    AudioClip unknown;
    unknown.synth = "kazoo";
    // Setting an unknown name is accepted; the throw comes only when the clip is activated.
    EXPECT_THROW(unknown.Activate(), std::invalid_argument);
}

TEST(SynthesizedClips, AContentClipKnowsItsLengthBeforeItsSamplesAreMade) {
    // Headless runs only ask for the length; it must be the length of the samples when they are made.
    for (const std::string& name : SynthesizedClipNames()) {
        AudioClip clip;
        clip.synth = name;
        clip.Activate();
        const auto made = SynthesizeClip(name);
        // Count and length are asked before ToWav and Samples want the sample data. Moving those
        // calls up would no longer show that the length is known beforehand.
        EXPECT_EQ(clip.SampleCount(), made->Samples().size()) << name;
        EXPECT_DOUBLE_EQ(clip.Length(), made->Length()) << name;
        EXPECT_EQ(clip.ToWav(), made->ToWav()) << name;
        EXPECT_EQ(clip.SampleCount(), clip.Samples().size()) << name;
    }
}

TEST_F(AudioFixture, TheNullBackendPlaysAContentClipForItsLength) {
    AudioClip clip;
    clip.synth = "tap";
    clip.Activate();
    source.PlayOneShot(clip);
    ASSERT_EQ(backend.Plays().size(), 1u);
    // Time is advanced on the backend directly, with no frames run: 0.9 of the length leaves the
    // voice playing, and 0.2 more brings it to 1.1, past the end.
    backend.Advance(clip.Length() * 0.9);
    EXPECT_TRUE(source.IsPlaying());
    backend.Advance(clip.Length() * 0.2);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(SynthesizedClips, WavHeaderDescribesTheSamples) {
    const auto clip = SynthesizeClip("tap");
    const auto wav = clip->ToWav();
    // A 44-byte header, then two bytes per sample: 1000 samples would give 2044 bytes.
    ASSERT_EQ(wav.size(), 44 + clip->Samples().size() * 2);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
    // The sample rate sits at byte 24 of the header and the first sample at byte 44. Copying the
    // bytes out avoids reading through a misaligned pointer.
    std::uint32_t rate = 0;
    std::memcpy(&rate, wav.data() + 24, 4);  // the test machine is little-endian, like the format
    EXPECT_EQ(rate, static_cast<std::uint32_t>(kSynthSampleRate));
    std::int16_t first = 0;
    std::memcpy(&first, wav.data() + 44, 2);
    EXPECT_EQ(first, clip->Samples()[0]);
}

TEST_F(AudioFixture, OneShotsMixOverWhatIsPlaying) {
    source.PlayOneShot(*win);
    source.PlayOneShot(*slice);
    EXPECT_EQ(backend.ActiveVoiceCount(), 2);
    ASSERT_EQ(backend.Plays().size(), 2u);
    EXPECT_EQ(backend.Plays()[0].clip, "win");
    EXPECT_EQ(backend.Plays()[1].clip, "slice");
    EXPECT_TRUE(source.IsPlaying());

    // The slice ends first; the longer win clip keeps playing.
    runtime.RunFor(slice->Length() + 0.05, 1.0f / 60.0f);
    EXPECT_EQ(backend.ActiveVoiceCount(), 1);
    runtime.RunFor(win->Length(), 1.0f / 60.0f);
    EXPECT_EQ(backend.ActiveVoiceCount(), 0);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioFixture, MutedSourceStillPlaysSilentlyAndUnmuteRestoresVolume) {
    source.SetVolume(0.8f);
    source.SetMute(true);
    source.PlayOneShot(*win, 0.5f);
    ASSERT_EQ(backend.Plays().size(), 1u);
    EXPECT_FLOAT_EQ(backend.Plays()[0].volume, 0);
    EXPECT_TRUE(source.IsPlaying());

    source.SetMute(false);
    // Voice 1 is the first one started. Its own scale of 0.5 survived the mute, so unmuting gives
    // 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(backend.VolumeOf(1), 0.4f);
    source.SetMute(true);
    EXPECT_FLOAT_EQ(backend.VolumeOf(1), 0);
}

TEST_F(AudioFixture, PlayReplacesItsOwnClipButNotOneShots) {
    source.clip = win.get();
    source.PlayOneShot(*slice);
    source.Play();
    source.Play();
    // Plays is a history of starts, so the replaced win still counts there, while the active count
    // has dropped it.
    EXPECT_EQ(backend.Plays().size(), 3u);
    EXPECT_EQ(backend.ActiveVoiceCount(), 2);  // the slice and the second win
    // Stop ends one-shots as well as the source's own clip.
    source.Stop();
    EXPECT_EQ(backend.ActiveVoiceCount(), 0);
}

TEST_F(AudioFixture, AFullVoiceListStopsTheOldestOneShotButKeepsTheMainClip) {
    source.clip = win.get();
    source.Play();
    // Together with the main clip this starts one voice more than fits. With a limit of 4, voices
    // 1 to 5 would start, 2 would be stopped, and 1, 3, 4 and 5 would remain.
    for (std::size_t i = 0; i < AudioSource::kMaxVoices; ++i) source.PlayOneShot(*slice);
    // The main clip and the last kMaxVoices - 1 one-shots play; the first one-shot made way.
    EXPECT_EQ(backend.ActiveVoiceCount(), static_cast<int>(AudioSource::kMaxVoices));
    EXPECT_TRUE(backend.IsPlaying(1));
    EXPECT_FALSE(backend.IsPlaying(2));
    EXPECT_TRUE(backend.IsPlaying(3));
    source.Stop();  // every voice the source still knows stops
    EXPECT_EQ(backend.ActiveVoiceCount(), 0);
}

TEST_F(AudioFixture, VolumeIsClampedAndNullClipsIgnored) {
    source.SetVolume(3);
    EXPECT_FLOAT_EQ(source.Volume(), 1);
    source.SetVolume(-1);
    EXPECT_FLOAT_EQ(source.Volume(), 0);
    source.PlayOneShot(nullptr);
    source.Play();  // no clip set
    EXPECT_TRUE(backend.Plays().empty());
}

TEST_F(AudioFixture, ClipMayGoAwayWhileItPlaysAndEmptyClipsDoNotPlay) {
    auto coin = SynthesizeClip("coin");
    source.clip = coin.get();
    source.Play();
    coin.reset();  // the clip object is destroyed; the sound plays on
    EXPECT_TRUE(source.IsPlaying());
    source.Play();  // the clip handle is dead now: nothing new starts
    EXPECT_EQ(backend.Plays().size(), 1u);

    // Neither a synth name nor samples, so there is nothing to play and the history stays at one.
    AudioClip silent;
    source.PlayOneShot(silent);
    EXPECT_EQ(backend.Plays().size(), 1u);
}

TEST_F(AudioFixture, DestroyingTheSourceStopsItsSounds) {
    source.PlayOneShot(*win);
    ASSERT_EQ(backend.ActiveVoiceCount(), 1);
    // Takes effect at once, so the count can be read without running a frame. The fixture's entity
    // and source references must not be used after it.
    runtime.DestroyImmediate(entity);
    EXPECT_EQ(backend.ActiveVoiceCount(), 0);
}

TEST(AudioWithoutSystem, SourcePlaysNowhereWithoutFailing) {
    Runtime runtime;
    Entity& e = runtime.Scenes().CreateScene("Test").CreateEntity("Speaker");
    auto& source = e.AddComponent<AudioSource>();
    // The clip is a temporary that is gone after this statement.
    source.PlayOneShot(*SynthesizeClip("coin"));
    source.SetMute(true);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.Mute());
}

TEST(AudioSystemChoice, HeadlessUsesTheNullBackend) {
    const auto system = AudioSystem::Create(true);
    EXPECT_EQ(system->Backend().Name(), "null");
}

// The window opens the device on a worker thread and hands over what it got; a device that did not
// open leaves sound off, with the reason in the log.
TEST(AudioSystemChoice, DeviceThatDidNotOpenGivesTheNullBackendAndSaysWhy) {
    // Has to exist before the system is made, or the message would be missed.
    LogCapture log;
    const auto system = AudioSystem::WithDevice(nullptr, "Unknown PCM default");
    EXPECT_EQ(system->Backend().Name(), "null");
    EXPECT_TRUE(log.Contains("no audio device (Unknown PCM default); sound is off"));
}

// The mixer library and the decoders it brings are mapped only when a device is asked for: a run
// without one (headless, tests) starts without them.
TEST(AudioSystemChoice, TheMixerLibraryIsLoadedOnlyWhenADeviceIsOpened) {
    constexpr const char* kMixer = "libSDL2_mixer-2.0.so.0";
    const auto loaded = [&] {
        // RTLD_NOLOAD returns a handle only if the library is already mapped, so asking does not
        // load it. A handle that is returned adds a reference, which dlclose gives back.
        void* handle = dlopen(kMixer, RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    const auto headless = AudioSystem::Create(true);
    // The order matters: this must come before the device is opened, and it also needs nothing
    // earlier in the same process to have loaded the mixer.
    EXPECT_FALSE(loaded());
    std::string error;
    const auto device = SdlMixerBackend::Open(&error);  // opens or not, depending on the machine
    EXPECT_TRUE(loaded()) << error;
}

TEST(AudioRegistration, ClipsAndSourcesComeFromContent) {
    TypeRegistry registry;
    RegisterAudioTypes(registry);
    ReadContext context(registry, "assets/sounds/Slice.json");

    const TypeInfo* clipType = registry.Find("AudioClip");
    ASSERT_NE(clipType, nullptr);
    auto object = clipType->Create();
    // The object keeps ownership; this pointer is valid only as long as it lives.
    auto* clip = dynamic_cast<AudioClip*>(object.get());
    ASSERT_NE(clip, nullptr);
    clipType->FindField("synth")->read(clip, "slice", context);
    clip->Activate();
    EXPECT_EQ(clip->Samples(), SynthesizeClip("slice")->Samples());

    const TypeInfo* sourceType = registry.Find("Engine.AudioSource");
    ASSERT_NE(sourceType, nullptr);
    // Belongs to no entity or runtime: reading the fields must work on a bare source.
    AudioSource source;
    sourceType->FindField("mute")->read(&source, true, context);
    sourceType->FindField("volume")->read(&source, 0.25, context);
    EXPECT_TRUE(source.Mute());
    EXPECT_FLOAT_EQ(source.Volume(), 0.25f);
    EXPECT_NE(sourceType->FindOperation("Play"), nullptr);
}
