/*
 * Puts the checks that screens would otherwise repeat in front of the audio engine and the host: a
 * request passes the player record, the language or the connection where these matter, and is then
 * handed to AudioEngine or a Native* function. CreateSetting has to run first for much of this,
 * since a missing record counts as everything switched off. Texts and the language test go through
 * the virtual GetString, so a subclass that overrides it changes them too. The geometry and file
 * helpers keep no state of their own.
 */
#include "shell/AppBase.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/platform/Application.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/FileUtils.h"
#include "net/SocketManager.h"
#include "savedata/CGetMD5.h"
#include "savedata/CSettings.h"
#include "savedata/StoredForm.h"
#include "shell/FormatText.h"
#include "shell/Native.h"
#include "shell/StorageNotice.h"
#include "shell/TextureUpdateManager.h"
#include "shell/UnRetinaSprite.h"

using engine::AudioEngine;
using engine::Rect;
using engine::Vec2;

AppBase::AppBase() = default;

// A subclass may have called ReleaseOwned already; the null pointers it leaves make this second
// call do nothing.
AppBase::~AppBase() {
    StorageNotice::DiscardPending();
    ReleaseOwned();
}

// The socket manager is reference counted, so only our reference is given up and another holder
// can keep it alive. The other two are deleted outright. Each pointer is cleared so that getters
// return null afterwards and a repeated call is harmless.
void AppBase::ReleaseOwned() {
    if (socketManager_ != nullptr) {
        socketManager_->release();
        socketManager_ = nullptr;
    }
    delete settings_;
    settings_ = nullptr;
    delete textureUpdateManager_;
    textureUpdateManager_ = nullptr;
}

// The engine's Application and AppBase are unrelated classes that meet only in the derived object,
// so the cast has to be dynamic. It gives null when the running application is not an AppBase.
AppBase* AppBase::GetInstance() {
    return dynamic_cast<AppBase*>(engine::Application::getInstance());
}

bool AppBase::applicationDidFinishLaunching() {
    return true;
}
void AppBase::applicationDidEnterBackground() {}
void AppBase::applicationWillEnterForeground() {}

// Replaces any earlier record, so pointers taken from GetSetting before this call must not be used
// after it. The failure handler is installed before Load so that it is in place for whatever Load
// does. It captures this, which holds because the record is owned here and deleted in
// ReleaseOwned.
void AppBase::CreateSetting() {
    delete settings_;
    settings_ = new CSettings(
        savedata::SaveScrambleTableFromSetting(NativeGetSetting(setting::kSaveScrambleTable)));
    settings_->SetSaveFailedHandler([this](const std::string&) {
        std::string text = "The game could not be saved. It tries again at the next save.";
        // GetString leaves text alone when the host has no entry, so the English sentence above is
        // the fallback.
        GetString("saveFailedMessage", text);
        StorageNotice::Post(text);
    });
    settings_->Load();
}

// As with the record, a second call deletes the old manager, and pointers to it become invalid.
void AppBase::CreateTextureUpdateManager() {
    delete textureUpdateManager_;
    textureUpdateManager_ = new TextureUpdateManager;
}

void AppBase::SendScore(int score) {
    // The limit itself still goes out: 999999 is sent, 1000000 is not. Either condition also skips
    // the report to the host, so server and host see the same scores.
    if (score > kMaxSentScore || socketManager_ == nullptr) {
        return;
    }
    socketManager_->SendScore(score);
    NativeReportScore(score);
}

void AppBase::SendAppIconClick(int screenType, int appNo) {
    if (socketManager_ != nullptr) {
        socketManager_->SendAppIconClick(screenType, appNo);
    }
}

engine::Scene* AppBase::CreateTitleScene() {
    return nullptr;
}

void AppBase::TickAppManagers(float dt) {}

bool AppBase::IsRoundInProgress() {
    return false;
}

void AppBase::RotateAdMediation(AdRotation how) {}

// ---- sound --------------------------------------------------------------------------------

std::string AppBase::SoundFileName(const std::string& name) {
    // The buffer holds 59 characters of name, 4 of ".ogg" and the closing zero, 64 in all. A
    // longer name is cut by snprintf and no longer keeps its full extension.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s.ogg", name.c_str());
    return buffer;
}

