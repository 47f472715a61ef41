/*
 * Builds small zip archives in memory, some with headers that lie, and checks what ZipAssetSource
 * lists, reads or refuses. makeZip turns ZipEntry records into local headers with data, a central
 * directory and an end record; the fixture writes those bytes to a temporary app.apk and opens it.
 * The last test puts such a source behind FileUtils, whose search folders come first. FileUtils is
 * one shared instance, so the fixture destroys it after each test, taking the added paths and
 * sources with it.
 */
#include "engine/services/ZipAssetSource.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/AssetSource.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::FileUtils;
using engine::ZipAssetSource;
using testing_support::TempFolder;

// One entry as a zip writer would put it, with knobs to make it lie.
struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    uint16_t flags = 0;
    // Left at 0xffff it becomes 8 or 0. Another value, such as 12, goes into the headers only: the
    // data is still packed as `deflate` says.
    uint16_t method = 0xffff;   // 0xffff: from `deflate`
    // Negative means the true size. The field is 64 bits wide so that a claim of 0xffffffff stays
    // distinct from -1.
    int64_t sizeOverride = -1;  // the uncompressed size the headers claim
    uint32_t crcXor = 0;        // spoils the CRC
};

// Low byte first, as zip wants it: put32 of 0x04034b50 comes out as "PK\x03\x04".
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::string rawDeflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, the
    // form a zip entry holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the worst case, so a single deflate call with Z_FINISH can take
    // all the input.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip archive of the entries; directoryShift moves the central directory's recorded offset.
std::string makeZip(const std::vector<ZipEntry>& entries, int64_t directoryShift = 0) {
    std::string body, directory;
    for (const ZipEntry& e : entries) {
        const uint16_t method = e.method != 0xffff ? e.method : (e.deflate ? 8 : 0);
        const std::string packed = e.deflate ? rawDeflate(e.data) : e.data;
        // The checksum covers the unpacked data, also for deflated entries. The XOR with 0 keeps
        // it right; any other crcXor makes it wrong.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                        static_cast<uInt>(e.data.size()))) ^
            e.crcXor;
        const uint32_t size =
            e.sizeOverride >= 0 ? static_cast<uint32_t>(e.sizeOverride) : e.data.size();
        // Taken before the local header is appended, since the directory must point at the
        // header's first byte.
        const uint32_t offset = body.size();
        put32(body, 0x04034b50);
        put16(body, 20);
        put16(body, e.flags);
        put16(body, method);
        put32(body, 0);
        put32(body, crc);
        put32(body, packed.size());
        put32(body, size);
        put16(body, e.name.size());
        put16(body, 0);
        body += e.name + packed;

        // The directory repeats the same flags, method, CRC and sizes, so a lie never shows as a
        // mismatch between the two headers, only against the data or a limit.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, e.flags);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, packed.size());
        put32(directory, size);
        put16(directory, e.name.size());
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
    }
    std::string zip = body + directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, entries.size());
    put16(zip, entries.size());
    put32(zip, directory.size());
    // Only the recorded number moves; the directory itself still follows the body directly.
    put32(zip, static_cast<uint32_t>(body.size() + directoryShift));
    put16(zip, 0);
    return zip;
}

const std::string kPicture(3000, 'p');

class EngineServicesZipAssets : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::destroyInstance(); }
    std::unique_ptr<ZipAssetSource> open(const std::string& zip) {
        return ZipAssetSource::open(folder_.writeFile("app.apk", zip));
    }
    TempFolder folder_;
};

