/*
 * Sums the active effect voices and the music into a 32-bit buffer, then clips the result to
 * 16-bit output. Commands only change the fields of a voice under the lock, and the next mix call
 * acts on them. An id of 0 marks a voice or the music as off, so stopping is just clearing the id,
 * and the sound itself stays in its slot for a later command to release. Gains are fixed-point
 * numbers where 65536 means full volume.
 */
#include "engine/services/AudioMixer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine {

namespace {

constexpr int32_t kUnity = 1 << 16;

// Clamps first, then rounds to the nearest step: 0.3 gives 19660.8 and is stored as 19661.
int32_t toGain(float volume) {
    return static_cast<int32_t>(std::clamp(volume, 0.0f, 1.0f) * kUnity + 0.5f);
}

float toVolume(int32_t gain) {
    return static_cast<float>(gain) / kUnity;
}

}  // namespace

AudioMixer::AudioMixer() : voices_(kVoices), acc_(kChunk * kChannels) {}

AudioMixer::~AudioMixer() = default;

// Takes no lock, so the caller must hold it. Free voices carry id 0, and without the early return
// a lookup of 0 would hand one of them out as playing.
AudioMixer::Voice* AudioMixer::find(unsigned id) {
    if (id == 0) {
        return nullptr;
    }
    for (Voice& v : voices_) {
        if (v.id == id) {
            return &v;
        }
    }
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::find(unsigned id) const {
    return const_cast<AudioMixer*>(this)->find(id);
}

unsigned AudioMixer::play(std::shared_ptr<const SoundBuffer> sound, bool loop, float gain) {
    if (sound == nullptr || sound->frames() == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(lock_);
    auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id == 0; });
    if (free == voices_.end()) {
        return 0;
    }
    // Ids count up instead of naming the slot, so an old id no longer matches once its slot plays
    // something else. On wrap-around 0 is skipped because it means free.
    const unsigned id = nextId_++;
    if (nextId_ == 0) {
        nextId_ = 1;
    }
    // The slot's old sound is swapped into the argument and released after the lock.
    std::swap(free->sound, sound);
    free->pos = 0;
    free->loop = loop;
    free->paused = false;
    free->gain = toGain(gain);
    free->id = id;
    return id;
}

void AudioMixer::stop(unsigned id) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Voice* v = find(id)) {
        v->id = 0;
    }
}

// Covers the effects only; the music keeps playing.
void AudioMixer::stopAll() {
    std::lock_guard<std::mutex> hold(lock_);
    for (Voice& v : voices_) {
        v.id = 0;
    }
}

void AudioMixer::stopSound(const SoundBuffer* sound) {
    // Declared outside the locked block so that the references moved into it are released after
    // the lock is given up.
    std::vector<std::shared_ptr<const SoundBuffer>> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (Voice& v : voices_) {
            // Compares the sound and not the id, so voices that have already ended but still hold
            // the buffer let go of it too.
            if (v.sound.get() == sound) {
                v.id = 0;
                dropped.push_back(std::move(v.sound));
            }
        }
        if (music_.sound.get() == sound) {
            music_.id = 0;
            dropped.push_back(std::move(music_.sound));
        }
    }
}

bool AudioMixer::isPlaying(unsigned id) const {
    std::lock_guard<std::mutex> hold(lock_);
    return find(id) != nullptr;
}

void AudioMixer::setGain(unsigned id, float gain) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Voice* v = find(id)) {
        v->gain = toGain(gain);
    }
}

void AudioMixer::setEffectsVolume(float volume) {
    std::lock_guard<std::mutex> hold(lock_);
    effectsGain_ = toGain(volume);
}

float AudioMixer::effectsVolume() const {
    std::lock_guard<std::mutex> hold(lock_);
    return toVolume(effectsGain_);
}

void AudioMixer::playMusic(std::shared_ptr<const SoundBuffer> sound, bool loop) {
    std::lock_guard<std::mutex> hold(lock_);
    std::swap(music_.sound, sound);
    music_.pos = 0;
    music_.loop = loop;
    music_.paused = false;
    music_.gain = kUnity;
    // A null or empty sound leaves the track off, so such a call acts as a stop. addVoice relies
    // on never seeing one.
    music_.id = music_.sound != nullptr && music_.sound->frames() > 0 ? 1 : 0;
}

