#pragma once

#include <jni.h>

#include <string>

#include "shell/HostBridge.h"

// The Android host: every operation is a static method of ActivityBase or AdActivity in the host
// package. The two classes are looked up once, when the host is made (in JNI_OnLoad, where the
// app's class loader answers), and kept as global references: on a thread the host did not start,
// a lookup by name would use the system class loader and find neither. Methods are looked up by
// name and signature on each call. A failed lookup (missing class, missing method, wrong
// signature) or a Java exception thrown by the method is cleared before any other JNI call and
// reported as "missing", so the Native* function applies its fallback.
//
// Works from any thread: a thread the JVM does not know is attached on first use and detached when
// it ends. Settings are answered through LocalizedString with the setting's key.
class JniHost : public HostBridge {
public:
    // The host package as a JNI class path prefix.
    static constexpr const char* kPackage = "com/tallgrass/scalloptoss";

    // Looks the host classes up with the calling thread's class loader.
    explicit JniHost(JavaVM* vm, std::string package = kPackage);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool LocalizedString(const std::string& key, int index, std::string& text) override;
    bool IsInternetConnection(bool& online) override;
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
    class Call;

    bool voidCall(const char* cls, const char* method, const char* sig);
    bool textCall(const char* cls, const char* method, const std::string& arg);
    bool stringResult(const char* cls, const char* method, std::string& out);

    // A global reference to package/cls, or nullptr when it is not there.
    jclass globalClass(JNIEnv* env, const char* cls) const;
    // The kept class for kActivity or kAd.
    jclass hostClass(const char* cls) const;

    JavaVM* vm_;
    std::string package_;
    jclass activity_ = nullptr;
    jclass ad_ = nullptr;
};
