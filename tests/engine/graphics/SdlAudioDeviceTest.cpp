// SDL's audio device under the dummy driver (set for every test): it opens at the mixer's format
// and its own thread pulls; a driver that does not exist is refused unless none was named.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/platform/SdlAudioDevice.h"
#include "engine/services/AudioMixer.h"

namespace {

using engine::SdlAudioDevice;

// The environment variable set for a scope, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(EngineGraphicsSdlAudioDevice, OpensOnTheDummyDriverAndPullsFromItsThread) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::mutex lock;
    std::condition_variable pulled;
    long frames = 0;
    std::atomic<bool> closed{false};
    std::atomic<bool> pulledAfterClose{false};
    SdlAudioDevice device;
    ASSERT_TRUE(device.open(engine::AudioMixer::kRate, 2, [&](int16_t* out, int n) {
        if (closed) {
            pulledAfterClose = true;
        }
        for (int i = 0; i < 2 * n; ++i) {
            out[i] = 0;
        }
        std::lock_guard<std::mutex> hold(lock);
        frames += n;
        pulled.notify_all();
    })) << device.failure();
    EXPECT_EQ(device.driver(), "dummy");
    EXPECT_FALSE(device.isSilent()) << "the driver asked for is not a stand-in";
    {
        // SDL's thread pulls at the real pace: a few buffers come within a second.
        std::unique_lock<std::mutex> hold(lock);
        EXPECT_TRUE(pulled.wait_for(hold, std::chrono::seconds(10), [&] { return frames >= 2048; }))
            << frames << " frames pulled";
    }
    device.close();
    closed = true;
    device.close();  // twice is allowed
    EXPECT_FALSE(pulledAfterClose);
}

// With no driver named the device always ends up open: on a sound card, or silently on the dummy
// driver when none opens. A driver named by the user is taken as it is, failure and all.
TEST(EngineGraphicsSdlAudioDevice, NoDeviceFallsBackToASilentDummyUnlessADriverIsNamed) {
    auto nothing = [](int16_t* out, int n) {
        for (int i = 0; i < 2 * n; ++i) {
            out[i] = 0;
        }
    };
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(none == nullptr ? "unset" : "empty");
        ScopedEnv driver("SDL_AUDIODRIVER", none);
        SdlAudioDevice probed;
        EXPECT_TRUE(probed.open(engine::AudioMixer::kRate, 2, nothing)) << probed.failure();
        EXPECT_EQ(probed.isSilent(), !probed.failure().empty());
        EXPECT_EQ(probed.isSilent(), probed.driver() == "dummy");
    }
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        SdlAudioDevice named;
        EXPECT_FALSE(named.open(engine::AudioMixer::kRate, 2, nothing));
        EXPECT_FALSE(named.isSilent());
        EXPECT_FALSE(named.failure().empty());
    }
}

}  // namespace
