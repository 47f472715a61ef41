#pragma once

namespace engine {

// Sends the process's standard error to /dev/null for its lifetime. For probes of system
// libraries that print their own diagnostics on failure (ALSA's eight lines when there is no
// sound card, Wayland's runtime-folder complaint): the caller reports the outcome itself, once.
// Process-wide: keep the scope to the probe.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace engine
