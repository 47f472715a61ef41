#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/core/Types.h"

class AdMediationManager;
class CAppInfoDownloadManager;
class CSettings;
class PromoHooks;
class SocketManager;
class TextureUpdateManager;

namespace engine {
class Node;
class Scene;
}  // namespace engine

// The application's services, shared by every screen: the player record and the app-wide
// managers, sound with the game's file naming, hit tests, the avatar grid, small file operations
// and the host's operations (through the Native* functions). GameApp derives from it first and
// from the engine's Application second; reach it with AppBase::GetInstance().
//
// Sounds are named without their extension ("se00", "bgm1"): the file is the name followed by
// ".ogg", built in a 64-byte buffer, so a name keeps at most 59 characters. Effects play only when
// the record's settingSound is on, music only when settingMusic is on (and the platform permits
// sound). Engine thread only.
//
// The shell sits below the screens, so what needs them (the promotion managers, the title scene)
// comes from the application object that composes the game (GameApp): it makes the managers and
// overrides the virtual hand-overs below. A bare AppBase has none of them.
class AppBase {
public:
    AppBase();
    virtual ~AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // The running application object as an AppBase; null when none runs.
    static AppBase* GetInstance();

    // Lifecycle handlers; GameApp supplies them (the engine's Application calls them).
    virtual bool applicationDidFinishLaunching();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();

    // ---- owned objects ----
    // Null until the launch handler made them.
    CSettings* GetSetting() const { return settings_; }
    TextureUpdateManager* GetTextureUpdateManager() const { return textureUpdateManager_; }
    // Made by GameApp's constructor and initialised by its launch handler; null on a bare AppBase.
    CAppInfoDownloadManager* GetAppInfoDownloadManager() const { return appInfoDownloadManager_; }
    AdMediationManager* GetAdMediationManager() const { return adMediationManager_; }
    // The game server's requests (made by the launch handler; null before).
    SocketManager* GetSocketManager() const { return socketManager_; }
    // Sends the round's score; scores above kMaxSentScore are not sent at all.
    void SendScore(int score);
    static constexpr int kMaxSentScore = 999999;
    // Reports a tap on a promoted app's icon (screen type 0: apps page, 1: recommendation).
    void SendAppIconClick(int screenType, int appNo);

    // ---- hand-overs to what sits above the shell ----
    // The title scene (the launch screen's fade and the round's end go there); null when none.
    virtual engine::Scene* CreateTitleScene();
    // One frame of the app-wide managers above the shell (LayerBase::tick, after the textures).
    virtual void TickAppManagers(float dt);
    // The promotion pieces the title shows (banner strip, recommendation, apps page); null when
    // there are none. Not owned: they outlive the scenes that use them (GameApp hands its own at
    // launch; a test may hand a fake).
    PromoHooks* GetPromoHooks() const { return promoHooks_; }
    void SetPromoHooks(PromoHooks* hooks) { promoHooks_ = hooks; }
    // True while the running scene plays a round that has not been recorded yet: quitting now
    // loses it (the quit question says so, and the window's close button asks first).
    virtual bool IsRoundInProgress();

    // ---- sound ----
    // The effect id to stop a looping effect with; 0 when nothing played.
    unsigned PlayEffect(const std::string& name, bool loop);
    // The ordinary way screens play effects: through the host.
    void PlayEffectAsync(const std::string& name, bool loop);
    void PreloadEffect(const std::string& name);
    void StopEffect(unsigned effectId);
    float GetEffectsVolume();
    void SetEffectsVolume(float volume);
    // Nothing for an empty name.
    void PlayBackgroundMusic(const std::string& name, bool loop);
    void PlayBackgroundMusicAsync(const std::string& name);
    // Starts the track silently and pauses it at once, so that a later resume starts quickly.
    void LoadAndPauseBackgroundMusic(const std::string& name, bool loop);
    void LoadAndPauseBackgroundMusicAsync(const std::string& name);
    // true pauses (always); false resumes when music is on.
    void PauseBackgroundMusic(bool pause);
    // Stops the music and keeps it loaded.
    void StopBackgroundMusic();
    void PreloadBackgroundMusic(const std::string& name);
    float GetBackgroundMusicVolume();
    void SetBackgroundMusicVolume(float volume);
    bool IsSoundPlayEnable();
    // "<name>.ogg", cut as the 64-byte buffer cuts it.
    static std::string SoundFileName(const std::string& name);

    // ---- geometry ----
    // The node's rectangle in its parent's space: content size times scale (an UnRetinaSprite's
    // engine scale), placed by position and anchor. Rotation, skew and the parent's transform are
    // not taken into account. toUI converts the position to screen points first.
    engine::Rect GetSpriteRect(const engine::Node* sprite, bool toUI);
    // The point (in the sprite's parent space) lies in the sprite's rectangle grown by the margin
    // (added to x, y, width and height), edges included. A null sprite never hits.
    bool IsHit(const engine::Node* sprite, const engine::Vec2& point, const engine::Rect& margin);
    bool IsHit(const engine::Node* sprite, const engine::Vec2& point);
    // The frame of avatar n in "avatar_000.png"; n above 104 gives the ring (73, 1, 16, 16).
    void GetAvatarRect(int avatar, engine::Rect& out);
    // Each axis difference truncated toward zero before squaring.
    float GetDistance(const engine::Vec2& a, const engine::Vec2& b);

