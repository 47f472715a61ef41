/*
 * Tests sound playback from the bottom up: Ogg Vorbis decoding is compared with the external
 * oggdec tool, decoded samples are turned into stereo buffers, a mixer sums those buffers, and the
 * audio engine front drives either the mixer or a backend that records calls. Small helpers build
 * buffers whose samples are easy to add by hand, so that expected mixes can be written out as
 * short lists. The mixer is pulled directly, from a second thread, or through a fake device, with
 * no real sound output needed. The engine and the file utilities are singletons, so the fixture
 * resets both after a test and a backend has to be set up before the first sound is played.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/AudioEngine.h"
#include "engine/services/AudioMixer.h"
#include "engine/services/FileUtils.h"
#include "engine/services/MixerAudioBackend.h"
#include "engine/services/OggDecoder.h"
#include "engine/services/RecordingAudioBackend.h"
#include "engine/services/SoundBuffer.h"

namespace {

using engine::AudioEngine;
using engine::AudioMixer;
using engine::FileUtils;
using engine::MixerAudioBackend;
using engine::OggDecoder;
using engine::RecordingAudioBackend;
using engine::SoundBuffer;

// Callers append a bare file name, so the configured path has to end with a separator.
std::string dataDir() {
    return ST_SERVICES_TEST_DATA;
}

// The slash is added here, unlike in dataDir(). ST_ASSETS_DIR must be set, because a std::string
// cannot be built from the null pointer getenv returns for an unset variable.
std::string assetsDir() {
    return std::string(std::getenv("ST_ASSETS_DIR")) + "/";
}

// The file as oggdec (vorbis-tools) decodes it: raw 16-bit signed little-endian samples.
std::vector<int16_t> OggdecSamples(const std::string& path) {
    // Raw output (-R) matters: a WAV header would be read as samples and shift the comparison. The
    // other options fix signed 16-bit little-endian samples, which the byte assembly below relies
    // on, and "-o -" sends them to the pipe.
    const std::string command = "oggdec -Q -R -b 16 -e 0 -s 1 -o - '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<int16_t> samples;
    // An empty result means failure. If the shell starts but oggdec is not installed, the pipe
    // simply yields nothing and the result is empty too, which the caller rejects.
    if (pipe == nullptr) {
        return samples;
    }
    unsigned char pair[2];
    // Reads byte by byte in pairs, so a lone trailing byte ends the loop and is dropped.
    while (std::fread(pair, 1, 2, pipe) == 2) {
        // Low byte first: 0x38 0xFF becomes 0xFF38, 65336, which the cast turns into -200.
        samples.push_back(static_cast<int16_t>(pair[0] | (pair[1] << 8)));
    }
    pclose(pipe);
    return samples;
}

// Puts the test data folder on the search path, so tests can name files such as "tone.ogg" without
// a folder, and keeps backends, volumes and paths from leaking into the next test.
class EngineServicesAudio : public ::testing::Test {
protected:
    void SetUp() override { FileUtils::getInstance()->addSearchPath(dataDir()); }
    void TearDown() override {
        // The engine goes first because it resolves sound names through the file utilities.
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
    }
};

// Our decode of the game's files (and the 22050 Hz fixture) against oggdec's: the same length
// and the same samples, give or take rounding.
TEST_F(EngineServicesAudio, DecoderMatchesAnIndependentDecode) {
    // The expected rate and channel count are those of the file itself: the decoder must not
    // resample or add channels, which is left to SoundBuffer.
    struct Case {
        std::string path;
        int rate;
        int channels;
    };
    const Case cases[] = {{assetsDir() + "se07.ogg", 44100, 1},
                          {assetsDir() + "bgm1.ogg", 44100, 1},
                          {dataDir() + "tone.ogg", 22050, 1},
                          {dataDir() + "stereo.ogg", 48000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OggDecoder::Pcm pcm;
        std::string why;
        ASSERT_TRUE(OggDecoder::decode(FileUtils::readFile(c.path), pcm, &why)) << why;
        EXPECT_EQ(pcm.rate, c.rate);
        EXPECT_EQ(pcm.channels, c.channels);
        const std::vector<int16_t> reference = OggdecSamples(c.path);
        ASSERT_FALSE(reference.empty());
        // Has to stop the test on a mismatch, since the loop below indexes both arrays with one
        // counter.
        ASSERT_EQ(pcm.samples.size(), reference.size());
        int worst = 0;
        long long energy = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            // The 16-bit samples are promoted to int before the subtraction, so even a difference
            // of 65535 does not overflow.
            worst = std::max(worst, std::abs(pcm.samples[i] - reference[i]));
            energy += std::abs(pcm.samples[i]);
        }
        EXPECT_LE(worst, 1);
        // The mean absolute sample must exceed 100; otherwise two silent decodes would agree
        // perfectly and prove nothing.
        EXPECT_GT(energy / static_cast<long long>(reference.size()), 100) << "not silence";
    }
}

// Covers both kinds of bad input: bytes without usable headers fail with a reason and a cleared
// result, while a stream cut after its headers succeeds with fewer frames.
TEST_F(EngineServicesAudio, DecoderRefusesWhatIsNotOggVorbis) {
    const std::string whole = FileUtils::readFile(dataDir() + "tone.ogg");
    const std::string cases[] = {
        "", "not a sound at all", FileUtils::readFile(dataDir() + "make_tone.sh"),
        whole.substr(0, 60),  // cut inside the headers
    };
    for (const std::string& bytes : cases) {
        OggDecoder::Pcm pcm;
        // A non-zero rate put in beforehand shows that a failed decode resets the output instead
        // of leaving old values in it.
        pcm.rate = 7;
        std::string why;
        EXPECT_FALSE(OggDecoder::decode(bytes, pcm, &why)) << bytes.size() << " bytes";
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(pcm.samples.empty());
        EXPECT_EQ(pcm.rate, 0);
    }
    // Cut short in the audio: what decoded before the cut is kept.
    const std::string music = FileUtils::readFile(assetsDir() + "bgm1.ogg");
    OggDecoder::Pcm full;
    OggDecoder::Pcm cut;
    ASSERT_TRUE(OggDecoder::decode(music, full));
    ASSERT_TRUE(OggDecoder::decode(music.substr(0, music.size() / 2), cut));
    EXPECT_GT(cut.frames(), 0u);
    EXPECT_LT(cut.frames(), full.frames());
}

TEST_F(EngineServicesAudio, SoundBufferMakesStereoAtTheMixersRate) {
    struct Case {
        const char* name;
        OggDecoder::Pcm pcm;
        std::vector<int16_t> stereo;
    };
    // Input frames are interleaved by channel. In the three-channel case the frames are (1, 9, 2)
    // and (3, 9, 4); Vorbis orders three channels left, centre, right, so the 9s are dropped. The
    // full-scale case checks that interpolating between two equal extremes does not overflow or
    // lose a step.
    const Case cases[] = {
        {"mono doubled", {44100, 1, {100, -200, 300}}, {100, 100, -200, -200, 300, 300}},
        {"stereo as is", {44100, 2, {1, 2, 3, 4}}, {1, 2, 3, 4}},
        {"front left and right of three", {44100, 3, {1, 9, 2, 3, 9, 4}}, {1, 2, 3, 4}},
        // Half the rate: every other frame lies halfway between two, the last one holds.
        {"22050 doubled",
         {22050, 1, {0, 1000, -1000}},
         {0, 0, 500, 500, 1000, 1000, 0, 0, -1000, -1000, -1000, -1000}},
        {"full scale kept",
         {22050, 2, {32767, -32768, 32767, -32768}},
         {32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sound = SoundBuffer::fromPcm(c.pcm, 44100);
        ASSERT_NE(sound, nullptr);
        // frames() counts left/right pairs, so the data holds twice as many samples.
        EXPECT_EQ(std::vector<int16_t>(sound->data(), sound->data() + 2 * sound->frames()),
                  c.stereo);
    }
    // 48000 to 44100: the length follows the rate.
    OggDecoder::Pcm second{48000, 1, std::vector<int16_t>(48000, 5)};
    EXPECT_EQ(SoundBuffer::fromPcm(second, 44100)->frames(), 44100u);
    // Sound data without samples gives no buffer at all, rather than a buffer of length zero.
    EXPECT_EQ(SoundBuffer::fromPcm(OggDecoder::Pcm{44100, 1, {}}, 44100), nullptr);
}

// A stereo sound of n frames, every frame (left, right).
std::shared_ptr<const SoundBuffer> Constant(size_t n, int16_t left, int16_t right) {
    std::vector<int16_t> frames;
    for (size_t i = 0; i < n; ++i) {
        frames.push_back(left);
        frames.push_back(right);
    }
    return SoundBuffer::fromStereo(frames);
}

// A rising ramp 1, 2, 3, ... on both sides: shows where in a sound the mix is.
std::shared_ptr<const SoundBuffer> Ramp(size_t n) {
    std::vector<int16_t> frames;
    for (size_t i = 0; i < n; ++i) {
        frames.push_back(static_cast<int16_t>(i + 1));
        frames.push_back(static_cast<int16_t>(i + 1));
    }
    return SoundBuffer::fromStereo(frames);
}

// The left samples of the next n frames of the mix.
std::vector<int> Pull(AudioMixer& mixer, int n) {
    // Filled with an arbitrary value so that samples the mixer leaves unwritten show up: mix()
    // must overwrite the buffer, silence included, and not add to what is there.
    std::vector<int16_t> out(static_cast<size_t>(n) * 2, 12345);
    mixer.mix(out.data(), n);
    std::vector<int> left;
    for (int i = 0; i < n; ++i) {
        left.push_back(out[static_cast<size_t>(2 * i)]);
    }
    return left;
}

// Each case drives a new mixer through a short script and returns what it heard. Most scripts
// collect left samples through Pull; the two clipping cases call mix() themselves to see both
// sides.
TEST_F(EngineServicesAudio, MixerMixesEffectsAndMusic) {
    struct Case {
        const char* name;
        std::function<std::vector<int>(AudioMixer&)> run;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"nothing plays: silence", [](AudioMixer& m) { return Pull(m, 3); }, {0, 0, 0}},
        {"one effect, then silence",
         [](AudioMixer& m) {
             EXPECT_NE(m.play(Ramp(3), false), 0u);
             return Pull(m, 5);
         },
         {1, 2, 3, 0, 0}},
        {"two overlapping add up",
         [](AudioMixer& m) {
             // The second effect starts one frame after the first, so the ramp is at 2 when it
             // joins: 2 + 100, 3 + 100, then 100 alone once the ramp has ended, then silence.
             m.play(Ramp(3), false);
             std::vector<int> first = Pull(m, 1);
             m.play(Constant(3, 100, 100), false);
             std::vector<int> rest = Pull(m, 4);
             first.insert(first.end(), rest.begin(), rest.end());
             return first;
         },
         {1, 102, 103, 100, 0}},
        {"a loop wraps around, across pulls",
         [](AudioMixer& m) {
             m.play(Ramp(3), true);
             std::vector<int> a = Pull(m, 4);
             std::vector<int> b = Pull(m, 3);
             a.insert(a.end(), b.begin(), b.end());
             return a;
         },
         {1, 2, 3, 1, 2, 3, 1}},
        {"a stopped effect is silent; a stale id stops nothing",
         [](AudioMixer& m) {
             // Ids must not be reused at once. The second effect gets a new id, so stopping the
             // first id again leaves it running and the next pull still hears 7, 7.
             unsigned first = m.play(Ramp(10), true);
             std::vector<int> a = Pull(m, 2);
             m.stop(first);
             EXPECT_FALSE(m.isPlaying(first));
             unsigned second = m.play(Constant(10, 7, 7), true);
             EXPECT_NE(second, first);
             m.stop(first);
             std::vector<int> b = Pull(m, 2);
             m.stopAll();
             std::vector<int> c = Pull(m, 1);
             a.insert(a.end(), b.begin(), b.end());
             a.insert(a.end(), c.begin(), c.end());
             return a;
         },
         {1, 2, 7, 7, 0}},
        {"effects volume, own gain and music volume",
         [](AudioMixer& m) {
             // Volumes are applied at mixing time, so changes reach effects that are already
             // playing. In the second pull the quiet effect adds 0 and the other plays at full
             // volume, giving 1000. Music follows its own volume only: 1000 * 0.25 = 250.
             m.setEffectsVolume(0.5f);
             m.play(Constant(4, 1000, 1000), false);
             unsigned quiet = m.play(Constant(4, 1000, 1000), false, 0.5f);
             std::vector<int> a = Pull(m, 1);  // 500 + 250
             m.setGain(quiet, 0.0f);
             m.setEffectsVolume(2.0f);  // clamped to 1
             std::vector<int> b = Pull(m, 1);
             m.stopAll();
             m.setMusicVolume(0.25f);
             m.playMusic(Constant(4, 1000, 1000), true);
             std::vector<int> c = Pull(m, 1);
             a.insert(a.end(), b.begin(), b.end());
             a.insert(a.end(), c.begin(), c.end());
             return a;
         },
         {750, 1000, 250}},
        {"music pauses where it is and resumes there",
         [](AudioMixer& m) {
             // Pulls made during the pause return silence without advancing the track, so it
             // continues with 3 and 4. The third frame of the last pull lies past the end, which
             // finishes the track.
             m.playMusic(Ramp(4), false);
             std::vector<int> a = Pull(m, 2);
             m.pauseMusic();
             EXPECT_FALSE(m.isMusicPlaying());
             EXPECT_TRUE(m.isMusicPaused());
             std::vector<int> b = Pull(m, 2);
             m.resumeMusic();
             EXPECT_TRUE(m.isMusicPlaying());
             std::vector<int> c = Pull(m, 3);
             EXPECT_FALSE(m.isMusicPlaying()) << "played to its end";
             m.resumeMusic();
             EXPECT_FALSE(m.isMusicPlaying()) << "a finished track does not resume";
             a.insert(a.end(), b.begin(), b.end());
             a.insert(a.end(), c.begin(), c.end());
             return a;
         },
         {1, 2, 0, 0, 3, 4, 0}},
        {"stopped music does not resume; played again it starts over",
         [](AudioMixer& m) {
             // Stopping, unlike pausing, gives up the position: resuming yields 0, and playing the
             // same buffer again begins at 1 rather than 3.
             auto track = Ramp(4);
             m.playMusic(track, true);
             std::vector<int> a = Pull(m, 2);
             m.stopMusic();
             m.resumeMusic();
             std::vector<int> b = Pull(m, 1);
             m.playMusic(track, true);
             std::vector<int> c = Pull(m, 1);
             a.insert(a.end(), b.begin(), b.end());
             a.insert(a.end(), c.begin(), c.end());
             return a;
         },
         {1, 2, 0, 1}},
        {"a sum that passes 16 bits on its way is clipped only at the end",
         [](AudioMixer& m) {
             // On the left, 30000 + 30000 - 30000 must come out as 30000. Clipping after each
             // addition would hold the first sum at 32767 and end at 2767. The right side mirrors
             // this with the signs swapped.
             m.play(Constant(1, 30000, -30000), false);
             m.play(Constant(1, 30000, -30000), false);
             m.playMusic(Constant(1, -30000, 30000), false);
             std::vector<int16_t> out(4);
             m.mix(out.data(), 2);
             return std::vector<int>(out.begin(), out.end());
         },
         {30000, -30000, 0, 0}},
        {"louder than full scale clips at both ends",
         [](AudioMixer& m) {
             // The sums are 60000 and -60000; they must saturate at the 16-bit limits and not wrap
             // around.
             m.play(Constant(1, 30000, -30000), false);
             m.play(Constant(1, 30000, -30000), false);
             std::vector<int16_t> out(2);
             m.mix(out.data(), 1);
             return std::vector<int>(out.begin(), out.end());
         },
         {32767, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mixer for each case keeps volumes, voices and paused music from carrying over.
        AudioMixer mixer;
        EXPECT_EQ(c.run(mixer), c.expected);
    }
}

TEST_F(EngineServicesAudio, MixerRefusesPastItsVoicesAndPullsOfAnySize) {
    AudioMixer mixer;
    // Every sample is 1, so an output sample equals the number of voices playing at that frame.
    auto sound = Constant(4000, 1, 1);
    std::vector<unsigned> ids;
    for (int i = 0; i < AudioMixer::kVoices; ++i) {
        ids.push_back(mixer.play(sound, false));
        ASSERT_NE(ids.back(), 0u);
    }
    EXPECT_EQ(mixer.play(sound, false), 0u) << "every voice busy";
    EXPECT_EQ(mixer.play(nullptr, false), 0u);
    // A pull longer than the mixer's chunk and not a multiple of it.
    std::vector<int16_t> out(2 * 3001, -1);
    mixer.mix(out.data(), 3001);
    EXPECT_EQ(out.front(), AudioMixer::kVoices);
    EXPECT_EQ(out.back(), AudioMixer::kVoices);
    // After 3001 frames, 999 of the 4000 remain. They fill frames 0 to 998, so frame 999 is the
    // first silent one; the left sample of a frame is at twice its index.
    mixer.mix(out.data(), 1000);  // the rest of the 4000 frames, then silence
    EXPECT_EQ(out[2 * 998], AudioMixer::kVoices);
    EXPECT_EQ(out[2 * 999], 0);
    // Reaching the end frees the voice and retires its id without a call to stop().
    EXPECT_FALSE(mixer.isPlaying(ids.front()));
    EXPECT_NE(mixer.play(sound, false), 0u) << "a voice is free again";
}

// The device's thread pulls while the engine thread plays, stops, replaces the music and drops
// sounds: the sanitizers see a freed sound read or a race here, and no pull sees a torn voice.
TEST_F(EngineServicesAudio, MixerStaysWholeWhileTheDeviceThreadPulls) {
    AudioMixer mixer;
    std::atomic<bool> done{false};
    std::atomic<long> pulls{0};
    std::atomic<bool> outOfRange{false};
    std::thread device([&] {
        std::vector<int16_t> out(2 * 256);
        while (!done) {
            mixer.mix(out.data(), 256);
            // Every sound here is 1000 on both sides, so any sum is a multiple of it.
            for (int16_t sample : out) {
                // With 33 or more sounds at once the sum reaches 33000 and is clipped to 32767,
                // the one valid value that is not a multiple of 1000.
                if (sample % 1000 != 0 && sample != 32767) {
                    outOfRange = true;
                }
            }
            ++pulls;
        }
    });
    // Runs at least 2000 rounds, and longer if needed until the device thread has made 100 pulls,
    // so a slowly scheduled thread still overlaps with the changes.
    for (int round = 0; round < 2000 || pulls < 100; ++round) {
        // The local pointer is dropped at the end of the round, so the mixer has to keep the sound
        // alive itself while it plays. Lengths of 300 to 306 frames do not divide into pulls of
        // 256, so effects end in the middle of a pull.
        auto effect = Constant(300 + round % 7, 1000, 1000);
        // May return 0 when every voice is busy; the round goes on regardless, and stop() may then
        // be given that 0.
        const unsigned id = mixer.play(effect, round % 3 == 0);
        if (round % 5 == 0) {
            mixer.playMusic(Constant(500, 1000, 1000), round % 2 == 0);
        }
        if (round % 4 == 0) {
            mixer.stop(id);
        }
        if (round % 11 == 0) {
            // Stops by buffer instead of by id.
            mixer.stopSound(effect.get());
        }
        if (round % 97 == 0) {
            // Looping effects never end by themselves, so those not stopped above would go on
            // occupying voices; this clears them.
            mixer.stopAll();
        }
    }
    // Must come before join(), since the device thread leaves its loop only when it sees this
    // flag.
    done = true;
    device.join();
    EXPECT_FALSE(outOfRange);
}

// A stand-in output: remembers the format and lets the test pull as the device's thread would.
class PulledDevice : public engine::AudioDevice {
public:
    // Keeps the callback for later instead of starting a thread, so a test decides exactly when
    // and how much is pulled.
    bool open(int rate, int channels, Pull pull) override {
        rate_ = rate;
        channels_ = channels;
        pull_ = std::move(pull);
        return true;
    }
    void close() override { pull_ = nullptr; }
    void pause(bool) override {}
    std::string failure() const override { return ""; }

    // Valid only between open() and close(): calling an empty std::function throws. The buffer is
    // sized for two channels whatever open() was told, so the test checks channels_ separately.
    std::vector<int16_t> pull(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        pull_(out.data(), frames);
        return out;
    }
    int rate_ = 0;
    int channels_ = 0;
    Pull pull_;
};

// The default backend decodes the file through the file utilities and plays it through the
// device it was given: what the device pulls is the decoded tone (22050 Hz, so resampled).
TEST_F(EngineServicesAudio, DefaultBackendPlaysTheDecodedFileOnTheInstalledDevice) {
    PulledDevice* device = nullptr;
    // The maker hands over ownership and keeps a plain pointer for the test, which stays usable as
    // long as the backend holds the device. It must be installed before the engine creates its
    // backend.
    AudioEngine::setDeviceMaker([&device] {
        auto made = std::make_unique<PulledDevice>();
        device = made.get();
        return made;
    });
    AudioEngine& audio = *AudioEngine::getInstance();
    auto* backend = dynamic_cast<MixerAudioBackend*>(&audio.backend());
    // The maker captures a local variable by reference, so it is removed as soon as the backend
    // exists and cannot be called after the test returns.
    AudioEngine::setDeviceMaker(nullptr);
    ASSERT_NE(backend, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(backend->isAvailable());
    EXPECT_EQ(device->rate_, AudioMixer::kRate);
    EXPECT_EQ(device->channels_, 2);

    auto tone = MixerAudioBackend::load(dataDir() + "tone.ogg");
    ASSERT_NE(tone, nullptr);
    // The tone has 11025 frames at 22050 Hz; resampling to 44100 Hz doubles them to 22050.
    EXPECT_EQ(tone->frames(), 2u * 11025u);  // half a second at 44100 Hz
    const unsigned id = audio.playEffect("tone.ogg");
    ASSERT_NE(id, 0u);
    // Pulls 100 frames more than the tone holds, so both its samples and the silence after it are
    // seen.
    const std::vector<int16_t> heard = device->pull(static_cast<int>(tone->frames()) + 100);
    // The reference comes from the backend's own loader, so this shows that playback passes the
    // samples on unchanged at the default volumes; the decoding itself is checked against oggdec
    // above.
    EXPECT_TRUE(std::equal(tone->data(), tone->data() + 2 * tone->frames(), heard.begin()));
    EXPECT_TRUE(std::all_of(heard.begin() + 2 * static_cast<long>(tone->frames()), heard.end(),
                            [](int16_t s) { return s == 0; }));
    EXPECT_FALSE(backend->isEffectPlaying(id));
}

// The same front as before with the mixer behind it and no device: ids, stale ids, missing and
// broken files, the music's states and the volumes.
TEST_F(EngineServicesAudio, MixerBackendKeepsTheFrontsStatesWithoutADevice) {
    auto owned = std::make_unique<MixerAudioBackend>(nullptr);
    // Taken before ownership moves to the engine; it stays valid until the fixture destroys the
    // engine or the backend is replaced.
    MixerAudioBackend* mixer = owned.get();
    EXPECT_FALSE(mixer->isAvailable());
    EXPECT_FALSE(mixer->failure().empty());
    AudioEngine::getInstance()->setBackend(std::move(owned));
    AudioEngine& audio = *AudioEngine::getInstance();

    audio.preloadEffect("tone.ogg");
    unsigned first = audio.playEffect("tone.ogg", /*loop=*/true);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(mixer->isEffectPlaying(first));
    audio.stopEffect(first);
    EXPECT_FALSE(mixer->isEffectPlaying(first));
    unsigned second = audio.playEffect("tone.ogg", true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The first id is stale by now and must not stop the effect that came after it.
    audio.stopEffect(first);
    EXPECT_TRUE(mixer->isEffectPlaying(second));
    audio.unloadEffect("tone.ogg");
    EXPECT_FALSE(mixer->isEffectPlaying(second)) << "unloading stops what plays it";

    EXPECT_EQ(audio.playEffect("no-such-sound.ogg"), 0u);
    // This file exists but is not a sound, so it fails in decoding, whereas the name above fails
    // in the lookup. Both give id 0.
    EXPECT_EQ(audio.playEffect(dataDir() + "make_tone.sh"), 0u);
    audio.playBackgroundMusic("no-such-music.ogg");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.preloadBackgroundMusic("tone.ogg");
    audio.playBackgroundMusic("tone.ogg", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("no-such-music.ogg");
    EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << "a track that does not load changes nothing";
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("tone.ogg", true);  // still loaded after stop
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // Pairs of the value set and the value read back: one in range, one below 0 that is raised to
    // 0, and one above 1 that is lowered to 1.
    const float volumes[][2] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
    for (const auto& v : volumes) {
        audio.setEffectsVolume(v[0]);
        audio.setBackgroundMusicVolume(v[0]);
        EXPECT_NEAR(audio.getEffectsVolume(), v[1], 1e-4);
        EXPECT_NEAR(audio.getBackgroundMusicVolume(), v[1], 1e-4);
    }
}

TEST_F(EngineServicesAudio, RecordingBackendRecordsResolvedCallsAndKeepsState) {
    RecordingAudioBackend* rec = AudioEngine::getInstance()->useRecordingBackend();
    AudioEngine& audio = *AudioEngine::getInstance();
    // Makes plays of this name return 0, as for a file that cannot be loaded, though the call is
    // still recorded.
    rec->setMissing("gone.ogg");

    unsigned loopId = audio.playEffect("tone.ogg", true);
    unsigned onceId = audio.playEffect("se00.ogg");
    EXPECT_EQ(audio.playEffect("gone.ogg"), 0u);
    EXPECT_NE(loopId, 0u);
    EXPECT_NE(onceId, loopId);
    // The effect played once also has an id but is not listed; only looping effects are tracked
    // here.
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
    EXPECT_TRUE(rec->isMusicPaused());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();  // resuming a stopped track does not start it
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.setBackgroundMusicVolume(0.0f);
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.0f);

    // The operations are compared in order. The refused play and the resume after a stop appear
    // because calls are recorded whatever their outcome, while state queries and volume reads
    // leave no entry.
    std::vector<std::string> ops;
    for (const auto& call : rec->calls()) {
        ops.push_back(call.op);
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"playEffect", "playEffect", "playEffect", "stopEffect",
                                             "playMusic", "pauseMusic", "resumeMusic", "stopMusic",
                                             "resumeMusic", "setMusicVolume"}));
    EXPECT_TRUE(rec->calls()[0].loop);
    // Entry 3 is the stop, after the three plays, and must carry the id the first play returned.
    EXPECT_EQ(rec->calls()[3].id, loopId);
    // The path of the last track is kept after the music has stopped.
    EXPECT_EQ(rec->musicPath(), "bgm1.ogg");
}

TEST_F(EngineServicesAudio, EnvironmentChoosesTheRecordingBackend) {
    ::setenv("ST_AUDIO", "record", 1);
    // The variable is read when the engine makes its backend, so it has to be set before this
    // first access. The answer is stored so that the variable can be cleared before the check and
    // later tests get the default backend.
    bool recording =
        dynamic_cast<RecordingAudioBackend*>(&AudioEngine::getInstance()->backend()) != nullptr;
    ::unsetenv("ST_AUDIO");
    EXPECT_TRUE(recording);
}

}  // namespace
