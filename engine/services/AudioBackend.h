#pragma once

#include <string>

namespace engine {

// What plays the game's sounds. Paths are as AudioEngine resolved them (a full path, or the name
// as given when no search path holds it). Failures are quiet: a file that does not load plays
// nothing and gives effect id 0. Engine thread only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Returns an id for stopEffect, never 0 for an effect that started.
    virtual unsigned playEffect(const std::string& path, bool loop) = 0;
    // Stops that effect if it still plays; an unknown or finished id is ignored.
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    virtual float getEffectsVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1, clamped

    // One music track at a time; playing another replaces it.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // Stops the track and keeps it loaded.
    virtual void stopMusic() = 0;
    // True while a track plays (not when paused or stopped).
    virtual bool isMusicPlaying() const = 0;
    virtual void preloadMusic(const std::string& path) = 0;
    virtual float getMusicVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0..1, clamped
};

}  // namespace engine
