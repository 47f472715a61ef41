// The ad mediation against a real HTTP server on loopback: the settings download, the cached
// copy, the networks' order and rotation table, and the selection rules.

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"
#include "promo/AdMediationManager.h"
#include "promo/AdSettingFile.h"
#include "savedata/CSettings.h"
#include "tests/promo/PromoFixture.h"
#include "tests/support/ReferenceServer.h"

namespace {

// Request path under which the tests serve a settings file and count its downloads. Its last part,
// ad_settings.plist, is also the file's name in the cache folder.
const char* kSettingsPath = "/tallgrass/ad_info/ad_settings.plist";

// Builds one entry of the "root" array. An empty func, a negative rate or a null enable leaves
// that key out altogether, which is how the tests make incomplete entries. The enable text becomes
// the tag itself, so "false" gives <false/>.
std::string Network(int index, const std::string& func, int rate, const char* enable = nullptr) {
    std::string entry = "<dict>";
    if (enable != nullptr) {
        entry += std::string("<key>enable</key><") + enable + "/>";
    }
    entry += "<key>index</key><integer>" + std::to_string(index) + "</integer>";
    if (!func.empty()) {
        entry += "<key>func</key><string>" + func + "</string>";
    }
    if (rate >= 0) {
        entry += "<key>rate</key><integer>" + std::to_string(rate) + "</integer>";
    }
    return entry + "</dict>";
}

// Joins the key and its array only, so the result still has to go through Plist to become a whole
// file. Entries keep the order in which they were concatenated, and the rotation table depends on
// that order.
std::string Root(const std::string& entries) {
    return "<key>root</key><array>" + entries + "</array>";
}

}  // namespace

// Adds two views of the mediation to the shared fixture: what the host was asked to show, and
// whether the manager has settled. Tests set up the host and the cached or served file first, then
// call Init and run frames until Idle holds.
class PromoAdMediation : public PromoTest {
protected:
    // The networks the host was told to show, in order.
    std::vector<std::string> Selected() const {
        // Built anew from the host's recorded calls each time. The record belongs to the host and
        // not to the app, so it goes on growing when a test drops the app; loops over several
        // cases therefore look at back() alone.
        std::vector<std::string> names;
        for (const auto& call : host_.callsOf("SelectViewAd")) {
            // A call without arguments is kept as an empty name, so the list still has one element
            // per call and its size can be used to count selections.
            names.push_back(call.args.empty() ? "" : call.args[0]);
        }
        return names;
    }
    bool Idle() { return Ads().GetState() == AdMediationManager::StateIdle; }
};

TEST_F(PromoAdMediation, DownloadsOncePerRunCachesAndRotates) {
    const std::string settings = Plist(Root(Network(0, "netA", 1) + Network(1, "netB", 1)) +
                                       "<key>titleAdType</key><integer>2</integer>");
    server_.serve(kSettingsPath, settings);
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(server_.hits(kSettingsPath), 1);
    // Written whole into the cache folder under the file's name.
    EXPECT_EQ(ReadFile(Caches() + "/ad_settings.plist"), settings);
    EXPECT_EQ(Ads().GetAdFuncs(), (std::vector<std::string>{"netA", "netB"}));
    EXPECT_EQ(Ads().GetTitleAdType(), 2);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"netA"}));

    // Rotation moves on without fetching the settings again; past the last it starts over on the
    // next frame (two networks).
    Ads().RotateAd();
    // The position goes from 0 to 1 here, giving netB. The second RotateAd makes it 2, one past
    // the end, so the position returns to 0 and netA is selected again.
    Frame();
    Ads().RotateAd();
    Frame();
    Frame();
    // These extra frames must add nothing: the exact comparison below would fail if an idle
    // manager selected again or fetched the settings by itself.
    for (int i = 0; i < 60; ++i) {
        Frame();
    }
    EXPECT_EQ(Selected(), (std::vector<std::string>{"netA", "netB", "netA"}));
    EXPECT_EQ(server_.hits(kSettingsPath), 1);

    // Only ResetRollover fetches again.
    Ads().ResetRollover();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(server_.hits(kSettingsPath), 2);
}

