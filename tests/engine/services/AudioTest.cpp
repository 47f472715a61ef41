/*
 * Tests the audio engine in front of two backends: the SDL mixer, which really decodes, and a
 * recorder that only notes the calls. Tests talk to the AudioEngine singleton, which passes calls
 * on to its backend, and then ask the backend what happened. The fixture adds the test data folder
 * to the file search and destroys both singletons after each test, so a backend chosen in one test
 * does not reach the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "engine/services/RecordingAudioBackend.h"
#include "engine/services/SdlMixerAudioBackend.h"

namespace {

using engine::AudioEngine;
using engine::FileUtils;
using engine::RecordingAudioBackend;
using engine::SdlMixerAudioBackend;

// File names are appended straight to this, so the value has to end with a slash.
std::string dataDir() {
    return ST_SERVICES_TEST_DATA;
}

class EngineServicesAudio : public ::testing::Test {
protected:
    void SetUp() override { FileUtils::getInstance()->addSearchPath(dataDir()); }
    void TearDown() override {
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
    }
};

// Under SDL's dummy audio driver (set for every test) the mixer really decodes and plays.
TEST_F(EngineServicesAudio, SdlMixerLoadsAndPlaysOgg) {
    auto owned = std::make_unique<SdlMixerAudioBackend>();
    // Ownership moves to the engine below, so this plain pointer is kept for questions the engine
    // does not answer. It must not be used once the backend is replaced or destroyed.
    SdlMixerAudioBackend* mixer = owned.get();
    ASSERT_TRUE(mixer->isAvailable()) << mixer->failure();
    AudioEngine::getInstance()->setBackend(std::move(owned));
    AudioEngine& audio = *AudioEngine::getInstance();

    audio.preloadEffect("tone.ogg");
    // Looped so that the sound cannot end by itself before the checks; only stopEffect can make it
    // fall silent.
    unsigned first = audio.playEffect("tone.ogg", /*loop=*/true);
    // An id of 0 means that nothing was started.
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(mixer->isEffectPlaying(first));
    audio.stopEffect(first);
    EXPECT_FALSE(mixer->isEffectPlaying(first));

    // A stale id must not stop a later effect that took over its channel.
    unsigned second = audio.playEffect("tone.ogg", true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    audio.stopEffect(first);
    EXPECT_TRUE(mixer->isEffectPlaying(second));
    audio.stopAllEffects();
    EXPECT_FALSE(mixer->isEffectPlaying(second));

    // Missing and broken files are quiet failures.
    EXPECT_EQ(audio.playEffect("no-such-sound.ogg"), 0u);
    // This file exists but holds no audio, so it fails in decoding and not in the lookup.
    EXPECT_EQ(audio.playEffect(dataDir() + "make_tone.sh"), 0u);
    audio.playBackgroundMusic("no-such-music.ogg");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.preloadBackgroundMusic("tone.ogg");
    audio.playBackgroundMusic("tone.ogg", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    // Paused music counts as not playing, just like stopped music; only resume tells the two
    // apart.
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("tone.ogg", true);  // still loaded after stop
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // Pairs of the value set and the value expected back: volumes are clamped to 0 to 1, so -1
    // becomes 0 and 2 becomes 1.
    const float volumes[][2] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
    for (const auto& v : volumes) {
        audio.setEffectsVolume(v[0]);
        audio.setBackgroundMusicVolume(v[0]);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), v[1]);
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), v[1]);
    }
}

// With no driver named the backend always ends up playing: on a device, or silently into the
// dummy driver when none opens. A driver named by the user is taken as it is, failure and all.
TEST_F(EngineServicesAudio, NoDeviceFallsBackToASilentDummyUnlessADriverIsNamed) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because changing the environment may invalidate the pointer from
    // getenv.
    const std::string keep = saved != nullptr ? saved : "";
    unsetenv("SDL_AUDIODRIVER");
    {
        // The inner scope destroys this backend before the variable changes for the next one.
        SdlMixerAudioBackend probed;
        EXPECT_TRUE(probed.isAvailable()) << probed.failure();
        // Silent and failure go together: the reason for not opening a device is kept exactly when
        // the dummy took over.
        EXPECT_EQ(probed.isSilent(), !probed.failure().empty());
    }
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlMixerAudioBackend named;
        EXPECT_FALSE(named.isAvailable());
        EXPECT_FALSE(named.isSilent());
        EXPECT_FALSE(named.failure().empty());
    }
    // Puts the variable back as it was, telling unset apart from empty, since other tests in the
    // process depend on it.
    if (saved != nullptr) {
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST_F(EngineServicesAudio, RecordingBackendRecordsResolvedCallsAndKeepsState) {
    RecordingAudioBackend* rec = AudioEngine::getInstance()->useRecordingBackend();
    AudioEngine& audio = *AudioEngine::getInstance();
    // Makes this name fail with id 0 in the recorder, with no real file involved.
    rec->setMissing("gone.ogg");

    unsigned loopId = audio.playEffect("tone.ogg", true);
    unsigned onceId = audio.playEffect("se00.ogg");
    EXPECT_EQ(audio.playEffect("gone.ogg"), 0u);
    EXPECT_NE(loopId, 0u);
    EXPECT_NE(onceId, loopId);
    // Only looping effects are listed, so the one played once does not appear.
    EXPECT_EQ(rec->loopingEffects(), (std::set<unsigned>{loopId}));
    audio.stopEffect(loopId);
    EXPECT_TRUE(rec->loopingEffects().empty());
    // Found names arrive as full paths, others as given.
    EXPECT_EQ(rec->pathsOf("playEffect"),
              (std::vector<std::string>{dataDir() + "tone.ogg", "se00.ogg", "gone.ogg"}));

    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("bgm1.ogg", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // The recorder can tell a paused track from a stopped one, which isBackgroundMusicPlaying
    // cannot.
    EXPECT_TRUE(rec->isMusicPaused());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();  // resuming a stopped track does not start it
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.setBackgroundMusicVolume(0.0f);
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.0f);

    std::vector<std::string> ops;
    for (const auto& call : rec->calls()) {
        ops.push_back(call.op);
    }
    // Calls are recorded even when they achieve nothing: the missing effect is the third entry,
    // and the resume after stop is there too.
    EXPECT_EQ(ops, (std::vector<std::string>{"playEffect", "playEffect", "playEffect", "stopEffect",
                                             "playMusic", "pauseMusic", "resumeMusic", "stopMusic",
                                             "resumeMusic", "setMusicVolume"}));
    EXPECT_TRUE(rec->calls()[0].loop);
    // Entry 3 is the stopEffect that follows the three plays, and it must carry the id of the
    // loop.
    EXPECT_EQ(rec->calls()[3].id, loopId);
    EXPECT_EQ(rec->musicPath(), "bgm1.ogg");
}

TEST_F(EngineServicesAudio, EnvironmentChoosesTheRecordingBackend) {
    ::setenv("ST_AUDIO", "record", 1);
    // The variable is read when the engine picks its backend, so it is set before getInstance. The
    // answer is kept in a bool so that the variable can be removed before the check.
    bool recording =
        dynamic_cast<RecordingAudioBackend*>(&AudioEngine::getInstance()->backend()) != nullptr;
    ::unsetenv("ST_AUDIO");
    EXPECT_TRUE(recording);
}

}  // namespace
