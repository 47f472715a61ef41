/*
 * Passes the game's sound calls to one replaceable backend, which is made when a call first needs
 * it. Calls that take a file name turn it into a path with resolve first; calls about ids, volumes
 * or music state go straight through. The device maker is kept apart from the shared instance and
 * has to be installed before the first sound call, because the mixer backend asks for its device
 * only while it is being made.
 */
#include "engine/services/AudioEngine.h"

#include <cstdlib>
#include <cstring>

#include "engine/services/FileUtils.h"
#include "engine/services/MixerAudioBackend.h"
#include "engine/services/RecordingAudioBackend.h"

namespace engine {

namespace {

AudioEngine* g_shared = nullptr;

// A function-local static is built on first use, so a maker can be installed at any point of
// program start.
AudioEngine::DeviceMaker& deviceMaker() {
    static AudioEngine::DeviceMaker maker;
    return maker;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (g_shared == nullptr) {
        g_shared = new AudioEngine();
    }
    return g_shared;
}

// The next getInstance makes a new front with no backend, so pointers from earlier calls must not
// be kept.
void AudioEngine::destroyInstance() {
    delete g_shared;
    g_shared = nullptr;
}

void AudioEngine::setDeviceMaker(DeviceMaker maker) {
    deviceMaker() = std::move(maker);
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_.reset();  // the old one lets go of the device before a new one opens it
    backend_ = std::move(backend);
}

// The pointer is taken before ownership moves away. It stays valid until the backend is replaced
// or the instance destroyed.
RecordingAudioBackend* AudioEngine::useRecordingBackend() {
    auto recording = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* raw = recording.get();
    setBackend(std::move(recording));
    return raw;
}

// ST_AUDIO is read only while no backend is set, so even a volume query can trigger the choice,
// and later changes to the variable have no effect on it.
AudioBackend& AudioEngine::backend() {
    if (!backend_) {
        const char* choice = std::getenv("ST_AUDIO");
        if (choice != nullptr && std::strcmp(choice, "record") == 0) {
            backend_ = std::make_unique<RecordingAudioBackend>();
        } else {
            const DeviceMaker& maker = deviceMaker();
            backend_ = std::make_unique<MixerAudioBackend>(maker ? maker() : nullptr);
        }
    }
    return *backend_;
}

// Preload, play and unload share this lookup, so one name reaches the backend as the same path
// each time, provided the search paths stay the same.
std::string AudioEngine::resolve(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    return path.empty() ? file : path;
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop) {
    return backend().playEffect(resolve(file), loop);
}

void AudioEngine::stopEffect(unsigned id) {
    backend().stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    backend().stopAllEffects();
}

void AudioEngine::preloadEffect(const std::string& file) {
    backend().preloadEffect(resolve(file));
}

void AudioEngine::unloadEffect(const std::string& file) {
    backend().unloadEffect(resolve(file));
}

float AudioEngine::getEffectsVolume() {
    return backend().getEffectsVolume();
}

void AudioEngine::setEffectsVolume(float volume) {
    backend().setEffectsVolume(volume);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    backend().playMusic(resolve(file), loop);
}

void AudioEngine::pauseBackgroundMusic() {
    backend().pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    backend().resumeMusic();
}

void AudioEngine::stopBackgroundMusic() {
    backend().stopMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() {
    return backend().isMusicPlaying();
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    backend().preloadMusic(resolve(file));
}

float AudioEngine::getBackgroundMusicVolume() {
    return backend().getMusicVolume();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    backend().setMusicVolume(volume);
}

}  // namespace engine