// The committed sample settings, as the game server's own HTTP service hands them out.
TEST_F(PromoAdMediation, SampleSettingsFromTheReferenceServer) {
    ReferenceServer::Options options;
    options.http = true;
    options.filesDir = testing_support::AssetsDir() + "/server";
    ReferenceServer server(options);
    ASSERT_TRUE(server.Started());
    // Points the download at this local server instead of the fixture's own. It has to be set
    // before Init starts the download.
    host_.settings["AdInfoHost"] = "127.0.0.1:" + std::to_string(server.HttpPort());

    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(ReadFile(Caches() + "/ad_settings.plist"),
              ReadFile(options.filesDir + "/ad_info/ad_settings.plist"));
    // Four networks, the third disabled: the fourth takes its place.
    EXPECT_EQ(Ads().GetAdFuncs(),
              (std::vector<std::string>{"performEventAdMob", "performEventHouseAd",
                                        "performEventAmoAd"}));
    // The table holds positions in the list above, each repeated as often as its rate: 0 three
    // times, 1 once, 2 twice. Position 2 is performEventAmoAd, because positions are counted after
    // the disabled network has been dropped.
    EXPECT_EQ(Ads().GetRotationTable(), (std::vector<int>{0, 0, 0, 1, 2, 2}));
    // Here the values are pop-up types rather than list positions, again repeated by rate: type 0
    // twice, type 1 once.
    EXPECT_EQ(Ads().GetPopupTable(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Ads().GetResumePopupAdRate(), 30);
    EXPECT_EQ(Ads().GetTitleAdType(), 0);
    EXPECT_EQ(app_->GetSetting()->timeAdRefreshTime, 30);
    EXPECT_FALSE(app_->GetSetting()->enableGameFeat);
    // The client's kept-alive connection goes first, so the server stops at once.
    engine::HttpClient::destroyInstance();
}

TEST_F(PromoAdMediation, OfflineStartUsesTheCachedCopy) {
    // The cached and the served file name different networks, so the selection tells which of the
    // two was loaded.
    WriteCached("ad_settings.plist", Plist(Root(Network(0, "cachedNet", 1))));
    server_.serve(kSettingsPath, Plist(Root(Network(0, "served", 1))));
    host_.online = false;
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(server_.hits(kSettingsPath), 0);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"cachedNet"}));
}

// A partial body must never reach the cached file. The new settings name other networks than the
// old ones, so the checks can tell a kept copy from a replaced one.
TEST_F(PromoAdMediation, DownloadCutMidBodyKeepsTheCachedCopyWhole) {
    const std::string old = Plist(Root(Network(0, "oldA", 1) + Network(1, "oldB", 1)));
    WriteCached("ad_settings.plist", old);
    const std::string fresh = Plist(Root(Network(0, "newA", 1)));
    server_.serveCut(kSettingsPath, fresh, fresh.size() / 2);
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // One hit proves that the download was really tried, so the old networks below come from the
    // fallback after a failure and not from skipping the request.
    EXPECT_EQ(server_.hits(kSettingsPath), 1);
    EXPECT_EQ(ReadFile(Caches() + "/ad_settings.plist"), old);
    EXPECT_EQ(Ads().GetAdFuncs(), (std::vector<std::string>{"oldA", "oldB"}));
}

TEST_F(PromoAdMediation, FailedDownloadWithoutCacheKeepsTheDefault) {
    // Nothing served: a 404.
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Selected(), (std::vector<std::string>{AdMediationManager::kDefaultNetwork}));
    EXPECT_EQ(Ads().GetTitleAdType(), 0);
    EXPECT_FALSE(Ads().IsEnableRotateAdRandom());
}

