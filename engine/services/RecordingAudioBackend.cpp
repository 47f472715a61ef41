/*
 * Stands in for a sound system by logging calls and updating a small model of what would be
 * playing. Calls go through record into calls_, which pathsOf and count later filter by method
 * name. Paths put in missing_ are still logged but start nothing. Effect ids and the set of
 * looping effects are kept apart from the music's loaded, playing and paused flags.
 */
#include "engine/services/RecordingAudioBackend.h"

#include <algorithm>

namespace engine {

void RecordingAudioBackend::record(const std::string& op, const std::string& path, bool loop,
                                   unsigned id, float volume) {
    calls_.push_back(Call{op, path, loop, id, volume});
}

unsigned RecordingAudioBackend::playEffect(const std::string& path, bool loop) {
    // An empty or missing path gives 0 and uses up no id: after a first success with 1, a failed
    // call leaves 2 for the next one.
    unsigned id = (path.empty() || missing_.count(path) != 0) ? 0 : nextId_++;
    if (id != 0 && loop) {
        looping_.insert(id);
    }
    record("playEffect", path, loop, id);
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    looping_.erase(id);
    record("stopEffect", "", false, id);
}

void RecordingAudioBackend::stopAllEffects() {
    looping_.clear();
    record("stopAllEffects");
}

void RecordingAudioBackend::preloadEffect(const std::string& path) {
    record("preloadEffect", path);
}

void RecordingAudioBackend::unloadEffect(const std::string& path) {
    record("unloadEffect", path);
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    // The clamped volume is what gets logged, so a request for 1.5 appears as 1.0.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    record("setEffectsVolume", "", false, 0, effectsVolume_);
}

void RecordingAudioBackend::playMusic(const std::string& path, bool loop) {
    // Logged before the path is checked, so a failed request is still counted while the earlier
    // music's state stays as it was.
    record("playMusic", path, loop);
    if (path.empty() || missing_.count(path) != 0) {
        return;
    }
    musicPath_ = path;
    musicLoaded_ = true;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void RecordingAudioBackend::pauseMusic() {
    record("pauseMusic");
    if (musicPlaying_) {
        musicPaused_ = true;
    }
}

void RecordingAudioBackend::resumeMusic() {
    record("resumeMusic");
    // Clears the pause alone, so resuming after stopMusic does not start the music again.
    musicPaused_ = false;
}

void RecordingAudioBackend::stopMusic() {
    record("stopMusic");
    musicPlaying_ = false;
    musicPaused_ = false;
}

void RecordingAudioBackend::preloadMusic(const std::string& path) {
    record("preloadMusic", path);
}

void RecordingAudioBackend::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    record("setMusicVolume", "", false, 0, musicVolume_);
}

std::vector<std::string> RecordingAudioBackend::pathsOf(const std::string& op) const {
    std::vector<std::string> paths;
    for (const Call& c : calls_) {
        if (c.op == op) {
            paths.push_back(c.path);
        }
    }
    return paths;
}

size_t RecordingAudioBackend::count(const std::string& op) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

}  // namespace engine
