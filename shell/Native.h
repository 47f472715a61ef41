#pragma once

// The game's only way to reach its host (the Java activity on Android, the desktop host, or a
// recording fake in tests). One free function per host operation; each dispatches to the installed
// HostBridge and applies a fixed fallback when no host is installed or the host lacks the
// operation.
//
// Conventions, the same for every function:
// - Texts are UTF-8 std::string in and out.
// - An operation whose fallback is "output unchanged" writes its answer into an out-parameter and
//   returns true when the host answered; on a missing operation (or a null answer) the
//   out-parameter keeps whatever the caller put there and the function returns false.
// - A boolean or integer query returns its fallback value when the host lacks it.
// - Commands without an answer do nothing when the host lacks them.
//
// Call from the engine thread (the host may run UI work on it).

#include <optional>
#include <string>

#include "shell/HostBridge.h"

// Installs the host every Native* function dispatches to; nullptr uninstalls (every call then takes
// its fallback). The host is not owned and must outlive its installation.
void InstallHost(HostBridge* host);
HostBridge* InstalledHost();

// ---- ActivityBase ----

// Localized text for key; index is passed through to the host (the game always passes -1).
// [out unchanged]
bool NativeLocalizedString(const std::string& key, std::string& out, int index = -1);
// Connection state. [true]
bool NativeIsInternetConnection();
// Folder for downloaded files (no trailing slash promised). [out unchanged]
bool NativeGetCachesPath(std::string& out);
// Version text of the host app. [out unchanged]
bool NativeGetBuildVersion(std::string& out);
void NativeOpenURL(const std::string& url);
void NativePlayBackgroundMusicAsync(const std::string& file);
void NativeLoadAndPauseBackgroundMusicAsync(const std::string& file);
void NativeSendShareText(const std::string& text, const std::string& url);
// The host receives loop as 0 or 1.
void NativePlayEffectAsync(bool loop, const std::string& file);
// Whether the maker's app with this short name is installed; the host is asked for the full package
// name MakerPackageName(shortAppName). [true]
bool NativeIsInstalledApp(const std::string& shortAppName);
void NativeShowPostFacebookView();
void NativeShowLeaderboard();
void NativeShowQuitMessageBox();
void NativeMoreGames(int kind);
// Hands the host a copy of the store file (full path, and its bare file name).
void NativeCopySaveDataToSDCard(const std::string& storePath, const std::string& fileName);
// Asks the host to put its copy back at storePath. [false]
bool NativeCopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName);

// ---- AdActivity ----

// Ad network name, or nullopt (passed to Java as null).
void NativeSelectViewAd(const std::optional<std::string>& network);
void NativeShowAdBanner();
void NativeHideAdBanner();
void NativeShowMyAppWebView();
// Icon ad view at (x, y) with the caller's three layout integers; returns the view id. [0]
int NativeMakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing, bool flag);
// Both do nothing for a view id of 0 or less.
void NativeShowHideIconAdView(int viewId, bool show);
void NativeDestroyIconAdView(int viewId);

// ---- Text input ----

// Asks the host to show its text input; false when the host has none (the caller then ends the
// editing as cancelled, so no screen waits for an answer that never comes). [false]
// The numbers are the edit box's (EditBox::InputMode, InputFlag, KeyboardReturnType); the
// placeholder is the box's grey hint for an empty field.
bool NativeShowTextInput(const std::string& text, int maxLength, int inputMode, int inputFlag,
                         const std::string& placeholder, int returnType);
void NativeHideTextInput();

// ---- Fixed answers (never reach the host) ----

bool NativeIsSoundPlayEnable();                         // true
bool NativeIsTweetAvailable();                          // true
bool NativeIsEnableGameFeat();                          // true
bool NativeIsGameCenterAvailable();                     // false
bool NativeIsWaitInitGameCenter();                      // false
void NativeReportScore(int score);                      // nothing
void NativeResetRollover();                             // nothing
void NativeShowSendTweetView(const std::string& text);  // nothing
// No document folder on this platform. [out unchanged, returns false]
bool NativeGetDocumentFolderPath(std::string& out);

// The maker's package-name prefix joined to a short app name: "com.tallgrass." + name.
std::string MakerPackageName(const std::string& shortAppName);

// ---- Settings ----
//
// Values the implementer chooses, answered by the host by key (on Android: LocalizedString with the
// key). An empty or missing answer gives the default below.
namespace setting {
inline constexpr const char* kGameServerHost = "GameServerHost";  // default "127.0.0.1"
inline constexpr const char* kGameServerPort = "GameServerPort";  // default "10002"
// Download hosts as "host[:port]" (no scheme, no trailing slash): the caller builds
// "http://" + value + "/tallgrass/ad_info/..." (or app_info). Default "127.0.0.1:10080", the
// reference server's HTTP port.
inline constexpr const char* kAdInfoHost = "AdInfoHost";
inline constexpr const char* kAppInfoHost = "AppInfoHost";
// 256-byte scramble tables as 512 hex digits. These have no default here: the lookup returns the
// host's text or "", and the caller (net/, savedata/) parses it and falls back to its built-in
// table when the text is empty or not exactly 512 hex digits.
inline constexpr const char* kNetScrambleTable = "NetScrambleTable";
inline constexpr const char* kSaveScrambleTable = "SaveScrambleTable";
// The host's folders, absolute, no default: where it put the game's assets (a search path) and
// its private files folder (the writable path, where the save goes). Only the JNI library asks.
inline constexpr const char* kResourcePath = "ResourcePath";
inline constexpr const char* kWritablePath = "WritablePath";
}  // namespace setting

// The host's answer for key, or the key's default ("" for keys without one).
std::string NativeGetSetting(const std::string& key);
// The default of a settings key ("" for the scramble tables and unknown keys).
std::string NativeSettingDefault(const std::string& key);