// How "root" becomes the networks and the rotation table.
TEST_F(PromoAdMediation, NetworksAndRotationTable) {
    // One "root" content with what must come of it: the network names in position order, and the
    // rotation table as positions in that list.
    struct Case {
        const char* name;
        std::string root;
        std::vector<std::string> funcs;
        std::vector<int> table;
    };
    // Names are sorted by index, but table slots follow file order: in the first case C comes
    // first in the file, so its position 2 leads, then A's two slots and B's one. In the disabled
    // case B's rate of 5 adds nothing and C moves to position 1 with two slots. In the malformed
    // case A is listed without a slot, the entry lacking an index is dropped, and the one lacking
    // a func still adds two slots for position 1.
    const Case cases[] = {
        {"out of index order",
         Network(2, "C", 1) + Network(0, "A", 2) + Network(1, "B", 1),
         {"A", "B", "C"},
         {2, 0, 0, 1}},
        {"duplicate index: first func wins, both rates count",
         Network(0, "A", 2) + Network(0, "X", 1) + Network(1, "B", 1),
         {"A", "B"},
         {0, 0, 0, 1}},
        {"disabled entry shifts the later positions",
         Network(0, "A", 1) + Network(1, "B", 5, "false") + Network(2, "C", 2),
         {"A", "C"},
         {0, 1, 1}},
        {"explicitly enabled", Network(0, "A", 1, "true"), {"A"}, {0}},
        {"malformed entries add nothing of theirs",
         Network(0, "A", -1) +
             "<dict><key>func</key><string>Z</string><key>rate</key>"
             "<integer>3</integer></dict>" +
             Network(1, "", 2),
         {"A"},
         {1, 1}},
        {"empty root keeps the default", "", {AdMediationManager::kDefaultNetwork}, {}},
    };
    // Offline, each Init reads the cached file that the loop has just written.
    host_.online = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCached("ad_settings.plist", Plist(Root(c.root)));
        Ads().Init();
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(Ads().GetAdFuncs(), c.funcs);
        EXPECT_EQ(Ads().GetRotationTable(), c.table);
        // Random rotation is off: the first network is selected.
        EXPECT_EQ(Selected().back(), c.funcs.front());
        // Ends this case's manager, so the next case starts without its networks and tables.
        app_.reset();
    }
}

TEST_F(PromoAdMediation, TitleAdTypeAndRunOnlyRecordFlags) {
    // The file asks for title type 1 in every case; expectedType is 1 only where both conditions
    // hold, and otherwise the type stays 0.
    struct Case {
        const char* lang;
        bool iconAdsBefore;
        const char* fileIconAds;
        int expectedType;
    };
    // The icon ad type needs Japanese and the record's icon-ad flag as it was before the file.
    const Case cases[] = {
        {"1", true, "true", 0},   // English
        {"0", false, "true", 0},  // flag off before the file turns it on
        {"0", true, "false", 1},  // flag on before the file turns it off
    };
    host_.online = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang + std::string(c.fileIconAds));
        host_.strings["langCode"] = c.lang;
        WriteCached("ad_settings.plist",
                    Plist(std::string("<key>titleAdType</key><integer>1</integer>") +
                          "<key>enableIMobileIconAd</key><" + c.fileIconAds + "/>" +
                          "<key>enableGameFeat</key><false/>" +
                          "<key>timeAdRefreshTime</key><integer>45</integer>"));
        // The app is made by hand, after the language is set and before Init, because the record's
        // flag must be in place when the file is read.
        MakeApp();
        app_->GetSetting()->enableIMobileIconAd = c.iconAdsBefore;
        Ads().Init();
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(Ads().GetTitleAdType(), c.expectedType);
        const CSettings& record = *app_->GetSetting();
        // The record ends with the file's value in every case, even where the title type was
        // decided by the earlier one.
        EXPECT_EQ(record.enableIMobileIconAd, std::string(c.fileIconAds) == "true");
        EXPECT_FALSE(record.enableGameFeat);
        EXPECT_EQ(record.timeAdRefreshTime, 45);
        app_.reset();
    }
}

TEST_F(PromoAdMediation, RotateWhileLoadingOnlyAdvances) {
    server_.serve(kSettingsPath,
                  Plist(Root(Network(0, "A", 1) + Network(1, "B", 1) + Network(2, "C", 1))));
    Ads().Init();
    Frame();
    // Makes sure the rotation below really happens during the download; in another state it would
    // test something else.
    ASSERT_EQ(Ads().GetState(), AdMediationManager::StateWaitDownload);
    Ads().RotateAd();
    EXPECT_EQ(Ads().GetState(), AdMediationManager::StateWaitDownload);
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // The rotation moved the position from 0 to 1 before the list existed, so B is the first
    // network shown and A is never selected.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"B"}));
}