// Without a record sound counts as off. The host is asked last, and only when the player's own
// switch is on.
bool AppBase::IsSoundOn() const {
    return settings_ != nullptr && settings_->settingSound && NativeIsSoundPlayEnable();
}

bool AppBase::IsMusicOn() const {
    return settings_ != nullptr && settings_->settingMusic && NativeIsSoundPlayEnable();
}

unsigned AppBase::PlayEffect(const std::string& name, bool loop) {
    if (!IsSoundOn()) {
        return 0;
    }
    return AudioEngine::getInstance()->playEffect(SoundFileName(name), loop);
}

// No effect id comes back from the host, so a loop that has to be stopped with StopEffect must be
// started with PlayEffect instead.
void AppBase::PlayEffectAsync(const std::string& name, bool loop) {
    if (IsSoundOn()) {
        NativePlayEffectAsync(loop, SoundFileName(name));
    }
}

// Preloading does not look at the sound switch, so the effect is requested even while sound is
// off.
void AppBase::PreloadEffect(const std::string& name) {
    AudioEngine::getInstance()->preloadEffect(SoundFileName(name));
}

void AppBase::StopEffect(unsigned effectId) {
    AudioEngine::getInstance()->stopEffect(effectId);
}

float AppBase::GetEffectsVolume() {
    return AudioEngine::getInstance()->getEffectsVolume();
}

void AppBase::SetEffectsVolume(float volume) {
    AudioEngine::getInstance()->setEffectsVolume(volume);
}

void AppBase::PlayBackgroundMusic(const std::string& name, bool loop) {
    // An empty name would otherwise ask for a file called ".ogg".
    if (IsMusicOn() && !name.empty()) {
        AudioEngine::getInstance()->playBackgroundMusic(SoundFileName(name), loop);
    }
}

void AppBase::PlayBackgroundMusicAsync(const std::string& name) {
    if (IsMusicOn() && !name.empty()) {
        NativePlayBackgroundMusicAsync(SoundFileName(name));
    }
}

void AppBase::LoadAndPauseBackgroundMusic(const std::string& name, bool loop) {
    if (!IsMusicOn()) {
        return;
    }
    AudioEngine* audio = AudioEngine::getInstance();
    // The order keeps the start inaudible: the volume drops to zero before the track plays and
    // returns only once it is paused. Restoring it before the pause could let a moment of music
    // through. The saved value is put back because the volume is shared by later tracks.
    const float volume = audio->getBackgroundMusicVolume();
    audio->setBackgroundMusicVolume(0.0f);
    audio->playBackgroundMusic(SoundFileName(name), loop);
    audio->pauseBackgroundMusic();
    audio->setBackgroundMusicVolume(volume);
}

void AppBase::LoadAndPauseBackgroundMusicAsync(const std::string& name) {
    if (IsMusicOn()) {
        NativeLoadAndPauseBackgroundMusicAsync(SoundFileName(name));
    }
}

// Pausing ignores the switches, so music still goes quiet after the player has turned it off.
// Resuming checks them, so a track paused earlier does not come back while music is off.
void AppBase::PauseBackgroundMusic(bool pause) {
    if (pause) {
        AudioEngine::getInstance()->pauseBackgroundMusic();
    } else if (IsMusicOn()) {
        AudioEngine::getInstance()->resumeBackgroundMusic();
    }
}

void AppBase::StopBackgroundMusic() {
    AudioEngine::getInstance()->stopBackgroundMusic();
}

void AppBase::PreloadBackgroundMusic(const std::string& name) {
    AudioEngine::getInstance()->preloadBackgroundMusic(SoundFileName(name));
}

float AppBase::GetBackgroundMusicVolume() {
    return AudioEngine::getInstance()->getBackgroundMusicVolume();
}

void AppBase::SetBackgroundMusicVolume(float volume) {
    AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
}

bool AppBase::IsSoundPlayEnable() {
    return NativeIsSoundPlayEnable();
}

// ---- geometry -----------------------------------------------------------------------------

