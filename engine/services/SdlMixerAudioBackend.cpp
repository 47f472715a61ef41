/*
 * Plays effects and music through SDL_mixer, loading files on first use and keeping them by path.
 * The constructor opens the device, or falls back to the dummy driver, and sets open_, which the
 * playback calls check before reaching the mixer. Effects get ids that channelOwner_ ties to
 * mixing channels, so that a later stop or query can find the right one. The loaded chunks and
 * music belong to the two maps, and the destructor frees them before it closes the mixer.
 */
#include "engine/services/SdlMixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/services/QuietStderr.h"

namespace engine {

namespace {

// Adding 0.5 rounds to the nearest mixer step instead of down: with a maximum of 128, 0.999 gives
// 127.87, which becomes 128 rather than 127.
int toMixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() : channelOwner_(kChannels, 0) {
    // A driver named in SDL_AUDIODRIVER is the user's choice: open it as asked, messages and all.
    const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
    // An empty SDL_AUDIODRIVER counts as no choice, the same as an unset one.
    const bool probe = chosen == nullptr || chosen[0] == '\0';
    if (probe) {
        QuietStderr quiet;
        openDevice();
    } else {
        openDevice();
    }
    // Missing OGG support is left out of the fallback, since another driver would not add the
    // decoder.
    if (!open_ && probe && failure_.rfind("no OGG", 0) != 0) {
        // No device opened: play into the dummy driver, so that the game runs the same (music
        // position, effect ids), only silent.
        const std::string why = failure_;
        // The failed attempt may have left SDL's audio subsystem initialised on another driver. It
        // is shut down here so that the next openDevice starts again and picks a driver anew. The
        // reason is copied beforehand because openDevice clears failure_.
        closeDevice();
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        openDevice();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (open_) {
            silent_ = true;
            failure_ = why;
        }
    }
    if (open_) {
        Mix_AllocateChannels(kChannels);
        Mix_Volume(-1, toMixVolume(effectsVolume_));
        Mix_VolumeMusic(toMixVolume(musicVolume_));
    }
}

// Records each stage in its own member as it succeeds, so that after an early return the cleanup
// undoes just the stages that were reached.
void SdlMixerAudioBackend::openDevice() {
    failure_.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure_ = std::string("SDL audio: ") + SDL_GetError();
        return;
    }
    initedAudio_ = true;
    mixFlags_ = Mix_Init(MIX_INIT_OGG);
    if ((mixFlags_ & MIX_INIT_OGG) == 0) {
        failure_ = std::string("no OGG support: ") + Mix_GetError();
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        failure_ = std::string("no sound device: ") + Mix_GetError();
        return;
    }
    open_ = true;
}

// Undoes openDevice in reverse order and resets the members so that it can run again. It frees no
// chunks or music, which is enough for the constructor, where nothing has been loaded yet.
void SdlMixerAudioBackend::closeDevice() {
    if (open_) {
        Mix_CloseAudio();
        open_ = false;
    }
    if (mixFlags_ != 0) {
        Mix_Quit();
        mixFlags_ = 0;
    }
    if (initedAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedAudio_ = false;
    }
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
    if (open_) {
        // Playback stops before the samples are freed, so no channel is still reading them.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, chunk] : chunks_) {
            Mix_FreeChunk(chunk);
        }
        for (auto& [path, music] : music_) {
            Mix_FreeMusic(music);
        }
        Mix_CloseAudio();
    }
    if (mixFlags_ != 0) {
        Mix_Quit();
    }
    if (initedAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Gives the cached chunk or loads it. A failed load is not cached, so the next request tries the
// file again. The map keeps ownership of the returned pointer.
Mix_Chunk* SdlMixerAudioBackend::chunkFor(const std::string& path) {
    if (!open_ || path.empty()) {
        return nullptr;
    }
    auto it = chunks_.find(path);
    if (it != chunks_.end()) {
        return it->second;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk != nullptr) {
        chunks_[path] = chunk;
    }
    return chunk;
}

Mix_Music* SdlMixerAudioBackend::musicFor(const std::string& path) {
    if (!open_ || path.empty()) {
        return nullptr;
    }
    auto it = music_.find(path);
    if (it != music_.end()) {
        return it->second;
    }
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (music != nullptr) {
        music_[path] = music;
    }
    return music;
}

unsigned SdlMixerAudioBackend::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* chunk = chunkFor(path);
    if (chunk == nullptr) {
        return 0;
    }
    // Channel -1 asks for the first free one; a loop count of -1 repeats without end and 0 plays
    // once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        return 0;  // every channel busy
    }
    unsigned id = nextId_++;
    // Id 0 means that nothing was started, so the counter skips it when it wraps round.
    if (nextId_ == 0) {
        nextId_ = 1;
    }
    channelOwner_[static_cast<size_t>(channel)] = id;
    return id;
}

bool SdlMixerAudioBackend::isEffectPlaying(unsigned id) const {
    if (!open_ || id == 0) {
        return false;
    }
    for (int c = 0; c < kChannels; ++c) {
        if (channelOwner_[static_cast<size_t>(c)] == id) {
            // The owner entry outlives a sound that ends by itself, so the mixer has to say
            // whether the channel is still active.
            return Mix_Playing(c) != 0;
        }
    }
    return false;
}

void SdlMixerAudioBackend::stopEffect(unsigned id) {
    if (!open_ || id == 0) {
        return;
    }
    for (int c = 0; c < kChannels; ++c) {
        if (channelOwner_[static_cast<size_t>(c)] == id) {
            Mix_HaltChannel(c);
            channelOwner_[static_cast<size_t>(c)] = 0;
        }
    }
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (open_) {
        Mix_HaltChannel(-1);
    }
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0u);
}

void SdlMixerAudioBackend::preloadEffect(const std::string& path) {
    chunkFor(path);
}

void SdlMixerAudioBackend::unloadEffect(const std::string& path) {
    auto it = chunks_.find(path);
    if (it == chunks_.end()) {
        return;
    }
    // Channels that last used this chunk are halted before its memory goes. Their owner entries
    // stay, but isEffectPlaying then answers false because the channel is idle.
    for (int c = 0; c < kChannels; ++c) {
        if (Mix_GetChunk(c) == it->second) {
            Mix_HaltChannel(c);
        }
    }
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    // Stored even without a device, so the getter still returns what was set.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) {
        Mix_Volume(-1, toMixVolume(effectsVolume_));
    }
}

void SdlMixerAudioBackend::playMusic(const std::string& path, bool loop) {
    Mix_Music* music = musicFor(path);
    if (music == nullptr) {
        return;
    }
    // 0 plays once, -1 for ever.
    if (Mix_PlayMusic(music, loop ? -1 : 0) == 0) {
        // Applies the stored volume to the music that has just started.
        Mix_VolumeMusic(toMixVolume(musicVolume_));
    }
}

void SdlMixerAudioBackend::pauseMusic() {
    if (open_) {
        Mix_PauseMusic();
    }
}

void SdlMixerAudioBackend::resumeMusic() {
    if (open_) {
        Mix_ResumeMusic();
    }
}

void SdlMixerAudioBackend::stopMusic() {
    if (open_) {
        Mix_HaltMusic();
    }
}

bool SdlMixerAudioBackend::isMusicPlaying() const {
    // SDL_mixer reports paused music as playing, hence the separate test for a pause.
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlMixerAudioBackend::preloadMusic(const std::string& path) {
    musicFor(path);
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) {
        Mix_VolumeMusic(toMixVolume(musicVolume_));
    }
}

}  // namespace engine
