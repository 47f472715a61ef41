/*
 * Turns the bytes of an Ogg Vorbis file into interleaved 16-bit samples by running libvorbisfile
 * over memory instead of a file. decode wraps the bytes in a MemoryStream, and the library pulls
 * from it through the read, seek and tell callbacks, which share its pos. Decoded blocks are
 * appended to the output until the stream ends, breaks or changes layout.
 */
#include "engine/services/OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// A read position in the caller's bytes: libvorbisfile's callbacks read, seek and tell in it.
struct MemoryStream {
    const std::string* bytes;
    size_t pos = 0;
};

// Counts like fread: the result is in whole items, and a partial one at the end is left unread.
// With size 4, count 10 and 10 bytes left, n is 2 and pos moves by 8.
size_t readBytes(void* dst, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    if (size == 0) {
        return 0;
    }
    const size_t left = s->bytes->size() - s->pos;
    const size_t n = std::min(count, left / size);
    std::memcpy(dst, s->bytes->data() + s->pos, n * size);
    s->pos += n * size;
    return n;
}

int seekBytes(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    const auto size = static_cast<ogg_int64_t>(s->bytes->size());
    ogg_int64_t to = offset;
    if (whence == SEEK_CUR) {
        to += static_cast<ogg_int64_t>(s->pos);
    } else if (whence == SEEK_END) {
        to += size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // The end itself is a valid position, where the next read gives 0. A refused seek leaves pos
    // untouched, so pos never passes the size and the subtraction in readBytes cannot wrap.
    if (to < 0 || to > size) {
        return -1;
    }
    s->pos = static_cast<size_t>(to);
    return 0;
}

long tellBytes(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->pos);
}

// The byte-order argument for ov_read: on a little-endian machine the 1 lands in the first byte,
// which gives 0.
const int kBigEndian = [] {
    const uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 0 ? 1 : 0;
}();

void fail(OggDecoder::Pcm& out, std::string* why, const char* reason) {
    out = OggDecoder::Pcm{};
    if (why != nullptr) {
        *why = reason;
    }
}

}  // namespace

bool OggDecoder::decode(const std::string& bytes, Pcm& out, std::string* why) {
    MemoryStream stream{&bytes};
    // The null close callback leaves the bytes with the caller when ov_clear runs.
    const ov_callbacks callbacks{readBytes, seekBytes, nullptr, tellBytes};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
        fail(out, why, "not an Ogg Vorbis stream");
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
        ov_clear(&file);
        fail(out, why, "no audio in the stream");
        return false;
    }
    out = Pcm{};
    out.rate = static_cast<int>(info->rate);
    out.channels = info->channels;
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // Only a reservation: the total is negative when the library cannot tell, and the loop sizes
    // the vector by what really decodes.
    if (total > 0) {
        out.samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(out.channels));
    }
    char buffer[8192];
    bool broken = false;
    for (;;) {
        int section = 0;
        // 16-bit signed in the machine's own byte order, so the bytes are int16_t as they stand.
        const long n = ov_read(&file, buffer, sizeof buffer, kBigEndian, 2, 1, &section);
        if (n == 0) {
            break;
        }
        if (n == OV_HOLE) {
            continue;  // a gap in the data: decoding goes on after it
        }
        if (n < 0) {
            broken = true;
            break;
        }
        // A chained stream whose later links change the layout is cut where it changes.
        const vorbis_info* now = ov_info(&file, section);
        if (now == nullptr || now->channels != out.channels || now->rate != out.rate) {
            break;
        }
        const size_t count = static_cast<size_t>(n) / sizeof(int16_t);
        const size_t at = out.samples.size();
        out.samples.resize(at + count);
        std::memcpy(out.samples.data() + at, buffer, count * sizeof(int16_t));
    }
    ov_clear(&file);
    // Whole frames only.
    out.samples.resize(out.frames() * static_cast<size_t>(out.channels));
    // A break after some samples still counts as success, so broken only picks the message here.
    if (out.samples.empty()) {
        fail(out, why,
             broken ? "the stream breaks before its first sample" : "no audio in the stream");
        return false;
    }
    return true;
}

}  // namespace engine
