#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/HostBridge.h"

// A host for tests: records every call (operation name as the Java method is called, arguments as
// texts), answers from tables, and can pretend to lack any operation. Install it with ScopedHost.
class RecordingHost : public HostBridge {
public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        bool operator==(const Call& other) const { return op == other.op && args == other.args; }
    };

    // Answers.
    std::map<std::string, std::string> strings;   // LocalizedString by key (absent key: null)
    std::map<std::string, std::string> settings;  // GetSetting by key (absent key: no answer)
    bool online = true;
    std::string cachesPath = "/tmp/caches";
    std::string buildVersion = "1.0";
    std::set<std::string> installedApps;  // full package names
    bool copyFromResult = true;
    int nextIconViewId = 1;

    // Operations the host pretends not to have, by name ("OpenURL", "MakeIconAdView", ...).
    std::set<std::string> missing;

    std::vector<Call> calls;

    // Calls of one operation, in order.
    std::vector<Call> callsOf(const std::string& op) const;
    void clear() { calls.clear(); }

    bool LocalizedString(const std::string& key, int index, std::string& text) override;
    bool IsInternetConnection(bool& isOnline) override;
    bool GetCachesPath(std::string& path) override;
    bool GetBuildVersion(std::string& version) override;
    bool OpenURL(const std::string& url) override;
    bool PlayBackgroundMusicAsync(const std::string& file) override;
    bool LoadAndPauseBackgroundMusicAsync(const std::string& file) override;
    bool SendShareText(const std::string& text, const std::string& url) override;
    bool PlayEffectAsync(int loop, const std::string& file) override;
    bool IsInstalledApp(const std::string& packageName, bool& installed) override;
    bool ShowPostFacebookView() override;
    bool ShowLeaderboard() override;
    bool ShowQuitMessageBox() override;
    bool MoreGames(int kind) override;
    bool CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) override;
    bool CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                bool& copied) override;
    bool SelectViewAd(const std::optional<std::string>& network) override;
    bool ShowAdBanner() override;
    bool HideAdBanner() override;
    bool ShowMyAppWebView() override;
    bool MakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing, bool flag,
                        int& viewId) override;
    bool ShowHideIconAdView(int viewId, bool show) override;
    bool DestroyIconAdView(int viewId) override;
    bool ShowTextInput(const std::string& text, int maxLength, int inputMode, int inputFlag,
                       const std::string& placeholder, int returnType) override;
    bool HideTextInput() override;
    bool GetSetting(const std::string& key, std::string& value) override;

private:
    // Records the call; false when the operation is switched to missing (recorded all the same,
    // with op prefixed by "missing:").
    bool record(const std::string& op, std::vector<std::string> args);
};

// Installs a host for the scope of a test and uninstalls it after.
class ScopedHost {
public:
    explicit ScopedHost(HostBridge* host);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    HostBridge* previous_;
};
