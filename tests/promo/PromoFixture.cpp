/*
 * Prepares a fake host whose download addresses lead to a local static server, and builds the
 * application object only when a test first needs it. Tests fill the server or the cache folder,
 * start a manager through Ads() or AppInfo(), and let RunUntil() step frames until the result is
 * there. The host's settings must be changed before that first access. The plist and digest
 * helpers produce lists that match the icons served or cached with them.
 */
#include "tests/promo/PromoFixture.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services/HttpClient.h"
#include "promo/AdMediationManager.h"
#include "promo/CAppInfoDownloadManager.h"
#include "savedata/CGetMD5.h"

// The server member is already running when this body starts, so its port can be put into the
// settings.
PromoTest::PromoTest() {
    testing_support::LoadEnglishStrings(host_, true);
    host_.cachesPath = Caches();
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    host_.settings["AdInfoHost"] = host;
    host_.settings["AppInfoHost"] = host;
}

// This body runs before the members and the harness base are destroyed, so the server is still
// there while the client shuts down.
PromoTest::~PromoTest() {
    // No transfer of this test outlives it.
    engine::HttpClient::destroyInstance();
}

// The seed is set only when the object is built. A test that wants its own random sequence must
// call srand48 after the first access, or this one replaces it.
void PromoTest::MakeApp() {
    if (!app_) {
        srand48(1);
        app_ = std::make_unique<testing_support::TestGameApp>();
    }
}

AdMediationManager& PromoTest::Ads() {
    MakeApp();
    return *app_->GetAdMediationManager();
}

// The reference belongs to app_ and is dead once a test resets it; the next call then builds a new
// object with an empty manager.
CAppInfoDownloadManager& PromoTest::AppInfo() {
    MakeApp();
    return *app_->GetAppInfoDownloadManager();
}

void PromoTest::Frame(float dt) {
    director_.step(dt);
    Ads().tick(dt);
    AppInfo().tick(dt);
}

// A predicate that already holds returns true without stepping a frame. The limit is real time,
// not frame time, because transfers run on another thread and do not follow dt.
bool PromoTest::RunUntil(const std::function<bool()>& pred, double seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        Frame();
    }
    return true;
}

void PromoTest::CacheSampleApps() {
    const std::filesystem::path samples = testing_support::AssetsDir() + "/server/app_info";
    std::filesystem::create_directories(AppInfoDir());
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        std::filesystem::copy_file(entry.path(),
                                   AppInfoDir() + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The earlier value is put back, so a test that went offline first stays offline.
    const bool online = host_.online;
    host_.online = false;
    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return AppInfo().IsStateIdle(); }));
    host_.online = online;
}

std::string PromoTest::Caches() const {
    std::string path = folders_.cache();
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

void PromoTest::WriteCached(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Caches() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as digested, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that is missing gives an empty string, so a comparison with expected content fails
// instead of throwing.
std::string PromoTest::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string PromoTest::Plist(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody +
           "</dict></plist>\n";
}

std::string PromoTest::AppList(const std::string& entries) {
    return Plist("<key>root</key><array>" + entries + "</array>");
}

// The values go into the XML unescaped, so they must not contain markup characters.
std::string PromoTest::AppEntry(const std::string& index, const std::string& appId,
                                const std::string& md5, int group) {
    return "<dict><key>group_type</key><integer>" + std::to_string(group) +
           "</integer><key>index</key><string>" + index +
           "</string><key>app_id_android</key><string>" + appId +
           "</string><key>md5_normal</key><string>" + md5 + "</string></dict>";
}

std::string PromoTest::SampleIcon(int i) {
    std::ifstream in(testing_support::AssetsDir() + "/server/app_info/app_icon_" +
                         std::to_string(101 + i) + ".png",
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string PromoTest::Md5(const std::string& bytes) {
    CGetMD5 md5;
    md5.Update(bytes.data(), bytes.size());
    // 32 hexadecimal digits and the terminating zero.
    char digest[33];
    md5.GetStr(digest);
    return digest;
}