    // ---- files ----
    // The file opens for reading ("rb").
    bool IsFileExist(const std::string& path);
    // Creates folder (an existing one is fine) and writes "<folder>/<name>"; false when the file
    // cannot be opened or not all bytes reach it.
    bool WriteFile(const std::string& folder, const std::string& name, const void* data,
                   size_t length);
    // The file's MD5 as 32 upper-case hexadecimal digits; out unchanged when it cannot be read.
    void GetMD5String(const std::string& path, std::string& out);
    void GetCachesPath(std::string& out);
    // No document folder on this platform: out unchanged.
    void GetDocumentFolderPath(std::string& out);
    void CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName);
    bool CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName);

    // ---- texts and host state ----
    // The host's localized text for key; out unchanged when it has none.
    virtual void GetString(const std::string& key, std::string& out);
    void GetStringNative(const std::string& key, std::string& out);
    // "AppNo" as an integer (0 when missing).
    int GetAppNo();
    // "langCode" is "0".
    bool IsLangJapanese();
    // The picture with words in the player's language: in Japanese "name_ja.png" when it exists
    // beside "name.png"; otherwise the plain name, whose words are English.
    std::string LocalizedPicture(const std::string& file);
    // The OS type sent to the game server.
    int GetOSType() { return 1; }
    bool IsInternetConnection();
    void GetBuildVersion(std::string& out);
    // kind != 0: "AppURLFormatAmazon", 0: "AppURLFormatGoogle".
    void GetAppStoreLinkFormat(int kind, std::string& out);

    // ---- ads ----
    // Showing while offline does nothing; otherwise the banner shows when online and asked, and
    // hides otherwise. The float is not used.
    void ShowAdView(bool show, float unused = 0.0f);
    void HideAdViewAnimate();
    void SelectViewAd(const std::optional<std::string>& network);
    // Only when online: the ad mediation's next network, next pop-up, or a weighted random
    // network selected at once.
    void RotateAd();
    void RotateAdPopup();
    void RotateAdRandom();
    // Only when online (no effect on this platform).
    void ResetRollover();
    // The record's enableIMobileIconAd and a Japanese host.
    bool IsEnableIconAdView();
    // When icon ads are enabled and online: the host's view id at the point (truncated); else 0.
    int MakeIconAdView(int unused, const engine::Vec2& topLeft, int iconCount, bool flag,
                       int iconSize, int iconSpacing);
    // Nothing for an id of 0 or less or when the icon-ad flag is off.
    void ShowHideIconAdView(int viewId, bool show);
    void DestroyIconAdView(int viewId);
    // The record's enableGameFeat, a Japanese host, then the host's answer.
    bool IsEnableGameFeat();
    void ShowMyAppWebView();

    // ---- links and sharing ----
    void OpenURL(const std::string& url);
    // Opens storeUrl; the key is not used.
    void OpenAppStore(const std::string& appKey, const std::string& storeUrl);
    // Opens "AppURLFormatGoogle" filled with "AppID".
    void ShowAppReviewScreen();
    bool IsInstalledApp(const std::string& shortAppName);
    void MoreGames(int kind);
    void ShowNativePostTweetView(const std::string& text, const std::string& url);
    void ShowNativePostFacebookView(const std::string& text, const std::string& url);
    void ShowNativePostLineView(const std::string& text, const std::string& url);
    void ShowPostFacebookView(bool flag);
    void ShowLeaderboard();
    bool IsTweetAvailable() { return true; }
    bool IsGameCenterAvailable() { return false; }
    bool IsWaitInitGameCenter() { return false; }
    // The host asks whether to quit (the back key on a screen).
    void ShowQuitMessageBox();
    // No effect on this platform.
    void ShowPopupAdView() {}
    void OpenURLPopup(const std::string& url) {}
    void GetMyAppURL(std::string& out) {}
    void ShowSendTweetView(const std::string& text) {}
    void SendTweetText(const std::string& text) {}
    void ShowGameFeatAdView() {}

protected:
    // Launch steps shared by every game: the record, made with the host's save scramble table
    // and loaded; the texture update manager.
    void CreateSetting();
    void CreateTextureUpdateManager();
    // The ad mediation's rotations (RotateAd*, only when online).
    enum class AdRotation { Next, Popup, Random };
    virtual void RotateAdMediation(AdRotation how);
    // Releases the socket manager, then the record, then the texture update manager; the
    // destructor calls it, and so does a subclass that must release more after them.
    void ReleaseOwned();

    CSettings* settings_ = nullptr;
    TextureUpdateManager* textureUpdateManager_ = nullptr;
    CAppInfoDownloadManager* appInfoDownloadManager_ = nullptr;
    AdMediationManager* adMediationManager_ = nullptr;
    // One reference of ours.
    SocketManager* socketManager_ = nullptr;
    bool musicWasPlaying_ = false;

private:
    PromoHooks* promoHooks_ = nullptr;

    bool IsSoundOn() const;
    bool IsMusicOn() const;
};
