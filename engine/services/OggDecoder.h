#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Ogg Vorbis to 16-bit PCM, from bytes in memory (the file utilities' data, wherever it came
// from: a folder or the app package), through libvorbisfile. Pure: no file, no device.
class OggDecoder {
public:
    struct Pcm {
        int rate = 0;
        int channels = 0;
        // Interleaved, channels samples per frame.
        std::vector<int16_t> samples;
        size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
    };

    // Decodes a whole stream. False (out emptied, *why told) for bytes that are not Ogg Vorbis,
    // a stream with no audio, or one that breaks before its first sample; a stream that breaks
    // later keeps what decoded before the break.
    static bool decode(const std::string& bytes, Pcm& out, std::string* why = nullptr);
};

}  // namespace engine
