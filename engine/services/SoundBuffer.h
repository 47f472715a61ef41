#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/services/OggDecoder.h"

namespace engine {

// A sound ready for the mixer: 16-bit stereo frames at the mixer's rate. Immutable once made, so
// the device thread reads it while the engine thread holds it.
class SoundBuffer {
public:
    // Converts decoded PCM: mono is doubled to both sides, more than two channels keep the front
    // left and right (Vorbis order), another rate is resampled linearly. Null for empty PCM or a
    // rate of 0.
    static std::shared_ptr<const SoundBuffer> fromPcm(const OggDecoder::Pcm& pcm, int rate);
    // Already stereo at the mixer's rate (tests, generated sounds).
    static std::shared_ptr<const SoundBuffer> fromStereo(std::vector<int16_t> frames);

    const int16_t* data() const { return samples_.data(); }
    size_t frames() const { return samples_.size() / 2; }

private:
    std::vector<int16_t> samples_;
};

}  // namespace engine
