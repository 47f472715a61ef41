// The app-info download against real HTTP servers on loopback: both lists, the icons checked by
// MD5, the cached copies, hostile indexes, cut downloads and the offerable apps.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"
#include "promo/AppListFile.h"
#include "promo/CAppInfoDownloadManager.h"
#include "savedata/CSettings.h"
#include "tests/promo/PromoFixture.h"
#include "tests/support/ReferenceServer.h"

namespace {

const std::string kBase = "/tallgrass/app_info/";

}  // namespace

// Adds two readers to the shared fixture. Idle is the condition that RunUntil polls; a run counts
// as finished when the manager reports it, whether or not every download succeeded.
class PromoAppInfo : public PromoTest {
protected:
    bool Idle() { return AppInfo().IsStateIdle(); }
    // Reads the index of each held entry in the manager's own order and drops the app id.
    // Comparing the whole vector therefore checks order and duplicates as well as membership.
    std::vector<std::string> Indexes() {
        std::vector<std::string> out;
        for (int i = 0; i < AppInfo().GetAppInfoCount(); ++i) {
            std::string index, appId;
            AppInfo().GetAppInfo(i, index, appId);
            out.push_back(index);
        }
        return out;
    }
};

TEST_F(PromoAppInfo, SampleDataFromTheReferenceServer) {
    ReferenceServer::Options options;
    options.http = true;
    options.filesDir = testing_support::AssetsDir() + "/server";
    ReferenceServer server(options);
    ASSERT_TRUE(server.Started());
    // Replaces the fixture's server_ as the download host for this test. The setting has to be
    // there before Init begins the download.
    host_.settings["AppInfoHost"] = "127.0.0.1:" + std::to_string(server.HttpPort());

    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    ASSERT_EQ(AppInfo().GetAppInfoCount(), 14);
    // The old list's entries come first; the newest app is last.
    EXPECT_EQ(Indexes().front(), "101");
    EXPECT_EQ(Indexes().back(), "114");
    // Entry i is app 101 + i and its picture is sample icon i, so i = 13 expects app_icon_114.png
    // with the bytes of SampleIcon(13).
    for (int i = 0; i < 14; ++i) {
        std::string icon;
        AppInfo().GetAppIconFileName(i, icon);
        EXPECT_EQ(icon, AppInfoDir() + "/app_icon_" + std::to_string(101 + i) + ".png");
        EXPECT_EQ(ReadFile(icon), SampleIcon(i));
    }
    EXPECT_GT(app_->GetSetting()->timeAppInfoDownload, 0);
    std::string url;
    AppInfo().GetAppURL(0, url);
    EXPECT_EQ(url, "https://store.example.com/apps/details?id=com.example.crabdash");

    // An installed app is not offered; groups filter.
    EXPECT_EQ(AppInfo().GetEnableAppInfoCount(), 14);
    host_.installedApps.insert("com.tallgrass.com.example.crabdash");
    EXPECT_EQ(AppInfo().GetEnableAppInfoCount(), 13);
    std::vector<int> list;
    // This query still returns 14 positions: being installed affects the enabled queries, not this
    // one.
    AppInfo().GetAppInfoIndex(list, false, -1);
    EXPECT_EQ(list.size(), 14u);
    // list still holds 14 positions from the call before, so an empty result shows both that no
    // sample app is offered for group 1 and that the old contents are cleared.
    AppInfo().GetEnableAppInfoIndex(list, 1);
    EXPECT_TRUE(list.empty());
    // The client's kept-alive connection goes first, so the server stops at once.
    engine::HttpClient::destroyInstance();
}

