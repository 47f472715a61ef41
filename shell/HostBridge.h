#pragma once

#include <optional>
#include <string>

// One host of the game: the Java activity (JniHost), the desktop host, or a test fake.
//
// Every operation returns true when the host has it and false when it lacks it ("missing"); the
// Native* functions apply the fallback on false. The default implementation of every operation is
// "missing", so a host overrides only what it offers. Outputs go through out-parameters; a host
// that has the operation but no answer (Java returned null) returns true and leaves the output
// alone.
class HostBridge {
public:
    virtual ~HostBridge() = default;

    // ActivityBase
    virtual bool LocalizedString(const std::string& key, int index, std::string& text);
    virtual bool IsInternetConnection(bool& online);
    virtual bool GetCachesPath(std::string& path);
    virtual bool GetBuildVersion(std::string& version);
    virtual bool OpenURL(const std::string& url);
    virtual bool PlayBackgroundMusicAsync(const std::string& file);
    virtual bool LoadAndPauseBackgroundMusicAsync(const std::string& file);
    virtual bool SendShareText(const std::string& text, const std::string& url);
    virtual bool PlayEffectAsync(int loop, const std::string& file);
    virtual bool IsInstalledApp(const std::string& packageName, bool& installed);
    virtual bool ShowPostFacebookView();
    virtual bool ShowLeaderboard();
    virtual bool ShowQuitMessageBox();
    virtual bool MoreGames(int kind);
    virtual bool CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName);
    virtual bool CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                        bool& copied);

    // AdActivity
    virtual bool SelectViewAd(const std::optional<std::string>& network);
    virtual bool ShowAdBanner();
    virtual bool HideAdBanner();
    virtual bool ShowMyAppWebView();
    virtual bool MakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing,
                                bool flag, int& viewId);
    virtual bool ShowHideIconAdView(int viewId, bool show);
    virtual bool DestroyIconAdView(int viewId);

    // Text input (ActivityBase): the host shows its own input with the current text, the limit
    // in characters and the edit box's input mode and flag, and later answers through the native
    // entry ActivityBase.NativeCallTextInputEnd (the text, or null for a cancel).
    virtual bool ShowTextInput(const std::string& text, int maxLength, int inputMode, int inputFlag,
                               const std::string& placeholder, int returnType);
    virtual bool HideTextInput();

    // Settings by key (see Native.h); the JNI host answers through LocalizedString.
    virtual bool GetSetting(const std::string& key, std::string& value);
};
