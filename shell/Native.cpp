/*
 * Passes the game's requests to one shared host pointer and supplies a fallback when that pointer
 * is null or a query goes unanswered. InstallHost sets the pointer, and the functions that need
 * the host load it anew on each call, so a change of host takes effect from the next call. Queries
 * hand the host a local variable and look at two things: the returned bool says whether the host
 * answered, and the local holds the answer. Settings add one more step, since an empty answer also
 * counts as none and leads to NativeSettingDefault.
 */
#include "shell/Native.h"

#include <atomic>

namespace {

// Each function loads this once into a local, so its null check and its call use the same host
// even if InstallHost stores another in between.
std::atomic<HostBridge*> g_host{nullptr};

// Outputs are written only when the host answered, so a half-filled answer never leaks out.
bool AnswerText(bool (HostBridge::*op)(std::string&), std::string& out) {
    HostBridge* host = g_host.load();
    if (host == nullptr) {
        return false;
    }
    // The copy starts as the caller's text, so a host that returns true without writing leaves out
    // with the same content.
    std::string answer = out;
    if (!(host->*op)(answer)) {
        return false;
    }
    out = answer;
    return true;
}

}  // namespace

void InstallHost(HostBridge* host) {
    g_host.store(host);
}
HostBridge* InstalledHost() {
    return g_host.load();
}

// Repeats the steps of AnswerText because op there takes a single string reference, while
// LocalizedString also needs the key and index.
bool NativeLocalizedString(const std::string& key, std::string& out, int index) {
    HostBridge* host = g_host.load();
    if (host == nullptr) {
        return false;
    }
    std::string answer = out;
    if (!host->LocalizedString(key, index, answer)) {
        return false;
    }
    out = answer;
    return true;
}

bool NativeIsInternetConnection() {
    HostBridge* host = g_host.load();
    bool online = true;
    // The null test comes first and guards the call. A false return discards online even if the
    // host wrote to it, so a host that sets it to false and then returns false still yields true.
    if (host == nullptr || !host->IsInternetConnection(online)) {
        return true;
    }
    return online;
}

bool NativeGetCachesPath(std::string& out) {
    return AnswerText(&HostBridge::GetCachesPath, out);
}
bool NativeGetBuildVersion(std::string& out) {
    return AnswerText(&HostBridge::GetBuildVersion, out);
}

void NativeOpenURL(const std::string& url) {
    if (HostBridge* host = g_host.load()) {
        host->OpenURL(url);
    }
}

void NativePlayBackgroundMusicAsync(const std::string& file) {
    if (HostBridge* host = g_host.load()) {
        host->PlayBackgroundMusicAsync(file);
    }
}

void NativeLoadAndPauseBackgroundMusicAsync(const std::string& file) {
    if (HostBridge* host = g_host.load()) {
        host->LoadAndPauseBackgroundMusicAsync(file);
    }
}

void NativeSendShareText(const std::string& text, const std::string& url) {
    if (HostBridge* host = g_host.load()) {
        host->SendShareText(text, url);
    }
}

void NativePlayEffectAsync(bool loop, const std::string& file) {
    if (HostBridge* host = g_host.load()) {
        host->PlayEffectAsync(loop ? 1 : 0, file);
    }
}

std::string MakerPackageName(const std::string& shortAppName) {
    return "com.tallgrass." + shortAppName;
}

bool NativeIsInstalledApp(const std::string& shortAppName) {
    HostBridge* host = g_host.load();
    bool installed = true;
    if (host == nullptr || !host->IsInstalledApp(MakerPackageName(shortAppName), installed)) {
        return true;
    }
    return installed;
}

void NativeShowPostFacebookView() {
    if (HostBridge* host = g_host.load()) {
        host->ShowPostFacebookView();
    }
}

void NativeShowLeaderboard() {
    if (HostBridge* host = g_host.load()) {
        host->ShowLeaderboard();
    }
}

void NativeShowQuitMessageBox() {
    if (HostBridge* host = g_host.load()) {
        host->ShowQuitMessageBox();
    }
}

