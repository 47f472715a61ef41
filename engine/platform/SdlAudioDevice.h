#pragma once

#include <string>

#include "engine/services/AudioDevice.h"

namespace engine {

// The desktop's sound output: an SDL audio device whose callback pulls from the mixer. When
// SDL_AUDIODRIVER names no driver and no device opens (no sound card), the probe's own messages
// (ALSA's) are kept off standard error and the device opens on SDL's dummy driver instead:
// open, pulled at the real pace, silent (isSilent), the reason in failure(). A driver named in
// SDL_AUDIODRIVER is taken as it is, failure and all.
class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool open(int rate, int channels, Pull pull) override;
    void close() override;
    void pause(bool paused) override;
    std::string failure() const override { return failure_; }
    bool isSilent() const override { return silent_; }

    // The driver the device plays through ("pulseaudio", "dummy", ...), "" when closed.
    const std::string& driver() const { return driver_; }

private:
    bool tryOpen(int rate, int channels);
    static void callback(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;  // SDL_AudioDeviceID; 0 when closed
    bool initedAudio_ = false;
    bool silent_ = false;
    int channels_ = 2;
    Pull pull_;
    std::string failure_;
    std::string driver_;
};

}  // namespace engine
