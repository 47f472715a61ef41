#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/services/AudioBackend.h"
#include "engine/services/AudioDevice.h"
#include "engine/services/AudioMixer.h"
#include "engine/services/SoundBuffer.h"

namespace engine {

// The engine's own sound: OGG files decoded (whole, on first use or preload, and kept) from the
// file utilities' bytes, mixed by an AudioMixer, played by an AudioDevice pulling from it. Without
// a device, or when it does not open, the mixer still keeps every state (ids, music playing or
// paused, volumes) and nothing is heard: isAvailable() is false and failure() says why.
class MixerAudioBackend : public AudioBackend {
public:
    // Opens the device (may be null) at the mixer's format.
    explicit MixerAudioBackend(std::unique_ptr<AudioDevice> device);
    ~MixerAudioBackend() override;

    bool isAvailable() const { return open_; }
    // Open on a stand-in device that reaches no speaker.
    bool isSilent() const { return open_ && device_->isSilent(); }
    const std::string& failure() const { return failure_; }
    AudioMixer& mixer() { return mixer_; }
    AudioDevice* device() { return device_.get(); }

    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    float getEffectsVolume() const override { return mixer_.effectsVolume(); }
    void setEffectsVolume(float volume) override { mixer_.setEffectsVolume(volume); }

    void playMusic(const std::string& path, bool loop) override;
    void pauseMusic() override { mixer_.pauseMusic(); }
    void resumeMusic() override { mixer_.resumeMusic(); }
    void stopMusic() override { mixer_.stopMusic(); }
    bool isMusicPlaying() const override { return mixer_.isMusicPlaying(); }
    void preloadMusic(const std::string& path) override;
    float getMusicVolume() const override { return mixer_.musicVolume(); }
    void setMusicVolume(float volume) override { mixer_.setMusicVolume(volume); }

    bool isEffectPlaying(unsigned id) const { return mixer_.isPlaying(id); }

    // The file's sound at the mixer's format, or null when it is missing or not Ogg Vorbis.
    static std::shared_ptr<const SoundBuffer> load(const std::string& path);

private:
    using Cache = std::map<std::string, std::shared_ptr<const SoundBuffer>>;
    static std::shared_ptr<const SoundBuffer> cached(Cache& cache, const std::string& path);

    AudioMixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    bool open_ = false;
    std::string failure_;
    Cache effects_;
    Cache music_;
};

}  // namespace engine