Rect AppBase::GetSpriteRect(const engine::Node* sprite, bool toUI) {
    if (sprite == nullptr) {
        return Rect();
    }
    float scaleX = sprite->getScaleX();
    float scaleY = sprite->getScaleY();
    if (const auto* unretina = dynamic_cast<const UnRetinaSprite*>(sprite)) {
        scaleX = unretina->getScaleXUnRetina();
        scaleY = unretina->getScaleYUnRetina();
    }
    // For example, content of 100 x 50 at scale 2 with anchor (0.5, 0.5) and position (300, 200)
    // becomes 200 x 100. The anchor then moves the corner back by 100 and 50, giving Rect(200,
    // 150, 200, 100).
    const float width = sprite->getContentSize().width * scaleX;
    const float height = sprite->getContentSize().height * scaleY;
    Vec2 point = sprite->getPosition();
    if (toUI) {
        point = engine::Director::getInstance()->convertToUI(point);
    }
    const Vec2 anchor = sprite->getAnchorPoint();
    float x = point.x;
    float y = point.y;
    if (anchor.x != 0.0f) {
        x -= width * anchor.x;
    }
    if (anchor.y != 0.0f) {
        y -= height * anchor.y;
    }
    return Rect(x, y, width, height);
}

// The margin is added field by field, so growing every side by 10 takes (-10, -10, 20, 20): a span
// of 200 to 400 becomes 190 to 410. A margin with only a size grows the rectangle toward larger x
// and y alone.
bool AppBase::IsHit(const engine::Node* sprite, const Vec2& point, const Rect& margin) {
    if (sprite == nullptr) {
        return false;
    }
    Rect r = GetSpriteRect(sprite, false);
    r.origin.x += margin.origin.x;
    r.origin.y += margin.origin.y;
    r.size.width += margin.size.width;
    r.size.height += margin.size.height;
    return r.origin.x <= point.x && point.x <= r.origin.x + r.size.width && r.origin.y <= point.y &&
           point.y <= r.origin.y + r.size.height;
}

bool AppBase::IsHit(const engine::Node* sprite, const Vec2& point) {
    return IsHit(sprite, point, Rect());
}

void AppBase::GetAvatarRect(int avatar, Rect& out) {
    // Three blocks of 5 x 7 cells, 18 units square, each holding a 16 x 16 picture.
    if (avatar < 0 || avatar > 104) {
        // Negative numbers land here as well as those past the last cell, so callers need not
        // check the range first.
        out = Rect(73, 1, 16, 16);
        return;
    }
    // Three blocks of 35 cells cover 0 to 104, and a block is 5 * 18 = 90 units wide. Avatar 47 is
    // block 1, cell 12, so column 2 and row 2, which gives x = 90 + 36 + 1 = 127 and y = 36 + 18 =
    // 54.
    const int block = avatar / 35;
    const int cell = avatar % 35;
    const int column = cell % 5;
    const int row = cell / 5;
    out = Rect(static_cast<float>(block * 90 + column * 18 + 1), static_cast<float>(row * 18 + 18),
               16, 16);
}

// From (0, 0) to (3.9, 4.9) the differences become 3 and 4 and the result is 5; points less than
// one unit apart on both axes give 0. Squaring is done in double so that large differences cannot
// overflow an int.
float AppBase::GetDistance(const Vec2& a, const Vec2& b) {
    const int dx = std::abs(static_cast<int>(a.x - b.x));
    const int dy = std::abs(static_cast<int>(a.y - b.y));
    const double dx2 = static_cast<double>(dx) * dx;
    const double dy2 = static_cast<double>(dy) * dy;
    return static_cast<float>(std::sqrt(dx2 + dy2));
}

// ---- files --------------------------------------------------------------------------------

bool AppBase::IsFileExist(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// Only the last folder level is created, so the parent of folder must exist already.
bool AppBase::WriteFile(const std::string& folder, const std::string& name, const void* data,
                        size_t length) {
    // An existing folder is fine; any other failure shows when the file cannot be written.
    ::mkdir(folder.c_str(), 0777);
    // Written beside the file and renamed over it only when whole, so a failed or cut write
    // leaves the older copy as it was.
    const std::string path = folder + "/" + name;
    // Only a regular file is ever replaced: a rename over a device, a link or a folder would
    // swap the node itself.
    struct stat existing {};
    // lstat looks at a link itself where stat would follow it to its target. When nothing exists
    // at the path the call fails and the write goes ahead.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return false;
    }
    // Null data writes an empty file whatever length says, since a view over null with a length
    // would be invalid.
    return engine::writeFileAtomically(
        path, std::string_view(static_cast<const char*>(data), data != nullptr ? length : 0));
}

