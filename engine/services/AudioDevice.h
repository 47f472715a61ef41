#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Where the mixed sound goes: the desktop's SDL device, the Android host's Java audio, ... The
// device calls pull from its own thread for each buffer it needs (16-bit interleaved samples,
// frames * channels of them); pull must be quick and never block for long.
class AudioDevice {
public:
    using Pull = std::function<void(int16_t* out, int frames)>;

    virtual ~AudioDevice() = default;

    // Starts the device at this format; false (with failure() telling why) when it cannot.
    virtual bool open(int rate, int channels, Pull pull) = 0;
    // Stops pulling: once it returns, pull is not called again. Closing a closed device is allowed.
    virtual void close() = 0;
    // Paused, the device keeps running on silence and does not pull.
    virtual void pause(bool paused) = 0;
    // Why open failed, or why the device plays to no speaker ("" when it plays).
    virtual std::string failure() const = 0;
    // Open, but what it plays reaches no speaker (a stand-in device used when no real one opened).
    virtual bool isSilent() const { return false; }
};

}  // namespace engine