TEST_F(EngineServicesZipAssets, ReadsStoredAndDeflatedEntriesUnderTheAssetsFolder) {
    auto zip = open(makeZip({{"AndroidManifest.xml", "manifest"},
                             {"assets/", ""},
                             {"assets/launch.png", kPicture, true},
                             {"assets/fonts/face.ttf", "font bytes"},
                             {"assets/empty.txt", "", true},
                             {"classes.dex", "dex"}}));
    ASSERT_NE(zip, nullptr);
    // launch.png, face.ttf and empty.txt count. The folder entry "assets/" does not, nor do the
    // two names outside the prefix.
    EXPECT_EQ(zip->size(), 3u);
    // One string serves all three reads, so each read must replace what the one before left in it.
    std::string out;
    ASSERT_TRUE(zip->read("launch.png", out));
    EXPECT_EQ(out, kPicture);
    ASSERT_TRUE(zip->read("fonts/face.ttf", out));
    EXPECT_EQ(out, "font bytes");
    ASSERT_TRUE(zip->read("empty.txt", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(zip->exists("classes.dex"));
    EXPECT_FALSE(zip->exists("AndroidManifest.xml"));
    EXPECT_FALSE(zip->exists("fonts"));

    // The whole archive with an empty prefix.
    auto whole = ZipAssetSource::open(folder_.path() + "app.apk", "");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->exists("classes.dex"));
}

TEST_F(EngineServicesZipAssets, EntriesThatCouldLeaveTheArchiveOrCannotBeReadAreSkipped) {
    // Each entry has one reason to be left out: a path part that is "..", "." or empty, a
    // backslash, a leading slash, a NUL, the encryption flag, an unsupported method, a size over
    // the limit, a stored size of 5 for one byte, or the size value that marks zip64. The NUL name
    // needs its length of 15 spelled out, or the string would end at "nul".
    const std::vector<ZipEntry> skipped = {
        {"assets/../escape.png", "x"},
        {"assets/a/../../escape.png", "x"},
        {"assets/./dot.png", "x"},
        {"assets//double.png", "x"},
        {"assets/back\\slash.png", "x"},
        {"/assets/absolute.png", "x"},
        {std::string("assets/nul\0.png", 15), "x"},
        {"assets/encrypted.png", "x", false, 1},
        {"assets/bzip2.png", "x", false, 0, 12},
        {"assets/huge.png", "x", true, 0, 0xffff, int64_t(ZipAssetSource::kMaxEntrySize) + 1},
        {"assets/stored-lies.png", "x", false, 0, 0xffff, 5},
        {"assets/zip64.png", "x", true, 0, 0xffff, 0xffffffff},
    };
    std::vector<ZipEntry> entries = skipped;
    // The good entry comes last, so it is found only if a skipped entry does not end the walk
    // through the directory.
    entries.push_back({"assets/kept.png", "kept"});
    auto zip = open(makeZip(entries));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->size(), 1u);
    EXPECT_TRUE(zip->exists("kept.png"));
}