void AppBase::GetMD5String(const std::string& path, std::string& out) {
    if (!IsFileExist(path)) {
        return;
    }
    // The flag tells a failed read from an empty file, which has no bytes but still gets a digest.
    bool found = false;
    const std::string bytes = engine::FileUtils::getInstance()->getFileData(path, &found);
    if (!found) {
        return;
    }
    CGetMD5 md5;
    md5.Update(bytes.data(), bytes.size());
    // 32 digits and the closing zero.
    char digest[33];
    md5.GetStr(digest);
    out = digest;
}

void AppBase::GetCachesPath(std::string& out) {
    std::string path;
    if (!NativeGetCachesPath(path)) {
        return;
    }
    // Downloads are named by absolute path (a relative one would be looked up among the assets),
    // and the folder must not move with the working folder.
    std::error_code error;
    // The error_code overload reports failure without throwing; the path is then handed out as the
    // host gave it.
    const std::filesystem::path absolute =
        path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, error);
    // lexically_normal works on the text alone: with the working folder /home/game, "./caches"
    // becomes "/home/game/./caches" and then "/home/game/caches". An empty path stays empty.
    out = path.empty() || error ? path : absolute.lexically_normal().string();
}

void AppBase::GetDocumentFolderPath(std::string& out) {
    NativeGetDocumentFolderPath(out);
}

void AppBase::CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) {
    NativeCopySaveDataToSDCard(storePath, fileName);
}

bool AppBase::CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName) {
    return NativeCopySaveDataFromSDCard(storePath, fileName);
}

// ---- texts and host state -----------------------------------------------------------------

void AppBase::GetString(const std::string& key, std::string& out) {
    NativeLocalizedString(key, out, -1);
}

// Not virtual, unlike GetString, so it reaches the host's text even when a subclass overrides the
// other.
void AppBase::GetStringNative(const std::string& key, std::string& out) {
    NativeLocalizedString(key, out, -1);
}

int AppBase::GetAppNo() {
    std::string text;
    GetString("AppNo", text);
    return std::atoi(text.c_str());
}

// A missing "langCode" leaves text empty, so the answer is then no.
bool AppBase::IsLangJapanese() {
    std::string text;
    GetString("langCode", text);
    return text == "0";
}

std::string AppBase::LocalizedPicture(const std::string& file) {
    // The last dot counts: "a.b.png" becomes "a.b_ja.png". A name without a dot has no place for
    // the suffix and is returned as it is.
    const size_t dot = file.rfind('.');
    if (!IsLangJapanese() || dot == std::string::npos) {
        return file;
    }
    const std::string japanese = file.substr(0, dot) + "_ja" + file.substr(dot);
    return engine::FileUtils::getInstance()->isFileExist(japanese) ? japanese : file;
}

bool AppBase::IsInternetConnection() {
    return NativeIsInternetConnection();
}

void AppBase::GetBuildVersion(std::string& out) {
    NativeGetBuildVersion(out);
}

void AppBase::GetAppStoreLinkFormat(int kind, std::string& out) {
    GetString(kind != 0 ? "AppURLFormatAmazon" : "AppURLFormatGoogle", out);
}

// ---- ads ----------------------------------------------------------------------------------

void AppBase::ShowAdView(bool show, float) {
    const bool online = IsInternetConnection();
    if (show && !online) {
        return;
    }
    // Past the early return, the else branch is reached only when show is false, so hiding works
    // offline too. A show request made offline leaves the banner as it was.
    if (show && online) {
        NativeShowAdBanner();
    } else {
        NativeHideAdBanner();
    }
}

void AppBase::HideAdViewAnimate() {
    NativeHideAdBanner();
}

