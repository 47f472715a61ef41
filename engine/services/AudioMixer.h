#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/services/SoundBuffer.h"

namespace engine {

// Mixes the playing effects and the one music track into 16-bit stereo at kRate. Two threads
// use it: the engine thread gives commands, the device's thread pulls PCM with mix(). Both take
// one lock for a short, bounded time (a command touches a few fields, a pull of n frames mixes
// at most kVoices + 1 sounds); the device thread never allocates or frees: sounds are released
// on the engine thread, when their slot is reused or stopped.
class AudioMixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    // Effects that may sound together; a play beyond them is refused (id 0).
    static constexpr int kVoices = 32;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Starts an effect at its own gain (0..1, under the effects volume). Returns its id, never 0;
    // 0 for a null sound or when every voice is busy.
    unsigned play(std::shared_ptr<const SoundBuffer> sound, bool loop, float gain = 1.0f);
    // Stops that effect; an unknown, finished or reused id is ignored.
    void stop(unsigned id);
    void stopAll();
    // Stops every effect and the music that play this sound (it is about to be dropped).
    void stopSound(const SoundBuffer* sound);
    bool isPlaying(unsigned id) const;
    void setGain(unsigned id, float gain);
    // The effects volume over every effect, 0..1 (clamped).
    void setEffectsVolume(float volume);
    float effectsVolume() const;

    // Replaces the music track and plays it from its start.
    void playMusic(std::shared_ptr<const SoundBuffer> sound, bool loop);
    void pauseMusic();
    // Only a paused track resumes; a stopped or finished one stays silent.
    void resumeMusic();
    // Stops the track; the caller keeps the sound for the next play.
    void stopMusic();
    // True while the track sounds: not paused, stopped or played to its end.
    bool isMusicPlaying() const;
    bool isMusicPaused() const;
    void setMusicVolume(float volume);
    float musicVolume() const;

    // The device's pull: writes frames stereo frames (2 * frames samples) of the mix, silence where
    // nothing plays. Sums beyond the 16-bit range are clipped.
    void mix(int16_t* out, int frames);

private:
    struct Voice {
        std::shared_ptr<const SoundBuffer> sound;
        size_t pos = 0;
        unsigned id = 0;  // 0: the voice is free
        bool loop = false;
        bool paused = false;
        int32_t gain = 0;  // 1.0 = 1 << 16, the voice's own gain
    };

    // Adds the voice's next frames to acc (frames stereo pairs) at this gain; frees a voice that
    // ends (its sound is kept until the engine thread reuses the slot).
    static void addVoice(Voice& voice, int32_t* acc, int frames, int32_t gain);
    Voice* find(unsigned id);
    const Voice* find(unsigned id) const;

    mutable std::mutex lock_;
    std::vector<Voice> voices_;
    Voice music_;
    unsigned nextId_ = 1;
    int32_t effectsGain_ = 1 << 16;
    int32_t musicGain_ = 1 << 16;
    // The chunk mix() sums into: mixing goes chunk by chunk, so a pull of any size allocates
    // nothing.
    static constexpr int kChunk = 512;
    std::vector<int32_t> acc_;
};

}  // namespace engine