TEST_F(EngineServicesZipAssets, DamagedDataIsAFailedReadNeverWrongBytes) {
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    // The size cases claim 3001 and 2999 for data that inflates to 3000 bytes, with the CRC of the
    // real data. The CRC cases keep the right size and flip one bit of the checksum.
    const std::vector<Case> cases = {
        {"crc", {"assets/a.png", kPicture, true, 0, 0xffff, -1, 1}},
        {"stored crc", {"assets/a.png", "abc", false, 0, 0xffff, -1, 0x100}},
        {"inflates short", {"assets/a.png", kPicture, true, 0, 0xffff, 3001}},
        {"inflates long", {"assets/a.png", kPicture, true, 0, 0xffff, 2999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zip = open(makeZip({c.entry}));
        ASSERT_NE(zip, nullptr);
        // The damage does not keep the entry out of the listing; it has to surface in read.
        ASSERT_TRUE(zip->exists("a.png"));
        std::string out;
        EXPECT_FALSE(zip->read("a.png", out));
    }

    // Data cut off by the end of the file: the directory survives (rebuilt after the cut), the
    // entry's bytes do not.
    std::string whole = makeZip({{"assets/a.png", kPicture}});
    const std::string directory = whole.substr(whole.find("PK\x01\x02"));
    // The local header takes 30 bytes and the name 12, so 58 of the 3000 data bytes remain.
    std::string cut = whole.substr(0, 100);
    std::string moved = directory;
    // The last 22 bytes are the old end record, which gives the directory's offset as 3042. They
    // are replaced by one that says 100, where the directory now starts.
    cut += moved.substr(0, moved.size() - 22);
    put32(cut, 0x06054b50);
    put16(cut, 0);
    put16(cut, 0);
    put16(cut, 1);
    put16(cut, 1);
    put32(cut, moved.size() - 22);
    put32(cut, 100);
    put16(cut, 0);
    auto truncated = open(cut);
    ASSERT_NE(truncated, nullptr);
    std::string out;
    EXPECT_TRUE(truncated->exists("a.png"));
    EXPECT_FALSE(truncated->read("a.png", out));
}

TEST_F(EngineServicesZipAssets, NotAnArchiveOrADirectoryOutsideTheFile) {
    EXPECT_EQ(open("not a zip at all"), nullptr);
    EXPECT_EQ(open(""), nullptr);
    EXPECT_EQ(ZipAssetSource::open(folder_.path() + "missing.apk"), nullptr);
    // The body is 43 bytes, so the recorded offset is 1043 in a file of 123 bytes. The end record
    // is still found, hence an empty source and not null.
    auto outside = open(makeZip({{"assets/a.png", "a"}}, 1000));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->size(), 0u);
}

// A source that remembers what it was asked for.
class AskedSource : public engine::AssetSource {
public:
    bool read(const std::string& name, std::string& out) const override {
        asked.push_back(name);
        out = "asset:" + name;
        return true;
    }
    bool exists(const std::string& name) const override {
        asked.push_back(name);
        return true;
    }
    // Mutable because read and exists are const. Both record the name, so an empty list means
    // neither was called.
    mutable std::vector<std::string> asked;
};

TEST_F(EngineServicesZipAssets, FileUtilsTriesFoldersFirstThenTheSourcesWithPlainNamesOnly) {
    TempFolder assets;
    const std::string local = assets.writeFile("local.png", "from the folder");
    auto zip = open(
        makeZip({{"assets/local.png", "from the zip"}, {"assets/launch.png", kPicture, true}}));
    ASSERT_NE(zip, nullptr);
    FileUtils& files = *FileUtils::getInstance();
    files.addSearchPath(assets.path());
    files.addAssetSource(std::move(zip));

    EXPECT_EQ(files.fullPathForFilename("local.png"), local);
    EXPECT_EQ(files.getFileData("local.png"), "from the folder");
    // Only in the archive: no file path, the name itself, which reads back through the source.
    EXPECT_EQ(files.fullPathForFilename("launch.png"), "launch.png");
    EXPECT_TRUE(files.isFileExist("launch.png"));
    bool found = false;
    EXPECT_EQ(files.getFileData(files.fullPathForFilename("launch.png"), &found), kPicture);
    EXPECT_TRUE(found);
    // `found` is still true from the read above, so the call itself must set it to false.
    EXPECT_EQ(files.getFileData("missing.png", &found), "");
    EXPECT_FALSE(found);
    EXPECT_FALSE(files.isFileExist("missing.png"));

    auto asked = std::make_shared<AskedSource>();
    files.addAssetSource(asked);
    // AskedSource says yes to every name, so a refusal here can only come from FileUtils, before
    // it turns to the source.
    for (const char* name : {"../x.png", "a/../../x.png", "./x.png", "a//x.png", "a/.", "/x.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.getFileData(name, &found), "");
        EXPECT_FALSE(files.isFileExist(name));
    }
    EXPECT_TRUE(asked->asked.empty());
    // A plain name does reach the source, which shows that the empty list above was not for want
    // of asking.
    EXPECT_EQ(files.getFileData("ok/x.png"), "asset:ok/x.png");

    files.removeAssetSources();
    // AskedSource would have claimed this name too, so both sources must be gone.
    EXPECT_FALSE(files.isFileExist("launch.png"));
}

}  // namespace
