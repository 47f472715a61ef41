#include "engine/platform/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>

#include "engine/services/QuietStderr.h"

namespace engine {

SdlAudioDevice::~SdlAudioDevice() {
    close();
}

void SdlAudioDevice::callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    const int frameBytes = static_cast<int>(sizeof(int16_t)) * device->channels_;
    // SDL hands an int16-aligned buffer in the format asked for (it converts when the hardware's
    // differs).
    device->pull_(reinterpret_cast<int16_t*>(stream), bytes / frameBytes);
}

bool SdlAudioDevice::tryOpen(int rate, int channels) {
    failure_.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure_ = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    initedAudio_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;  // about 23 ms at 44100 Hz
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format holds.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        failure_ = std::string("no sound device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedAudio_ = false;
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name != nullptr ? name : "";
    return true;
}

bool SdlAudioDevice::open(int rate, int channels, Pull pull) {
    close();
    if (!pull || rate <= 0 || channels <= 0 || channels > 8) {
        failure_ = "bad audio format";
        return false;
    }
    pull_ = std::move(pull);
    channels_ = channels;
    const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
    const bool probe = chosen == nullptr || chosen[0] == '\0';
    bool opened = false;
    if (probe) {
        QuietStderr quiet;
        opened = tryOpen(rate, channels);
    } else {
        opened = tryOpen(rate, channels);
    }
    if (!opened && probe) {
        // No device: play into the dummy driver, so that the game runs the same (effects end,
        // music moves on), only silent.
        const std::string why = failure_;
        // Above the environment: an empty SDL_AUDIODRIVER would otherwise hide the hint.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = tryOpen(rate, channels);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (opened) {
            silent_ = true;
            failure_ = why;
        }
    }
    if (!opened) {
        pull_ = nullptr;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::close() {
    if (device_ != 0) {
        // Waits for a callback in progress: after this the pull is never called again.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (initedAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedAudio_ = false;
    }
    pull_ = nullptr;
    silent_ = false;
    driver_.clear();
}

void SdlAudioDevice::pause(bool paused) {
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

}  // namespace engine
