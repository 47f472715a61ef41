#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/services/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// Sounds through SDL_mixer: effects as chunks on mixing channels, the music as one stream. OGG
// must be supported (Mix_Init's OGG bit). Without an audio device (or without OGG) the backend is
// unavailable and every call is a quiet no-op. When no device opens and SDL_AUDIODRIVER names no
// driver, the probe's messages are kept off standard error and the backend plays into SDL's dummy
// driver instead: available, silent (isSilent), with the reason in failure().
class SdlMixerAudioBackend : public AudioBackend {
public:
    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;

    bool isAvailable() const { return open_; }
    // Playing into the dummy driver because no device opened.
    bool isSilent() const { return silent_; }
    // Why the backend is unavailable or silent ("" when it plays on a device).
    const std::string& failure() const { return failure_; }
    // The mixing channel count (effects that may sound together).
    static constexpr int kChannels = 32;

    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    float getEffectsVolume() const override { return effectsVolume_; }
    void setEffectsVolume(float volume) override;

    void playMusic(const std::string& path, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    void preloadMusic(const std::string& path) override;
    float getMusicVolume() const override { return musicVolume_; }
    void setMusicVolume(float volume) override;

    // Whether the effect with that id is sounding now.
    bool isEffectPlaying(unsigned id) const;

private:
    Mix_Chunk* chunkFor(const std::string& path);
    Mix_Music* musicFor(const std::string& path);
    void openDevice();
    void closeDevice();

    bool open_ = false;
    bool silent_ = false;
    bool initedAudio_ = false;
    int mixFlags_ = 0;
    std::string failure_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, Mix_Music*> music_;
    // Which effect id last started on each channel: an id stops its channel only while the
    // channel still plays that effect, not a later one reusing it.
    std::vector<unsigned> channelOwner_;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
};

}  // namespace engine
