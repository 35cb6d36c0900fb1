/*
 * Tests the vibration and sound switches together with the devices they control. Both switches are
 * stored in preferences the inverted way: 0 is on, and the nonzero values tried here are off. The
 * haptic tests read what the recording backend played, the sound tests read the source's mute flag
 * and the null audio backend's list of plays. Each test starts with a new fixture, so the
 * first-run tests see no stored switch.
 */
#include <gtest/gtest.h>

#include <set>

#include "ServicesFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Errors.h"
#include "game/services/HapticController.h"
#include "game/services/PlaySound.h"

using Engine::HapticKind;
using Engine::Preferences;
using GameAssets::Scripts::HapticController;
using TarnFramework::Game::Sound::PlaySound;

namespace {

class HapticsTest : public ServicesGameTest::ServicesFixture {
protected:
    // Each call makes another entity, so two calls leave two controllers alive at once.
    HapticController& MakeController() {
        return scene->CreateEntity("Haptics").AddComponent<HapticController>();
    }
};

class SoundTest : public ServicesGameTest::ServicesFixture {
protected:
    // The source exists before the PlaySound is created, as the editor would have it.
    PlaySound& MakePlayer(int clipCount = 2) {
        Engine::Entity& e = scene->CreateEntity("Sound");
        // Kept inactive while the source and clips are filled in, so activation finds them. The
        // mute state is applied by the time MakePlayer returns, with no frame run.
        e.SetActive(false);
        source = &e.AddComponent<Engine::AudioSource>();
        PlaySound& p = e.AddComponent<PlaySound>();
        p.source = source;
        for (int i = 0; i < clipCount; ++i) {
            clips.push_back(std::make_unique<Engine::AudioClip>("clip" + std::to_string(i), 8000,
                                                                std::vector<std::int16_t>(800, 1000)));
            p.sounds.emplace_back(clips.back().get());
        }
        e.SetActive(true);
        return p;
    }
    // Keeps the clips alive for the players, which are given plain pointers. Each clip has its own
    // allocation, so growing the vector does not move it.
    std::vector<std::unique_ptr<Engine::AudioClip>> clips;
    Engine::AudioSource* source = nullptr;
};

}  // namespace

TEST_F(HapticsTest, PublishesOnActivationAndInitialisesTheDevice) {
    HapticController& c = MakeController();
    EXPECT_EQ(HapticController::Instance(), &c);
    EXPECT_EQ(haptics->Initialisations(), 1);
    HapticController& later = MakeController();
    // With two controllers alive, the one created last is the published one.
    EXPECT_EQ(HapticController::Instance(), &later);
}

TEST_F(HapticsTest, InstanceWithoutALiveControllerIsAnErrorNamingTheClass) {
    // Whether an earlier test published one or none was ever made, no live controller exists here.
    try {
        HapticController::Instance();
        FAIL() << "expected NotPublishedError";
    } catch (const Engine::NotPublishedError& e) {
        EXPECT_NE(std::string(e.what()).find("HapticController"), std::string::npos) << e.what();
    }
    Engine::Entity& e = scene->CreateEntity("Haptics");
    e.AddComponent<HapticController>();
    // Destroys at once, so the next line needs no frame before the instance is gone.
    runtime.DestroyImmediate(e);
    EXPECT_THROW(HapticController::Instance(), Engine::NotPublishedError);
}

TEST_F(HapticsTest, FirstRunPlaysTaps) {
    MakeController().Haptic(HapticKind::LightImpact);
    EXPECT_EQ(haptics->Played(), (std::vector<HapticKind>{HapticKind::LightImpact}));
}