TEST_F(PromoAdMediation, OneNetworkStartsOverAfterFiveSeconds) {
    // A negative "index" with random rotation makes the first pick -1: out of range like one past
    // the end, so the selection starts over (never reading outside the list).
    host_.online = false;
    WriteCached("ad_settings.plist",
                Plist(Root(Network(-1, "only", 1)) + "<key>enableRotateAdRandom</key><true/>"));
    Ads().Init();
    // Counts the frames until the host is told to show one more network. The starting size is read
    // on each call, so it can be used again after a rotation; the cap of 1000 ends the loop if no
    // selection comes.
    const auto framesToNextSelection = [&] {
        const size_t before = Selected().size();
        int frames = 0;
        while (Selected().size() == before && frames < 1000) {
            Frame();
            ++frames;
        }
        return frames;
    };
    // The margin of six frames leaves room for the frames spent on loading the file and changing
    // state, on top of the wait itself.
    EXPECT_NEAR(framesToNextSelection() * kFrame, AdMediationManager::kSelectRetry, 6 * kFrame);
    EXPECT_EQ(Ads().GetCurrentAd(), 0);
    Ads().RotateAd();  // past the only network
    // With a single network the position goes from 0 to 1, which is past the end, and the same
    // wait applies before it is shown again. With two networks, as in the first test, starting
    // over takes just a frame.
    EXPECT_NEAR(framesToNextSelection() * kFrame, AdMediationManager::kSelectRetry, 6 * kFrame);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"only", "only"}));
}

TEST_F(PromoAdMediation, WeightedRandomRotationAndPopups) {
    host_.online = false;
    WriteCached("ad_settings.plist",
                Plist(Root(Network(0, "A", 3) + Network(1, "B", 1)) +
                      "<key>enableRotateAdRandom</key><true/>"
                      "<key>resumePopupAdRate</key><integer>30</integer>"
                      "<key>popupAd</key><array>"
                      "<dict><key>type</key><integer>7</integer><key>rate</key><integer>1</integer>"
                      "</dict><dict><key>type</key><integer>9</integer><key>rate</key>"
                      "<integer>3</integer></dict><dict><key>type</key><integer>5</integer>"
                      "</dict></array>"));
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // Type 7 has rate 1 and type 9 rate 3, which makes four slots. Type 5 has no rate and so gets
    // none.
    EXPECT_EQ(Ads().GetPopupTable(), (std::vector<int>{7, 9, 9, 9}));

    // A fixed seed makes the drand48 family give the same sequence on every run.
    srand48(42);
    // With 4000 draws the standard deviation of each measured share is about 0.007, so the
    // tolerance of 0.03 is more than four times that.
    const int draws = 4000;
    int first = 0;
    int nine = 0;
    int popupWanted = 0;
    for (int i = 0; i < draws; ++i) {
        // No frame runs inside this loop: the draw sets the position and the state at once, and
        // both are read directly.
        Ads().RotateAdRandom(true);
        EXPECT_EQ(Ads().GetState(), AdMediationManager::StateSelectAd);
        first += Ads().GetCurrentAd() == 0 ? 1 : 0;
        const int type = Ads().GetRandomPopupAdType();
        // The draw leaves its slot behind as the pop-up index, so the returned type and the index
        // must agree.
        EXPECT_EQ(type, Ads().GetPopupTable()[Ads().GetPopupIndex()]);
        nine += type == 9 ? 1 : 0;
        popupWanted += Ads().IsEnablePopupAdRandom() ? 1 : 0;
    }
    // Rates 3 and 1 give network A three of four slots, hence 0.75. Type 9 also has three of four
    // slots, and the last share is resumePopupAdRate, 30, taken as a percentage.
    EXPECT_NEAR(first / static_cast<double>(draws), 0.75, 0.03);
    EXPECT_NEAR(nine / static_cast<double>(draws), 0.75, 0.03);
    EXPECT_NEAR(popupWanted / static_cast<double>(draws), 0.30, 0.03);

    // The pop-up position wraps at the table's end.
    while (Ads().GetPopupIndex() != 3) {
        Ads().RotateAdPopup();
    }
    // Slot 3 is the last of the four, so this step has to return to 0.
    Ads().RotateAdPopup();
    EXPECT_EQ(Ads().GetPopupIndex(), 0);
}

