/*
 * Builds stereo buffers at a wanted rate from decoded PCM. fromPcm picks a left and a right
 * channel, resamples when the rates differ, and passes the frames to fromStereo, which trims and
 * wraps them. Both answer null rather than a buffer with no frames.
 */
#include "engine/services/SoundBuffer.h"

namespace engine {

std::shared_ptr<const SoundBuffer> SoundBuffer::fromStereo(std::vector<int16_t> frames) {
    if (frames.size() < 2) {
        return nullptr;
    }
    // Drops a trailing half frame: 5 samples become 4, which is two frames.
    frames.resize(frames.size() / 2 * 2);
    auto sound = std::make_shared<SoundBuffer>();
    sound->samples_ = std::move(frames);
    return sound;
}

std::shared_ptr<const SoundBuffer> SoundBuffer::fromPcm(const OggDecoder::Pcm& pcm, int rate) {
    const size_t in = pcm.frames();
    if (in == 0 || pcm.rate <= 0 || rate <= 0) {
        return nullptr;
    }
    const size_t step = static_cast<size_t>(pcm.channels);
    const size_t right = pcm.channels == 1 ? 0 : (pcm.channels == 2 ? 1 : 2);
    const int16_t* src = pcm.samples.data();
    std::vector<int16_t> out;
    if (pcm.rate == rate) {
        out.resize(in * 2);
        for (size_t i = 0; i < in; ++i) {
            out[2 * i] = src[i * step];
            out[2 * i + 1] = src[i * step + right];
        }
        return fromStereo(std::move(out));
    }
    // Output frame i sits at input position i * pcm.rate / rate; it is the straight line between
    // the two input frames around it (the last frame holds past the end).
    const uint64_t outFrames = (static_cast<uint64_t>(in) * static_cast<uint64_t>(rate) +
                                static_cast<uint64_t>(pcm.rate) - 1) /
                               static_cast<uint64_t>(pcm.rate);
    // The count is rounded up, yet a stays below in. 3 frames from 22050 to 44100 give 6; for i =
    // 5, num is 110250, a is 2 and t is 0.5, and b stays at 2 as there is no frame 3.
    out.resize(static_cast<size_t>(outFrames) * 2);
    for (uint64_t i = 0; i < outFrames; ++i) {
        const uint64_t num = i * static_cast<uint64_t>(pcm.rate);
        const size_t a = static_cast<size_t>(num / static_cast<uint64_t>(rate));
        const double t = static_cast<double>(num % static_cast<uint64_t>(rate)) / rate;
        const size_t b = a + 1 < in ? a + 1 : a;
        for (size_t side = 0; side < 2; ++side) {
            const size_t c = side == 0 ? 0 : right;
            const double va = src[a * step + c];
            const double vb = src[b * step + c];
            const double v = va + (vb - va) * t;
            // The cast alone would truncate, so halves are pushed away from zero: 2.5 gives 3 and
            // -2.5 gives -3. v lies between two int16_t values, so the result fits.
            out[static_cast<size_t>(i) * 2 + side] =
                static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
        }
    }
    return fromStereo(std::move(out));
}

}  // namespace engine