TEST_F(HapticsTest, SwitchIsStoredInvertedAndReadOnEveryCall) {
    HapticController& c = MakeController();
    c.DisableHaptic();
    // Off is stored as 1. The fallback of -1 tells a key that was not written apart from both real
    // values.
    EXPECT_EQ(Preferences::GetInt("vibrate-enabled", -1), 1);
    EXPECT_FALSE(c.IsActive());
    c.Haptic(HapticKind::SoftImpact);
    EXPECT_TRUE(haptics->Played().empty());
    c.EnableHaptic();
    EXPECT_EQ(Preferences::GetInt("vibrate-enabled", -1), 0);
    c.Haptic(HapticKind::SoftImpact);
    // Written behind the controller's back: still honoured, since nothing is cached.
    Preferences::SetInt("vibrate-enabled", 2);
    // A stored 2 blocks the call just as 1 does, so the list still holds just the SoftImpact
    // played while the switch was on.
    c.Haptic(HapticKind::LightImpact);
    EXPECT_EQ(haptics->Played(), (std::vector<HapticKind>{HapticKind::SoftImpact}));
}

TEST_F(SoundTest, FirstRunLeavesTheSourceUnmutedAndStoresOn) {
    MakePlayer();
    EXPECT_FALSE(source->Mute());
    // The first run writes the default down; a missing key would read as -1.
    EXPECT_EQ(Preferences::GetInt("sound-enabled", -1), 0);
}

TEST_F(SoundTest, StoredOffMutesANewPlayerAndItStillPlaysSilently) {
    for (int stored : {1, 2}) {
        SCOPED_TRACE(stored);
        Preferences::SetInt("sound-enabled", stored);
        PlaySound& p = MakePlayer(1);
        EXPECT_TRUE(source->Mute());
        // Creating the player rewrites the stored value, so a 2 comes back as 1.
        EXPECT_EQ(Preferences::GetInt("sound-enabled", -1), 1);
        // The play list carries over from the first pass of the loop, so the check is on its
        // growth.
        const std::size_t before = audio->Plays().size();
        p.PlayRandom();
        ASSERT_EQ(audio->Plays().size(), before + 1);
        // Muting does not skip the play; it is started at volume zero.
        EXPECT_EQ(audio->Plays().back().volume, 0.0f);
    }
}

TEST_F(SoundTest, SwitchOperationsApplyToTheSourceAndStore) {
    PlaySound& p = MakePlayer();
    p.DisableSound();
    EXPECT_TRUE(source->Mute());
    EXPECT_FALSE(p.IsActive());
    p.EnableSound();
    EXPECT_FALSE(source->Mute());
    EXPECT_EQ(Preferences::GetInt("sound-enabled", -1), 0);
}

TEST_F(SoundTest, PlaysChosenClipsOnTheSource) {
    PlaySound& p = MakePlayer(3);
    p.PlaySoundAtIndex(2);
    p.PlaySoundByClip(*clips[0]);
    ASSERT_EQ(audio->Plays().size(), 2u);
    EXPECT_EQ(audio->Plays()[0].clip, "clip2");
    EXPECT_EQ(audio->Plays()[1].clip, "clip0");
    EXPECT_GT(audio->Plays()[0].volume, 0.0f);
    // Three clips give the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(p.PlaySoundAtIndex(3), Engine::EngineError);
}

TEST_F(SoundTest, RandomWithOneClipAlwaysPlaysIt) {
    PlaySound& p = MakePlayer(1);
    for (int i = 0; i < 5; ++i) p.PlayRandom();
    ASSERT_EQ(audio->Plays().size(), 5u);
    for (const auto& play : audio->Plays()) EXPECT_EQ(play.clip, "clip0");
}

TEST_F(SoundTest, RandomDrawsFromEveryClip) {
    PlaySound& p = MakePlayer(2);
    // With two equally likely, independent draws, 40 calls would miss one clip about twice in
    // 10^12 runs.
    for (int i = 0; i < 40; ++i) p.PlayRandom();
    std::set<std::string> heard;
    for (const auto& play : audio->Plays()) heard.insert(play.clip);
    EXPECT_EQ(heard, (std::set<std::string>{"clip0", "clip1"}));
}
