#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/services/AssetSource.h"

namespace engine {

// The resources under one folder of a zip archive: an APK's "assets/" (an APK is a zip). Reads
// stored and deflated entries (zlib), each checked against its CRC-32. The central directory is
// read once at open; entry data is read on demand with pread, so an archive of any size costs
// only its index in memory.
//
// Bounds: an entry is skipped at open when its name is not a plain relative path (empty parts,
// ".", "..", a leading '/', a backslash or a NUL), when it is encrypted, uses another method,
// uses zip64 sizes, or its uncompressed size exceeds kMaxEntrySize; an archive whose central
// directory does not lie inside the file opens empty. Reading fails for an entry whose data runs
// past the end of the file, inflates to another size or fails its CRC.
class ZipAssetSource : public AssetSource {
public:
    static constexpr uint32_t kMaxEntrySize = 64u << 20;

    // prefix: the folder inside the archive ("assets/"; "" for the whole archive). Null when the
    // file cannot be opened or is not a zip archive.
    static std::unique_ptr<ZipAssetSource> open(const std::string& archivePath,
                                                const std::string& prefix = "assets/");
    ~ZipAssetSource() override;
    ZipAssetSource(const ZipAssetSource&) = delete;
    ZipAssetSource& operator=(const ZipAssetSource&) = delete;

    bool read(const std::string& name, std::string& out) const override;
    bool exists(const std::string& name) const override;
    // Entries found under the prefix.
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        uint32_t localHeader = 0;
    };

    explicit ZipAssetSource(int fd) : fd_(fd) {}
    bool readIndex(const std::string& prefix);
    bool readAt(uint64_t offset, void* buffer, size_t length) const;

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine
