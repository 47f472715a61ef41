/*
 * Runs the Native* functions against a RecordingHost and checks three things: what reaches the
 * host, how its answers come back, and what a caller gets when there is no answer. Every test
 * declares its host before the ScopedHost that points to it, so the host outlives the scope. Calls
 * are logged as an operation name plus string arguments, so a test can compare the log as plain
 * data or require it to stay empty.
 */
#include <gtest/gtest.h>

#include "shell/Native.h"
#include "tests/support/RecordingHost.h"

namespace {

using Call = RecordingHost::Call;

// Every Native* function that reaches the host, called once with distinct arguments.
void CallEveryOperation() {
    std::string text;
    // The calls run in the same order as the expected list in the next test. A new call here needs
    // an entry at the same position there, or the comparison fails.
    NativeLocalizedString("AppNo", text);
    NativeIsInternetConnection();
    NativeGetCachesPath(text);
    NativeGetBuildVersion(text);
    NativeOpenURL("http://example.org/a?b=c&d");
    NativePlayBackgroundMusicAsync("bgm1.ogg");
    NativeLoadAndPauseBackgroundMusicAsync("bgm1.ogg");
    NativeSendShareText("I scored 10", "http://x.test/");
    NativePlayEffectAsync(true, "se03.ogg");
    // A short name is passed, but the log holds "com.tallgrass.otterrun": the full id is built
    // before the host is asked.
    NativeIsInstalledApp("otterrun");
    NativeShowPostFacebookView();
    NativeShowLeaderboard();
    NativeShowQuitMessageBox();
    NativeMoreGames(2);
    NativeCopySaveDataToSDCard("/data/UserDefault.xml", "UserDefault.xml");
    NativeCopySaveDataFromSDCard("/data/UserDefault.xml", "UserDefault.xml");
    NativeSelectViewAd(std::string("adnet"));
    NativeSelectViewAd(std::nullopt);
    NativeShowAdBanner();
    NativeHideAdBanner();
    NativeShowMyAppWebView();
    NativeMakeIconAdView(10, 20, 3, 57, 24, true);
    // The id has to be positive. Zero or less is dropped before the host, which would leave the
    // log two entries short.
    NativeShowHideIconAdView(5, false);
    NativeDestroyIconAdView(5);
}

TEST(ShellNative, EveryOperationReachesTheHostWithItsArguments) {
    RecordingHost host;
    ScopedHost scope(&host);
    CallEveryOperation();
    // Recorded names can differ from the function names, as with "moreGames" and "showAdBanner".
    // Booleans are logged in two forms: "1" for PlayEffectAsync, "true" and "false" for the icon
    // ad calls. LocalizedString also carries a "-1" that the caller did not pass, and an absent ad
    // name is logged as "(null)".
    const std::vector<Call> expected = {
        {"LocalizedString", {"AppNo", "-1"}},
        {"IsInternetConnection", {}},
        {"GetCachesPath", {}},
        {"GetBuildVersion", {}},
        {"OpenURL", {"http://example.org/a?b=c&d"}},
        {"PlayBackgroundMusicAsync", {"bgm1.ogg"}},
        {"LoadAndPauseBackgroundMusicAsync", {"bgm1.ogg"}},
        {"SendShareText", {"I scored 10", "http://x.test/"}},
        {"PlayEffectAsync", {"1", "se03.ogg"}},
        {"IsInstalledApp", {"com.tallgrass.otterrun"}},
        {"ShowPostFacebookView", {}},
        {"ShowLeaderboard", {}},
        {"ShowQuitMessageBox", {}},
        {"moreGames", {"2"}},
        {"CopySaveDataToSDCard", {"/data/UserDefault.xml", "UserDefault.xml"}},
        {"CopySaveDataFromSDCard", {"/data/UserDefault.xml", "UserDefault.xml"}},
        {"SelectViewAd", {"adnet"}},
        {"SelectViewAd", {"(null)"}},
        {"showAdBanner", {}},
        {"hideAdBanner", {}},
        {"ShowMyAppWebView", {}},
        {"MakeIconAdView", {"10", "20", "3", "57", "24", "true"}},
        {"ShowHideIconAdView", {"5", "false"}},
        {"DestroyIconAdView", {"5"}},
    };
    EXPECT_EQ(host.calls, expected);
}

TEST(ShellNative, AnswersComeFromTheHost) {
    RecordingHost host;
    host.strings["langCode"] = "0";
    // Offline, a successful copy and id 77 are the opposites of the fallbacks (online, false, 0),
    // so these results can't come from a fallback.
    host.online = false;
    host.cachesPath = "/c";
    host.buildVersion = "2.3";
    host.installedApps = {"com.tallgrass.otterrun"};
    host.copyFromResult = true;
    host.nextIconViewId = 77;
    ScopedHost scope(&host);

    // One string takes three answers in turn, "0", "/c" and "2.3", so each comparison shows that
    // the previous text was replaced.
    std::string text = "before";
    EXPECT_TRUE(NativeLocalizedString("langCode", text));
    EXPECT_EQ(text, "0");
    EXPECT_FALSE(NativeIsInternetConnection());
    EXPECT_TRUE(NativeGetCachesPath(text));
    EXPECT_EQ(text, "/c");
    EXPECT_TRUE(NativeGetBuildVersion(text));
    EXPECT_EQ(text, "2.3");
    EXPECT_TRUE(NativeIsInstalledApp("otterrun"));
    EXPECT_FALSE(NativeIsInstalledApp("other"));
    EXPECT_TRUE(NativeCopySaveDataFromSDCard("/p", "f"));
    EXPECT_EQ(NativeMakeIconAdView(0, 0, 3, 57, 0, false), 77);
}

// The fallbacks hold both with no host at all and with a host lacking the operation.
TEST(ShellNative, MissingOperationsTakeTheirFallbacks) {
    RecordingHost host;
    // These values contradict the fallbacks expected below. If an operation listed as missing were
    // still answered, the test would fail.
    host.online = false;
    host.installedApps.clear();
    host.copyFromResult = true;
    for (const char* op :
         {"LocalizedString", "IsInternetConnection", "GetCachesPath", "GetBuildVersion",
          "IsInstalledApp", "CopySaveDataFromSDCard", "MakeIconAdView", "GetSetting"}) {
        host.missing.insert(op);
    }
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "host lacking operations" : "no host");
        // The scope is rebuilt on each pass: first with a null host, then with one that lacks the
        // operations.
        ScopedHost scope(installed ? &host : nullptr);
        std::string text = "kept";
        EXPECT_FALSE(NativeLocalizedString("AppNo", text));
        EXPECT_FALSE(NativeGetCachesPath(text));
        EXPECT_FALSE(NativeGetBuildVersion(text));
        // One check covers the three calls above, since a write by any of them would have replaced
        // "kept".
        EXPECT_EQ(text, "kept");
        EXPECT_TRUE(NativeIsInternetConnection());
        EXPECT_TRUE(NativeIsInstalledApp("otterrun"));
        EXPECT_FALSE(NativeCopySaveDataFromSDCard("/p", "f"));
        EXPECT_EQ(NativeMakeIconAdView(1, 2, 3, 4, 5, true), 0);
        EXPECT_EQ(NativeGetSetting(setting::kGameServerPort), "10002");
        // Commands without an answer are simply dropped.
        NativeOpenURL("http://x/");
        NativeShowQuitMessageBox();
    }
}