// A cached file that breaks a bound or does not parse is refused whole and set aside, so the
// game starts on the defaults, offline too, and never reads it again.
TEST_F(PromoAdMediation, BadCachedFileIsSetAsideAndTheDefaultsStay) {
    // The loop runs up to and including kMaxEntries, which makes one entry too many. Each entry is
    // valid by itself, so only their number can cause the refusal.
    const std::string many = [] {
        std::string entries;
        for (int i = 0; i <= AdSettingFile::kMaxEntries; ++i) {
            entries += Network(i, "n" + std::to_string(i), 1);
        }
        return entries;
    }();
    // Each file breaks one rule, and "why" is the part of the log message that names it. The
    // twenty-digit rates do not fit a 64-bit integer, yet must be reported as too large and not
    // wrap to a small number. In the third case each rate is within the bound and only the sum is
    // one past it.
    const struct {
        const char* name;
        std::string file;
        const char* why;
    } cases[] = {
        {"rate of two billion", Plist(Root(Network(0, "huge", 2000000000))), "rates add up"},
        {"rate past long's end",
         Plist(Root("<dict><key>index</key><integer>0</integer><key>func</key><string>f</string>"
                    "<key>rate</key><integer>99999999999999999999</integer></dict>")),
         "rates add up"},
        {"rates that add up past the bound",
         Plist(Root(Network(0, "a", AdSettingFile::kMaxTable) + Network(1, "b", 1))),
         "rates add up"},
        {"pop-up rate",
         Plist("<key>popupAd</key><array><dict><key>type</key><integer>1</integer>"
               "<key>rate</key><integer>99999999999999999999</integer></dict>"
               "</array>"),
         "\"popupAd\" rates"},
        {"index far out", Plist(Root(Network(2000000000, "far", 1))), "\"index\" 2000000000"},
        {"too many networks", Plist(Root(many)), "entries, more than 256"},
        {"not a property list", "<plist><dict><key>root</key>", "not a property list"},
    };
    host_.online = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCached("ad_settings.plist", c.file);
        // Capturing has to begin before Init, since the message is logged while the file is
        // loaded, and it ends once the manager is idle.
        testing::internal::CaptureStderr();
        Ads().Init();
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::HasSubstr("set aside " + Caches() + "/ad_settings.plist as " +
                                            Caches() + "/ad_settings.plist.bad"));
        EXPECT_THAT(log, testing::HasSubstr(c.why));
        EXPECT_FALSE(std::filesystem::exists(Caches() + "/ad_settings.plist"));
        // The refused file is moved with its bytes unchanged, not deleted. Every case uses the
        // same .bad name, so a later one replaces the file left by the case before.
        EXPECT_EQ(ReadFile(Caches() + "/ad_settings.plist.bad"), c.file);
        EXPECT_EQ(Selected().back(), AdMediationManager::kDefaultNetwork);
        // Nothing of a refused file is kept, not even its valid entries: network "a" of the third
        // case leaves no slot either.
        EXPECT_TRUE(Ads().GetRotationTable().empty());
        EXPECT_TRUE(Ads().GetPopupTable().empty());
        app_.reset();
    }
}

// At the bounds a file still loads; a bad one that arrives by download is set aside the same way.
TEST_F(PromoAdMediation, FileAtTheBoundsLoadsAndABadDownloadIsSetAside) {
    host_.online = false;
    // Both ends of the index range are used, and the rates 1 and kMaxTable - 1 add up to exactly
    // kMaxTable, the largest table allowed.
    WriteCached(
        "ad_settings.plist",
        Plist(Root(Network(-AdSettingFile::kMaxIndex, "low", 1) +
                   Network(AdSettingFile::kMaxIndex, "high", AdSettingFile::kMaxTable - 1))));
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Ads().GetAdFuncs(), (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(Ads().GetRotationTable().size(), size_t(AdSettingFile::kMaxTable));
    EXPECT_FALSE(std::filesystem::exists(Caches() + "/ad_settings.plist.bad"));
    // The second half needs a new manager, so that "low" and "high" cannot remain from memory when
    // the download is refused.
    app_.reset();

    host_.online = true;
    const std::string bad = Plist(Root(Network(0, "huge", 2000000000)));
    server_.serve(kSettingsPath, bad);
    Ads().Init();
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(server_.hits(kSettingsPath), 1);
    EXPECT_EQ(ReadFile(Caches() + "/ad_settings.plist.bad"), bad);
    EXPECT_FALSE(std::filesystem::exists(Caches() + "/ad_settings.plist"));
    // The result is the default network and not "low" from the file cached earlier: a complete
    // download that is refused does not bring the former copy back, unlike one cut short.
    EXPECT_EQ(Selected().back(), AdMediationManager::kDefaultNetwork);
    engine::HttpClient::destroyInstance();
}
