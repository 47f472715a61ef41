#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/services/AudioBackend.h"

namespace engine {

// A backend that plays nothing and records every call, keeping the state a real one would
// (effect ids, which effects loop on, the music's playing/paused state, volumes), so that tests
// and a muted desktop run can check what the game asked for. Effects that do not loop count as
// finished at once.
class RecordingAudioBackend : public AudioBackend {
public:
    struct Call {
        std::string op;  // the method's name: "playEffect", "stopMusic", ...
        std::string path;
        bool loop = false;
        unsigned id = 0;      // the effect id given or asked about
        float volume = 0.0f;  // for the volume setters
    };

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
    bool isMusicPlaying() const override { return musicLoaded_ && musicPlaying_ && !musicPaused_; }
    void preloadMusic(const std::string& path) override;
    float getMusicVolume() const override { return musicVolume_; }
    void setMusicVolume(float volume) override;

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // The paths of the calls of one kind, in order ("playEffect" -> every effect path played).
    std::vector<std::string> pathsOf(const std::string& op) const;
    size_t count(const std::string& op) const;

    const std::set<unsigned>& loopingEffects() const { return looping_; }
    const std::string& musicPath() const { return musicPath_; }
    bool isMusicPaused() const { return musicPaused_; }
    // Paths that play nothing, as a missing file would (playEffect answers 0).
    void setMissing(const std::string& path) { missing_.insert(path); }

private:
    void record(const std::string& op, const std::string& path = "", bool loop = false,
                unsigned id = 0, float volume = 0.0f);

    std::vector<Call> calls_;
    std::set<std::string> missing_;
    std::set<unsigned> looping_;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    std::string musicPath_;
    bool musicLoaded_ = false;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
};

}  // namespace engine