TEST(ShellNative, NullTextLeavesOutputUnchanged) {
    RecordingHost host;  // no strings: every key answers null
    ScopedHost scope(&host);
    std::string text = "kept";
    NativeLocalizedString("unknown", text);
    EXPECT_EQ(text, "kept");
}

TEST(ShellNative, IconAdViewIdsOfZeroOrLessNeverReachTheHost) {
    RecordingHost host;
    ScopedHost scope(&host);
    // Zero is also what NativeMakeIconAdView returns without an answer, so a caller may pass that
    // result on and nothing is sent.
    for (int id : {0, -1}) {
        NativeShowHideIconAdView(id, true);
        NativeDestroyIconAdView(id);
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST(ShellNative, FixedAnswersNeverReachTheHost) {
    RecordingHost host;
    ScopedHost scope(&host);
    std::string text = "kept";
    EXPECT_TRUE(NativeIsSoundPlayEnable());
    EXPECT_TRUE(NativeIsTweetAvailable());
    EXPECT_TRUE(NativeIsEnableGameFeat());
    EXPECT_FALSE(NativeIsGameCenterAvailable());
    EXPECT_FALSE(NativeIsWaitInitGameCenter());
    NativeReportScore(100);
    NativeResetRollover();
    NativeShowSendTweetView("t");
    EXPECT_FALSE(NativeGetDocumentFolderPath(text));
    EXPECT_EQ(text, "kept");
    // This host has no operation marked missing, so an empty log shows that the answers above were
    // decided without it.
    EXPECT_TRUE(host.calls.empty());
}

TEST(ShellNative, SettingsPreferTheHostAndFallBackToDefaults) {
    RecordingHost host;
    host.settings[setting::kGameServerHost] = "game.example";
    host.settings[setting::kAdInfoHost] = "";  // an empty answer counts as none
    host.settings[setting::kNetScrambleTable] = std::string(512, 'a');
    ScopedHost scope(&host);

    struct Row {
        const char* key;
        std::string expected;
    };
    // The rows cover a host value, keys the host leaves unset, an empty answer and an unknown key.
    // Port 10002 appears because the host has no entry for it.
    const Row rows[] = {
        {setting::kGameServerHost, "game.example"},
        {setting::kGameServerPort, "10002"},
        {setting::kAdInfoHost, "127.0.0.1:10080"},
        {setting::kAppInfoHost, "127.0.0.1:10080"},
        {setting::kNetScrambleTable, std::string(512, 'a')},
        {setting::kSaveScrambleTable, ""},  // the caller applies its built-in table
        {"NoSuchSetting", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NativeGetSetting(row.key), row.expected) << row.key;
    }
}

}  // namespace