TEST_F(PromoAppInfo, IconsFetchedAgainWhenMissingOrDifferent) {
    const std::string a = SampleIcon(0), b = SampleIcon(1), c = SampleIcon(2);
    // The same app in both lists is held twice.
    server_.serve(kBase + "app_info_list_old.txt", AppList(AppEntry("1", "app.a", Md5(a))));
    server_.serve(kBase + "app_info_list.txt",
                  AppList(AppEntry("1", "app.a", Md5(a)) + AppEntry("2", "app.b", Md5(b)) +
                          AppEntry("3", "app.c", Md5(c), 4)));
    // Icon 1 is served although no request for it is expected, so a needless download would
    // succeed and show up only in the hit count.
    server_.serve(kBase + "app_icon_1.png", a);
    server_.serve(kBase + "app_icon_2.png", b);
    server_.serve(kBase + "app_icon_3.png", c);
    WriteCached("app_info/app_icon_1.png", a);                // current
    WriteCached("app_info/app_icon_2.png", "stale picture");  // digest differs
    // app_icon_3.png is missing.

    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Indexes(), (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(server_.hits(kBase + "app_info_list_old.txt"), 1);
    EXPECT_EQ(server_.hits(kBase + "app_info_list.txt"), 1);
    EXPECT_EQ(server_.hits(kBase + "app_icon_1.png"), 0);
    EXPECT_EQ(server_.hits(kBase + "app_icon_2.png"), 1);
    EXPECT_EQ(server_.hits(kBase + "app_icon_3.png"), 1);
    EXPECT_EQ(ReadFile(AppInfoDir() + "/app_icon_2.png"), b);
    EXPECT_EQ(ReadFile(AppInfoDir() + "/app_icon_3.png"), c);
    std::vector<int> group4;
    AppInfo().GetEnableAppInfoIndex(group4, 4);
    // The result holds positions in the merged list, not index texts. App 1 takes positions 0 and
    // 1, app 2 takes 2, and app 3, the only one in group 4, is at 3.
    EXPECT_EQ(group4, (std::vector<int>{3}));

    // Offline, the cached lists and icons serve without a request.
    host_.online = false;
    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // A second Init replaces the entries: appending would give 8. The hit counts below run on from
    // the first pass, so an unchanged 1 means no new request.
    EXPECT_EQ(AppInfo().GetAppInfoCount(), 4);
    EXPECT_EQ(server_.hits(kBase + "app_info_list.txt"), 1);
    EXPECT_EQ(server_.hits(kBase + "app_icon_2.png"), 1);
}

TEST_F(PromoAppInfo, HostileIndexIsSkipped) {
    const std::string icon = SampleIcon(0);
    const std::string md5 = Md5(icon);
    // Four entries have an index unfit for a file name: a parent path, a slash, two dots and an
    // empty text. The last has a usable index but no other keys and is dropped too. The old list
    // is not served, so the run has to finish with one list.
    server_.serve(kBase + "app_info_list.txt",
                  AppList(AppEntry("../x", "evil.a", md5) + AppEntry("a/b", "evil.b", md5) +
                          AppEntry("..", "evil.c", md5) + AppEntry("", "evil.d", md5) +
                          AppEntry("ok-1_A", "good", md5) +
                          "<dict><key>index</key><string>7</string></dict>"));
    server_.serve(kBase + "app_icon_ok-1_A.png", icon);
    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Indexes(), (std::vector<std::string>{"ok-1_A"}));
    EXPECT_EQ(server_.hits(kBase + "app_icon_ok-1_A.png"), 1);
    // Nothing was written outside the app-info folder.
    EXPECT_FALSE(std::filesystem::exists(Caches() + "/x.png"));
    EXPECT_FALSE(std::filesystem::exists(Caches() + "/app_icon_...png"));
    std::vector<std::string> written;
    // The exact listing of the cache folder catches stray files under names the two checks above
    // do not try. Directory order is unspecified, hence the sort before comparing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Caches())) {
        if (entry.is_regular_file()) {
            written.push_back(entry.path().lexically_relative(Caches()).string());
        }
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"app_info/app_icon_ok-1_A.png",
                                                 "app_info/app_info_list.txt"}));
}