void NativeMoreGames(int kind) {
    if (HostBridge* host = g_host.load()) {
        host->MoreGames(kind);
    }
}

void NativeCopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) {
    if (HostBridge* host = g_host.load()) {
        host->CopySaveDataToSDCard(storePath, fileName);
    }
}

bool NativeCopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName) {
    HostBridge* host = g_host.load();
    // Starts false, unlike the connection and installed-app queries, so a restore is reported only
    // when the host both answered and set copied. The caller cannot tell a missing operation from
    // a copy the host did not make.
    bool copied = false;
    if (host == nullptr || !host->CopySaveDataFromSDCard(storePath, fileName, copied)) {
        return false;
    }
    return copied;
}

void NativeSelectViewAd(const std::optional<std::string>& network) {
    if (HostBridge* host = g_host.load()) {
        host->SelectViewAd(network);
    }
}

void NativeShowAdBanner() {
    if (HostBridge* host = g_host.load()) {
        host->ShowAdBanner();
    }
}

void NativeHideAdBanner() {
    if (HostBridge* host = g_host.load()) {
        host->HideAdBanner();
    }
}

void NativeShowMyAppWebView() {
    if (HostBridge* host = g_host.load()) {
        host->ShowMyAppWebView();
    }
}

int NativeMakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing, bool flag) {
    HostBridge* host = g_host.load();
    // 0 doubles as the no-view id: the show and destroy functions return early for it, so a caller
    // can pass a failed result on to them unchecked.
    int viewId = 0;
    if (host == nullptr ||
        !host->MakeIconAdView(x, y, iconCount, iconSize, iconSpacing, flag, viewId)) {
        return 0;
    }
    return viewId;
}

void NativeShowHideIconAdView(int viewId, bool show) {
    if (viewId <= 0) {
        return;
    }
    if (HostBridge* host = g_host.load()) {
        host->ShowHideIconAdView(viewId, show);
    }
}

void NativeDestroyIconAdView(int viewId) {
    if (viewId <= 0) {
        return;
    }
    if (HostBridge* host = g_host.load()) {
        host->DestroyIconAdView(viewId);
    }
}

bool NativeShowTextInput(const std::string& text, int maxLength, int inputMode, int inputFlag,
                         const std::string& placeholder, int returnType) {
    HostBridge* host = g_host.load();
    return host != nullptr &&
           host->ShowTextInput(text, maxLength, inputMode, inputFlag, placeholder, returnType);
}

void NativeHideTextInput() {
    if (HostBridge* host = g_host.load()) {
        host->HideTextInput();
    }
}

bool NativeIsSoundPlayEnable() {
    return true;
}
bool NativeIsTweetAvailable() {
    return true;
}
bool NativeIsEnableGameFeat() {
    return true;
}
bool NativeIsGameCenterAvailable() {
    return false;
}
bool NativeIsWaitInitGameCenter() {
    return false;
}
void NativeReportScore(int) {}
void NativeResetRollover() {}
void NativeShowSendTweetView(const std::string&) {}
bool NativeGetDocumentFolderPath(std::string&) {
    return false;
}

std::string NativeSettingDefault(const std::string& key) {
    // key is a std::string, so == compares characters with the constant and not addresses.
    if (key == setting::kGameServerHost) {
        return "127.0.0.1";
    }
    if (key == setting::kGameServerPort) {
        return "10002";
    }
    if (key == setting::kAdInfoHost || key == setting::kAppInfoHost) {
        return "127.0.0.1:10080";
    }
    return "";
}

std::string NativeGetSetting(const std::string& key) {
    HostBridge* host = g_host.load();
    std::string value;
    // value starts empty, so three cases reach the default: no host, a false return, and a true
    // return with no text. A host therefore cannot set a key to empty on purpose: an empty
    // GameServerPort comes back as 10002.
    if (host != nullptr && host->GetSetting(key, value) && !value.empty()) {
        return value;
    }
    return NativeSettingDefault(key);
}