void AppBase::SelectViewAd(const std::optional<std::string>& network) {
    NativeSelectViewAd(network);
}

// This and the two rotations below differ only in the value passed on. On a bare AppBase
// RotateAdMediation does nothing.
void AppBase::RotateAd() {
    if (IsInternetConnection()) {
        RotateAdMediation(AdRotation::Next);
    }
}

void AppBase::RotateAdPopup() {
    if (IsInternetConnection()) {
        RotateAdMediation(AdRotation::Popup);
    }
}

void AppBase::RotateAdRandom() {
    if (IsInternetConnection()) {
        RotateAdMediation(AdRotation::Random);
    }
}

void AppBase::ResetRollover() {
    if (IsInternetConnection()) {
        NativeResetRollover();
    }
}

bool AppBase::IsEnableIconAdView() {
    return settings_ != nullptr && settings_->enableIMobileIconAd && IsLangJapanese();
}

int AppBase::MakeIconAdView(int, const Vec2& topLeft, int iconCount, bool flag, int iconSize,
                            int iconSpacing) {
    if (!IsEnableIconAdView() || !IsInternetConnection()) {
        return 0;
    }
    // The host takes the flag last, after size and spacing, while this method takes it before
    // them. Coordinates are cut toward zero: (10.8, 20.2) goes over as 10 and 20.
    return NativeMakeIconAdView(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y), iconCount,
                                iconSize, iconSpacing, flag);
}

void AppBase::ShowHideIconAdView(int viewId, bool show) {
    // MakeIconAdView returns 0 when it makes no view, so its result can be passed here unchecked.
    // Neither the language nor the connection is tested, so a view made online can still be hidden
    // after the connection drops. DestroyIconAdView follows the same rule.
    if (viewId <= 0 || settings_ == nullptr || !settings_->enableIMobileIconAd) {
        return;
    }
    NativeShowHideIconAdView(viewId, show);
}

void AppBase::DestroyIconAdView(int viewId) {
    if (viewId <= 0 || settings_ == nullptr || !settings_->enableIMobileIconAd) {
        return;
    }
    NativeDestroyIconAdView(viewId);
}

// The record and the language are checked first, so the host is asked only when both allow it.
bool AppBase::IsEnableGameFeat() {
    if (settings_ == nullptr || !settings_->enableGameFeat || !IsLangJapanese()) {
        return false;
    }
    return NativeIsEnableGameFeat();
}

void AppBase::ShowMyAppWebView() {
    NativeShowMyAppWebView();
}

// ---- links and sharing --------------------------------------------------------------------

void AppBase::OpenURL(const std::string& url) {
    NativeOpenURL(url);
}

void AppBase::OpenAppStore(const std::string&, const std::string& storeUrl) {
    NativeOpenURL(storeUrl);
}

// The Google format is used regardless of the store; GetAppStoreLinkFormat is the method that can
// pick the Amazon one.
void AppBase::ShowAppReviewScreen() {
    std::string format;
    std::string appId;
    GetString("AppURLFormatGoogle", format);
    GetString("AppID", appId);
    OpenURL(FormatText(format, {appId}));
}

bool AppBase::IsInstalledApp(const std::string& shortAppName) {
    return NativeIsInstalledApp(shortAppName);
}

void AppBase::MoreGames(int kind) {
    NativeMoreGames(kind);
}

// All three ShowNativePost* methods make the same host call, so the host is not told which network
// the screen meant.
void AppBase::ShowNativePostTweetView(const std::string& text, const std::string& url) {
    NativeSendShareText(text, url);
}

void AppBase::ShowNativePostFacebookView(const std::string& text, const std::string& url) {
    NativeSendShareText(text, url);
}

void AppBase::ShowNativePostLineView(const std::string& text, const std::string& url) {
    NativeSendShareText(text, url);
}

// Passes no text or link, unlike ShowNativePostFacebookView, and has a host call of its own.
void AppBase::ShowPostFacebookView(bool) {
    NativeShowPostFacebookView();
}

void AppBase::ShowLeaderboard() {
    NativeShowLeaderboard();
}

void AppBase::ShowQuitMessageBox() {
    NativeShowQuitMessageBox();
}