TEST_F(PromoAppInfo, ListCutMidBodyKeepsTheCachedCopyWhole) {
    const std::string icon = SampleIcon(0);
    const std::string old = AppList(AppEntry("5", "kept", Md5(icon)));
    WriteCached("app_info/app_info_list.txt", old);
    WriteCached("app_info/app_icon_5.png", icon);
    const std::string fresh = AppList(AppEntry("6", "fresh", Md5(icon)) + AppEntry("7", "x", "0"));
    // The body stops 10 bytes short of the full list. The new list has other indexes and two
    // entries instead of one, so using any part of it would show in Indexes.
    server_.serveCut(kBase + "app_info_list.txt", fresh, fresh.size() - 10);
    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(server_.hits(kBase + "app_info_list.txt"), 1);
    EXPECT_EQ(ReadFile(AppInfoDir() + "/app_info_list.txt"), old);
    EXPECT_EQ(Indexes(), (std::vector<std::string>{"5"}));
}

TEST_F(PromoAppInfo, IconThatNeverMatchesIsPassedOverAndHdNamesGoToTheHdFolder) {
    const std::string icon = SampleIcon(3);
    // "7-hd": its download is stored as hd/app_icon_7.png, so the check of app_icon_7-hd.png
    // never finds it; a digest in lower case never matches either.
    server_.serve(kBase + "app_info_list.txt",
                  AppList(AppEntry("7-hd", "hd.app", Md5(icon)) +
                          AppEntry("8", "lower.app", "lower-case-" + Md5(icon))));
    server_.serve(kBase + "app_icon_7-hd.png", icon);
    server_.serve(kBase + "app_icon_8.png", icon);
    AppInfo().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // The attempt limit is what lets the run reach idle: neither file ever passes its check, so
    // without a limit the requests would go on.
    EXPECT_EQ(server_.hits(kBase + "app_icon_7-hd.png"), CAppInfoDownloadManager::kMaxIconAttempts);
    EXPECT_EQ(server_.hits(kBase + "app_icon_8.png"), CAppInfoDownloadManager::kMaxIconAttempts);
    EXPECT_EQ(ReadFile(AppInfoDir() + "/hd/app_icon_7.png"), icon);
    EXPECT_FALSE(std::filesystem::exists(AppInfoDir() + "/app_icon_7-hd.png"));
    EXPECT_GT(app_->GetSetting()->timeAppInfoDownload, 0);
}

// A cached list that does not parse or is longer than the bound is set aside and adds no apps;
// the other list still counts.
TEST_F(PromoAppInfo, BadCachedListIsSetAside) {
    const std::string icon = SampleIcon(0);
    std::string tooLong;
    // The bound itself is allowed, so <= makes one entry too many: 257 against the limit of 256,
    // which is the count the log text expects.
    for (int i = 0; i <= AppListFile::kMaxEntries; ++i) {
        tooLong += AppEntry(std::to_string(1000 + i), "many", Md5(icon));
    }
    const struct {
        const char* name;
        std::string list;
        const char* why;
    } cases[] = {
        {"longer than the bound", AppList(tooLong), "257 entries, more than 256"},
        {"not a property list", "<plist><dict><key>root", "not a property list"},
    };
    // Offline, Init has only the cached files to read. The loop writes them afresh because a list
    // that is set aside no longer exists under its own name.
    host_.online = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCached("app_info/app_info_list_old.txt", AppList(AppEntry("5", "kept", Md5(icon))));
        WriteCached("app_info/app_icon_5.png", icon);
        WriteCached("app_info/app_info_list.txt", c.list);
        testing::internal::CaptureStderr();
        AppInfo().Init();
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::HasSubstr("set aside " + AppInfoDir() + "/app_info_list.txt"));
        EXPECT_THAT(log, testing::HasSubstr(c.why));
        EXPECT_EQ(Indexes(), (std::vector<std::string>{"5"}));
        // The bytes survive unchanged under .bad, and the old name is free, so the next run does
        // not meet the same bad list.
        EXPECT_EQ(ReadFile(AppInfoDir() + "/app_info_list.txt.bad"), c.list);
        EXPECT_FALSE(std::filesystem::exists(AppInfoDir() + "/app_info_list.txt"));
        app_.reset();
    }
}