void AudioMixer::pauseMusic() {
    std::lock_guard<std::mutex> hold(lock_);
    if (music_.id != 0) {
        music_.paused = true;
    }
}

void AudioMixer::resumeMusic() {
    std::lock_guard<std::mutex> hold(lock_);
    // Needs no test of the id: a track that is off is skipped by mix whatever this flag says.
    music_.paused = false;
}

void AudioMixer::stopMusic() {
    std::lock_guard<std::mutex> hold(lock_);
    music_.id = 0;
    music_.paused = false;
}

bool AudioMixer::isMusicPlaying() const {
    std::lock_guard<std::mutex> hold(lock_);
    return music_.id != 0 && !music_.paused;
}

bool AudioMixer::isMusicPaused() const {
    std::lock_guard<std::mutex> hold(lock_);
    return music_.id != 0 && music_.paused;
}

void AudioMixer::setMusicVolume(float volume) {
    std::lock_guard<std::mutex> hold(lock_);
    musicGain_ = toGain(volume);
}

float AudioMixer::musicVolume() const {
    std::lock_guard<std::mutex> hold(lock_);
    return toVolume(musicGain_);
}

// The caller holds the lock, and the sound must have at least one frame or a looping voice would
// never advance. A looping sound of 300 frames asked for 512 adds 300, starts over, adds 212 and
// stops at position 212. Without the loop it frees the voice after 300 and the rest of acc is left
// as it was.
void AudioMixer::addVoice(Voice& voice, int32_t* acc, int frames, int32_t gain) {
    const int16_t* data = voice.sound->data();
    const size_t length = voice.sound->frames();
    int done = 0;
    while (done < frames) {
        const size_t left = length - voice.pos;
        const int n = static_cast<int>(std::min<size_t>(left, static_cast<size_t>(frames - done)));
        const int16_t* src = data + voice.pos * 2;
        int32_t* dst = acc + done * 2;
        // Full gain would return each sample unchanged, so the multiplication is skipped.
        if (gain == kUnity) {
            for (int i = 0; i < n * 2; ++i) {
                dst[i] += src[i];
            }
        } else {
            for (int i = 0; i < n * 2; ++i) {
                dst[i] += static_cast<int32_t>((static_cast<int64_t>(src[i]) * gain) >> 16);
            }
        }
        done += n;
        voice.pos += static_cast<size_t>(n);
        if (voice.pos >= length) {
            if (!voice.loop) {
                voice.id = 0;
                return;
            }
            voice.pos = 0;
        }
    }
}

void AudioMixer::mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> hold(lock_);
    int32_t* acc = acc_.data();
    while (frames > 0) {
        // A pull of 1200 frames goes through as 512, 512 and 176, which keeps each step within the
        // fixed buffer.
        const int n = std::min(frames, kChunk);
        // Clearing gives silence where nothing plays and keeps the previous chunk out of this one.
        std::memset(acc, 0, sizeof(int32_t) * static_cast<size_t>(n) * kChannels);
        for (Voice& v : voices_) {
            if (v.id != 0) {
                // Two full gains multiply to 2^32, too large for 32 bits, hence the wider type.
                // Half and half, 32768 each, gives 16384, a quarter.
                const auto gain =
                    static_cast<int32_t>((static_cast<int64_t>(v.gain) * effectsGain_) >> 16);
                addVoice(v, acc, n, gain);
            }
        }
        if (music_.id != 0 && !music_.paused) {
            addVoice(music_, acc, n, musicGain_);
        }
        for (int i = 0; i < n * kChannels; ++i) {
            // Clipping waits until everything is summed: 30000 and 30000 give 60000, written as
            // 32767. Even 33 sounds at full level stay far inside 32 bits.
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32768, 32767));
        }
        out += n * kChannels;
        frames -= n;
    }
}

}  // namespace engine
