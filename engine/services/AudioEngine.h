#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/services/AudioBackend.h"
#include "engine/services/AudioDevice.h"

namespace engine {

class RecordingAudioBackend;

// The game's sound front: effects by file name (play with a loop flag -> id, stop, stop all,
// preload, volume) and one background music track. Names resolve through FileUtils' search paths;
// a name found nowhere goes to the backend as given (and then plays nothing). The backend is
// chosen on first use: the engine's mixer (MixerAudioBackend) on the device the program installed
// with setDeviceMaker, or the recording backend when ST_AUDIO=record; tests install one with
// setBackend or useRecordingBackend. Engine thread only.
class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Drops the shared front and its backend (closing the audio device).
    static void destroyInstance();

    // What the default backend plays on: the desktop runner gives SDL's device, the Android
    // library the host's Java audio. Without one the mixer keeps its states and nothing is heard.
    // Kept across destroyInstance.
    using DeviceMaker = std::function<std::unique_ptr<AudioDevice>()>;
    static void setDeviceMaker(DeviceMaker maker);

    void setBackend(std::unique_ptr<AudioBackend> backend);
    // Installs a fresh recording backend and returns it (owned by the engine).
    RecordingAudioBackend* useRecordingBackend();
    AudioBackend& backend();

    unsigned playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Stops the music and keeps it loaded for the next play.
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying();
    void preloadBackgroundMusic(const std::string& file);
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    // The path a sound name stands for.
    static std::string resolve(const std::string& file);

private:
    AudioEngine() = default;

    std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
