/*
 * Stands in for the platform behind the game and keeps a log of what was asked of it. Each
 * operation passes its name and arguments through record(), which also decides whether the host
 * has that operation. Operations with a result then fill their output parameter from the public
 * tables and fields, which a test sets beforehand. ScopedHost puts such a host in place and brings
 * the former one back.
 */
#include "tests/support/RecordingHost.h"

#include "shell/Native.h"

namespace {
std::string Flag(bool value) {
    return value ? "true" : "false";
}
}  // namespace

// Matches the recorded name exactly, so calls to a switched-off operation are found only under
// their prefixed name, such as "missing:OpenURL".
std::vector<RecordingHost::Call> RecordingHost::callsOf(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& call : calls) {
        if (call.op == op) {
            out.push_back(call);
        }
    }
    return out;
}

// With "OpenURL" in missing, a call is logged as "missing:OpenURL" and the answer is false;
// otherwise it is logged as "OpenURL" and the answer is true. The log grows in both cases, so call
// order can be checked across lacking operations as well.
bool RecordingHost::record(const std::string& op, std::vector<std::string> args) {
    const bool lacks = missing.count(op) != 0;
    calls.push_back({lacks ? "missing:" + op : op, std::move(args)});
    return !lacks;
}

bool RecordingHost::LocalizedString(const std::string& key, int index, std::string& text) {
    if (!record("LocalizedString", {key, std::to_string(index)})) {
        return false;
    }
    auto it = strings.find(key);
    // An unknown key still returns true and leaves text as the caller set it: the operation exists
    // but has no text to give. False is kept for a lacking operation.
    if (it != strings.end()) {
        text = it->second;
    }
    return true;
}

bool RecordingHost::IsInternetConnection(bool& isOnline) {
    if (!record("IsInternetConnection", {})) {
        return false;
    }
    isOnline = online;
    return true;
}

bool RecordingHost::GetCachesPath(std::string& path) {
    if (!record("GetCachesPath", {})) {
        return false;
    }
    path = cachesPath;
    return true;
}

bool RecordingHost::GetBuildVersion(std::string& version) {
    if (!record("GetBuildVersion", {})) {
        return false;
    }
    version = buildVersion;
    return true;
}

bool RecordingHost::OpenURL(const std::string& url) {
    return record("OpenURL", {url});
}

bool RecordingHost::PlayBackgroundMusicAsync(const std::string& file) {
    return record("PlayBackgroundMusicAsync", {file});
}

bool RecordingHost::LoadAndPauseBackgroundMusicAsync(const std::string& file) {
    return record("LoadAndPauseBackgroundMusicAsync", {file});
}

bool RecordingHost::SendShareText(const std::string& text, const std::string& url) {
    return record("SendShareText", {text, url});
}

bool RecordingHost::PlayEffectAsync(int loop, const std::string& file) {
    return record("PlayEffectAsync", {std::to_string(loop), file});
}

bool RecordingHost::IsInstalledApp(const std::string& packageName, bool& installed) {
    if (!record("IsInstalledApp", {packageName})) {
        return false;
    }
    // The return value says whether the host could answer, and installed carries the answer
    // itself. Only an exact package name in the set counts.
    installed = installedApps.count(packageName) != 0;
    return true;
}

bool RecordingHost::ShowPostFacebookView() {
    return record("ShowPostFacebookView", {});
}
bool RecordingHost::ShowLeaderboard() {
    return record("ShowLeaderboard", {});
}
bool RecordingHost::ShowQuitMessageBox() {
    return record("ShowQuitMessageBox", {});
}
bool RecordingHost::MoreGames(int kind) {
    // The recorded name starts with a small letter, unlike the method's. Entries in missing and
    // lookups through callsOf() must use this spelling; the same goes for showAdBanner and
    // hideAdBanner below.
    return record("moreGames", {std::to_string(kind)});
}

bool RecordingHost::CopySaveDataToSDCard(const std::string& storePath,
                                         const std::string& fileName) {
    return record("CopySaveDataToSDCard", {storePath, fileName});
}

bool RecordingHost::CopySaveDataFromSDCard(const std::string& storePath,
                                           const std::string& fileName, bool& copied) {
    if (!record("CopySaveDataFromSDCard", {storePath, fileName})) {
        return false;
    }
    // A copy that fails is played by setting copyFromResult to false: the call still returns true,
    // and only copied reports the failure.
    copied = copyFromResult;
    return true;
}

bool RecordingHost::SelectViewAd(const std::optional<std::string>& network) {
    // An absent network is logged as "(null)", which keeps it apart from an empty name.
    return record("SelectViewAd", {network ? *network : "(null)"});
}

bool RecordingHost::ShowAdBanner() {
    return record("showAdBanner", {});
}
bool RecordingHost::HideAdBanner() {
    return record("hideAdBanner", {});
}
bool RecordingHost::ShowMyAppWebView() {
    return record("ShowMyAppWebView", {});
}

bool RecordingHost::MakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing,
                                   bool flag, int& viewId) {
    if (!record("MakeIconAdView",
                {std::to_string(x), std::to_string(y), std::to_string(iconCount),
                 std::to_string(iconSize), std::to_string(iconSpacing), Flag(flag)})) {
        return false;
    }
    // Successful calls get 1, 2, 3 and so on by default; a call refused as missing uses up no id.
    viewId = nextIconViewId++;
    return true;
}

bool RecordingHost::ShowHideIconAdView(int viewId, bool show) {
    return record("ShowHideIconAdView", {std::to_string(viewId), Flag(show)});
}

bool RecordingHost::DestroyIconAdView(int viewId) {
    return record("DestroyIconAdView", {std::to_string(viewId)});
}

bool RecordingHost::ShowTextInput(const std::string& text, int maxLength, int inputMode,
                                  int inputFlag, const std::string& placeholder, int returnType) {
    return record("ShowTextInput",
                  {text, std::to_string(maxLength), std::to_string(inputMode),
                   std::to_string(inputFlag), placeholder, std::to_string(returnType)});
}

bool RecordingHost::HideTextInput() {
    return record("HideTextInput", {});
}

bool RecordingHost::GetSetting(const std::string& key, std::string& value) {
    if (!record("GetSetting", {key})) {
        return false;
    }
    auto it = settings.find(key);
    if (it == settings.end()) {
        // Unlike LocalizedString, an unknown key gives false here. The call is already logged
        // under its plain name, which tells this case from a lacking operation.
        return false;
    }
    value = it->second;
    return true;
}

// The host in place is read in the initialiser list, before the body replaces it; the other way
// round, the destructor would put back the new host.
ScopedHost::ScopedHost(HostBridge* host) : previous_(InstalledHost()) {
    InstallHost(host);
}
ScopedHost::~ScopedHost() {
    // Scopes may be nested as long as they end in reverse order, each handing back the host it
    // found. The host is not owned and must outlive the scope.
    InstallHost(previous_);
}
