/*
 * Supplies the "missing" answer for each host operation: the body returns false and does nothing
 * else. The parameters are unnamed and untouched, so an out-parameter still holds whatever the
 * caller put there, and a caller has to look at the returned value before using it. The operations
 * are virtual but not pure, so a new one needs a body here as well as its declaration, or the
 * program does not link.
 */
#include "shell/HostBridge.h"

// Every operation is missing unless a host overrides it.
bool HostBridge::LocalizedString(const std::string&, int, std::string&) {
    return false;
}
bool HostBridge::IsInternetConnection(bool&) {
    return false;
}
bool HostBridge::GetCachesPath(std::string&) {
    return false;
}
bool HostBridge::GetBuildVersion(std::string&) {
    return false;
}
bool HostBridge::OpenURL(const std::string&) {
    return false;
}
bool HostBridge::PlayBackgroundMusicAsync(const std::string&) {
    return false;
}
bool HostBridge::LoadAndPauseBackgroundMusicAsync(const std::string&) {
    return false;
}
bool HostBridge::SendShareText(const std::string&, const std::string&) {
    return false;
}
bool HostBridge::PlayEffectAsync(int, const std::string&) {
    return false;
}
bool HostBridge::IsInstalledApp(const std::string&, bool&) {
    return false;
}
bool HostBridge::ShowPostFacebookView() {
    return false;
}
bool HostBridge::ShowLeaderboard() {
    return false;
}
bool HostBridge::ShowQuitMessageBox() {
    return false;
}
bool HostBridge::MoreGames(int) {
    return false;
}
bool HostBridge::CopySaveDataToSDCard(const std::string&, const std::string&) {
    return false;
}
// False here means that the host cannot copy at all; a copy that was tried and failed is true with
// copied set to false.
bool HostBridge::CopySaveDataFromSDCard(const std::string&, const std::string&, bool&) {
    return false;
}
bool HostBridge::SelectViewAd(const std::optional<std::string>&) {
    return false;
}
bool HostBridge::ShowAdBanner() {
    return false;
}
bool HostBridge::HideAdBanner() {
    return false;
}
bool HostBridge::ShowMyAppWebView() {
    return false;
}
bool HostBridge::MakeIconAdView(int, int, int, int, int, bool, int&) {
    return false;
}
bool HostBridge::ShowHideIconAdView(int, bool) {
    return false;
}
bool HostBridge::DestroyIconAdView(int) {
    return false;
}
bool HostBridge::ShowTextInput(const std::string&, int, int, int, const std::string&, int) {
    return false;
}
bool HostBridge::HideTextInput() {
    return false;
}
bool HostBridge::GetSetting(const std::string&, std::string&) {
    return false;
}
