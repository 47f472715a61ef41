/*
 * Serves files under one folder of a zip archive, holding the descriptor open and just an index in
 * memory. open() records the file size, then readIndex() finds the end record, walks the central
 * directory and fills entries_. read() looks a name up in that index, goes through the entry's
 * local header to its data, unpacks it and checks the CRC. Both get their bytes through readAt(),
 * which refuses ranges beyond the size recorded at open.
 */
#include "engine/services/ZipAssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// The end record sits in the last 22 bytes plus a comment of at most 64 KiB.
constexpr size_t kEndSearch = kEndSize + 0xffff;

uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bytes are joined low byte first, whatever the machine's own order: 50 4b 05 06 gives 0x06054b50.
// The casts come before the shifts because a top byte of 0x80 or more shifted by 24 would overflow
// int.
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::unique_ptr<ZipAssetSource> ZipAssetSource::open(const std::string& archivePath,
                                                     const std::string& prefix) {
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // The source owns the descriptor from here on, so the early returns below close it through the
    // destructor.
    std::unique_ptr<ZipAssetSource> source(new ZipAssetSource(fd));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    source->fileSize_ = static_cast<uint64_t>(st.st_size);
    if (!source->readIndex(prefix)) {
        return nullptr;
    }
    return source;
}

ZipAssetSource::~ZipAssetSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ZipAssetSource::readAt(uint64_t offset, void* buffer, size_t length) const {
    // Comparing with what is left avoids a sum that could wrap. With a 100-byte file, offset 90
    // and length 20, 20 > 10 refuses the read.
    if (offset > fileSize_ || length > fileSize_ - offset) {
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        // pread leaves the descriptor's file position alone and may return fewer bytes than asked,
        // hence the loop. A result of 0 means the file ended early, for example because it was cut
        // after open.
        const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool ZipAssetSource::readIndex(const std::string& prefix) {
    // The end record: the last signature in the tail whose comment reaches the end of the file.
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndSearch));
    if (tailSize < kEndSize) {
        return false;
    }
    std::vector<unsigned char> tail(tailSize);
    const uint64_t tailStart = fileSize_ - tailSize;
    if (!readAt(tailStart, tail.data(), tailSize)) {
        return false;
    }
    const unsigned char* end = nullptr;
    // Counts down from the last place a whole record fits. With a 22-byte tail i starts at 1 and
    // the body runs once, with i = 0. The length test rejects signature bytes that merely occur
    // inside a comment.
    for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (u32(&tail[i]) == kEndSignature && i + kEndSize + u16(&tail[i + 20]) == tailSize) {
            end = &tail[i];
            break;
        }
    }
    if (end == nullptr) {
        return false;
    }
    const uint16_t count = u16(end + 10);
    const uint32_t directorySize = u32(end + 12);
    const uint32_t directoryOffset = u32(end + 16);
    if (static_cast<uint64_t>(directoryOffset) + directorySize > fileSize_) {
        return true;  // a zip archive, but its directory is not in the file: nothing in it
    }
    std::vector<unsigned char> directory(directorySize);
    if (!readAt(directoryOffset, directory.data(), directory.size())) {
        return false;
    }
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // at never passes directory.size(), so the subtraction cannot wrap. A directory that
        // breaks off early keeps the entries read so far.
        if (directory.size() - at < kCentralSize || u32(&directory[at]) != kCentralSignature) {
            break;
        }
        const unsigned char* h = &directory[at];
        const uint16_t flags = u16(h + 8);
        Entry entry;
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.size = u32(h + 24);
        const size_t nameLength = u16(h + 28);
        const size_t rest = nameLength + u16(h + 30) + u16(h + 32);
        entry.localHeader = u32(h + 42);
        if (directory.size() - at - kCentralSize < rest) {
            break;
        }
        std::string name(reinterpret_cast<const char*>(h + kCentralSize), nameLength);
        // Moves on before the filters below, so that a skipped entry still leads to the next
        // header.
        at += kCentralSize + rest;

        const bool encrypted = (flags & 1) != 0;
        const bool zip64 = entry.compressedSize == 0xffffffffu || entry.size == 0xffffffffu ||
                           entry.localHeader == 0xffffffffu;
        const bool known = entry.method == kStored || entry.method == kDeflated;
        // The size limit also bounds the output buffer that read() allocates for a deflated entry.
        // Stored data is returned as it is, so its two sizes must agree.
        if (encrypted || zip64 || !known || entry.size > kMaxEntrySize ||
            (entry.method == kStored && entry.compressedSize != entry.size) ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        name.erase(0, prefix.size());
        if (!AssetSource::isPlainName(name)) {
            continue;  // also folders ("x/") and the prefix itself
        }
        // emplace keeps the first entry when a name occurs twice.
        entries_.emplace(std::move(name), entry);
    }
    return true;
}

bool ZipAssetSource::exists(const std::string& name) const {
    return entries_.count(name) != 0;
}

bool ZipAssetSource::read(const std::string& name, std::string& out) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return false;
    }
    const Entry& entry = found->second;
    unsigned char local[kLocalSize];
    if (!readAt(entry.localHeader, local, sizeof local) || u32(local) != kLocalSignature) {
        return false;
    }
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the directory's. A header at 100 with a 10-byte name and 4 extra bytes puts the data at 100
    // + 30 + 10 + 4 = 144.
    const uint64_t dataStart =
        static_cast<uint64_t>(entry.localHeader) + kLocalSize + u16(local + 26) + u16(local + 28);
    std::string packed(entry.compressedSize, '\0');
    if (!readAt(dataStart, packed.data(), packed.size())) {
        return false;
    }
    if (entry.method == kStored) {
        out = std::move(packed);
    } else {
        out.assign(entry.size, '\0');
        z_stream z{};
        // Negative window bits select raw deflate, as zip data carries no zlib header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        // One call is enough because the whole input and an output buffer of the indexed size are
        // ready. Data that would inflate further does not reach Z_STREAM_END.
        const int status = inflate(&z, Z_FINISH);
        const uLong produced = z.total_out;
        inflateEnd(&z);
        if (status != Z_STREAM_END || produced != entry.size) {
            return false;
        }
    }
    // The CRC covers the unpacked bytes, so one check serves both methods. out is already
    // overwritten by now, so its content counts only when the result is true.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()),
                            static_cast<uInt>(out.size()));
    return crc == entry.crc;
}

}  // namespace engine
