// The JNI host and the library's native methods against a real JVM, with test host classes
// compiled by javac (tests/shell/java). One JVM per process, created on first use.

#include <gtest/gtest.h>
#include <jni.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>
#include <android/log.h>

#include "engine/core/Ref.h"
#include "engine/graphics/HeadlessGlContext.h"
#include "engine/graphics/PngEncoder.h"
#include "engine/graphics/Texture2D.h"
#include "engine/services/FileUtils.h"
#include "engine/services/MixerAudioBackend.h"
#include "shell/JniHost.h"
#include "shell/Native.h"
#include "shell/jni/JniHooks.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/StaticHttpServer.h"

extern "C" {
jboolean Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallIsBuildAmazonAppStore(JNIEnv*,
                                                                                     jclass);
void Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallPlayEffectAsync(JNIEnv*, jclass,
                                                                           jstring);
void Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallExit(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallTextInputEnd(JNIEnv*, jclass, jstring);
void Java_com_tallgrass_scalloptoss_AdActivity_NativeCallRotateAd(JNIEnv*, jclass);
jboolean Java_com_tallgrass_scalloptoss_AdActivity_NativeCallIsEnableGameFeat(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_TweetScreen_NativeCallSendTweetEnd(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeInit(JNIEnv*, jclass, jint, jint);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeRender(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnPause(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnResume(JNIEnv*, jclass);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint, jfloat,
                                                                    jfloat);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint, jfloat,
                                                                  jfloat);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesMove(JNIEnv*, jclass, jintArray,
                                                                   jfloatArray, jfloatArray);
void Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesCancel(JNIEnv*, jclass, jintArray,
                                                                     jfloatArray, jfloatArray);
jboolean Java_com_tallgrass_scalloptoss_GameRenderer_nativeKeyDown(JNIEnv*, jclass, jint);
}

namespace {

// Everything the JVM prints (-Xcheck:jni warnings included) comes here.
std::mutex g_messagesLock;
std::string g_messages;

jint JNICALL CaptureJvmOutput(FILE* stream, const char* format, va_list args) {
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(g_messagesLock);
    g_messages += buffer;
    std::fputs(buffer, stream);
    return n;
}

// What reaches liblog in this process (the loaded library shares its liblog with the test).
std::mutex g_liblogLock;
std::string g_liblog;

void CaptureLiblog(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(g_liblogLock);
    g_liblog += std::to_string(data->priority) + " " + (data->tag != nullptr ? data->tag : "") +
                " " + message + "\n";
}

std::string LiblogLines() {
    std::lock_guard<std::mutex> lock(g_liblogLock);
    return g_liblog;
}

std::string JvmMessages() {
    std::lock_guard<std::mutex> lock(g_messagesLock);
    return g_messages;
}

JavaVM* TheJvm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + ST_JAVA_CLASSES_DIR;
        JavaVMOption options[3];
        options[0].optionString = const_cast<char*>(classPath.c_str());
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("vfprintf");
        options[2].extraInfo = reinterpret_cast<void*>(&CaptureJvmOutput);
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            return static_cast<JavaVM*>(nullptr);
        }
        return created;
    }();
    return vm;
}

class ShellJni : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef ST_SANITIZED
        GTEST_SKIP() << "the JVM does not run under the sanitizers";
#endif
        vm_ = TheJvm();
        ASSERT_NE(vm_, nullptr);
        ASSERT_EQ(vm_->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_4), JNI_OK);
        clearLog();
    }

    jclass hostClass(const char* name) {
        const std::string path = std::string(JniHost::kPackage) + "/" + name;
        jclass cls = env_->FindClass(path.c_str());
        EXPECT_NE(cls, nullptr) << path;
        return cls;
    }

    std::string javaLog() {
        jclass log = hostClass("Log");
        jfieldID field = env_->GetStaticFieldID(log, "lines", "Ljava/lang/String;");
        auto value = static_cast<jstring>(env_->GetStaticObjectField(log, field));
        const char* chars = env_->GetStringUTFChars(value, nullptr);
        std::string text = chars;  // the log is plain ASCII
        env_->ReleaseStringUTFChars(value, chars);
        env_->DeleteLocalRef(value);
        env_->DeleteLocalRef(log);
        return text;
    }

    void clearLog() {
        jclass log = hostClass("Log");
        jfieldID field = env_->GetStaticFieldID(log, "lines", "Ljava/lang/String;");
        jstring empty = env_->NewStringUTF("");
        env_->SetStaticObjectField(log, field, empty);
        env_->DeleteLocalRef(empty);
        env_->DeleteLocalRef(log);
    }

    void setOnline(bool online) {
        jclass cls = hostClass("ActivityBase");
        env_->SetStaticBooleanField(cls, env_->GetStaticFieldID(cls, "online", "Z"), online);
        env_->DeleteLocalRef(cls);
    }

    // What the test activity answers for "ResourcePath" and "WritablePath" (null: no answer).
    void setHostFolders(const char* resources, const char* writable) {
        setHostText("resourcePath", resources);
        setHostText("writablePath", writable);
    }

    // A String field of the test ActivityBase; null: no answer.
    void setHostText(const char* field, const char* value) {
        jclass cls = hostClass("ActivityBase");
        jstring text = value != nullptr ? env_->NewStringUTF(value) : nullptr;
        env_->SetStaticObjectField(cls, env_->GetStaticFieldID(cls, field, "Ljava/lang/String;"),
                                   text);
        if (text != nullptr) {
            env_->DeleteLocalRef(text);
        }
        env_->DeleteLocalRef(cls);
    }

    void setHostOnline(bool online) {
        jclass cls = hostClass("ActivityBase");
        env_->SetStaticBooleanField(cls, env_->GetStaticFieldID(cls, "online", "Z"),
                                    online ? JNI_TRUE : JNI_FALSE);
        env_->DeleteLocalRef(cls);
    }

    // Loads the built libscalloptoss.so as the host does (System.load), its natives bound by their
    // exported names.
    void loadLibrary() {
        for (const char* name : {"ActivityBase", "AdActivity", "TweetScreen", "GameRenderer"}) {
            jclass cls = hostClass(name);
            env_->UnregisterNatives(cls);  // forget bindings an earlier test made
            env_->DeleteLocalRef(cls);
        }
        jclass driver = hostClass("NativeDriver");
        jmethodID load = env_->GetStaticMethodID(driver, "load", "(Ljava/lang/String;)V");
        jstring path = env_->NewStringUTF(ST_JNI_LIBRARY);
        env_->CallStaticVoidMethod(driver, load, path);
        ASSERT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(path);
        env_->DeleteLocalRef(driver);
    }

    // NativeDriver.startRenderer: the host's GL thread starting its surface, then frames.
    void startRenderer(int width, int height, int frames) {
        jclass driver = hostClass("NativeDriver");
        jmethodID start = env_->GetStaticMethodID(driver, "startRenderer", "(III)V");
        env_->CallStaticVoidMethod(driver, start, width, height, frames);
        ASSERT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(driver);
    }

    // NativeDriver.playEffectThenFrame: the host's effect request, then a frame on the GL thread.
    void playEffectThenFrame(const char* name) {
        jclass driver = hostClass("NativeDriver");
        jmethodID play =
            env_->GetStaticMethodID(driver, "playEffectThenFrame", "(Ljava/lang/String;)V");
        jstring file = env_->NewStringUTF(name);
        env_->CallStaticVoidMethod(driver, play, file);
        EXPECT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(file);
        env_->DeleteLocalRef(driver);
    }

    // NativeDriver.pullAudio: what the host's audio thread pulls, frames * 2 samples.
    std::vector<int16_t> pullAudio(int frames) {
        jclass driver = hostClass("NativeDriver");
        jmethodID pull = env_->GetStaticMethodID(driver, "pullAudio", "(I)[S");
        auto array = static_cast<jshortArray>(env_->CallStaticObjectMethod(driver, pull, frames));
        EXPECT_FALSE(env_->ExceptionCheck());
        std::vector<int16_t> pcm(static_cast<size_t>(env_->GetArrayLength(array)));
        env_->GetShortArrayRegion(array, 0, static_cast<jsize>(pcm.size()),
                                  reinterpret_cast<jshort*>(pcm.data()));
        env_->DeleteLocalRef(array);
        env_->DeleteLocalRef(driver);
        return pcm;
    }

    // The frames the last pullAudio got.
    int pulledFrames() {
        jclass driver = hostClass("NativeDriver");
        const int frames =
            env_->GetStaticIntField(driver, env_->GetStaticFieldID(driver, "pulledFrames", "I"));
        env_->DeleteLocalRef(driver);
        return frames;
    }

    // GameRenderer.nativeRender: one more frame on the host's GL thread.
    void renderFrame() {
        jclass renderer = hostClass("GameRenderer");
        env_->CallStaticVoidMethod(renderer,
                                   env_->GetStaticMethodID(renderer, "nativeRender", "()V"));
        ASSERT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(renderer);
    }

    // NativeDriver.callAll(): every native method called once from Java.
    std::string driveNatives() {
        jclass driver = hostClass("NativeDriver");
        jmethodID callAll = env_->GetStaticMethodID(driver, "callAll", "()Ljava/lang/String;");
        auto result = static_cast<jstring>(env_->CallStaticObjectMethod(driver, callAll));
        EXPECT_FALSE(env_->ExceptionCheck());
        if (env_->ExceptionCheck()) {
            env_->ExceptionDescribe();
            env_->ExceptionClear();
        }
        std::string text;
        if (result != nullptr) {
            const char* chars = env_->GetStringUTFChars(result, nullptr);
            text = chars;
            env_->ReleaseStringUTFChars(result, chars);
            env_->DeleteLocalRef(result);
        }
        env_->DeleteLocalRef(driver);
        return text;
    }

    // The first launch's title drawn by the loaded library from a package, against the desktop's.
    void expectTitleAsOnTheDesktop(const char* language);

    void expectNoJniWarnings() {
        EXPECT_EQ(JvmMessages().find("WARNING"), std::string::npos) << JvmMessages();
        EXPECT_FALSE(env_->ExceptionCheck());
    }

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
};

TEST_F(ShellJni, EveryOperationReachesItsJavaMethodWithItsArguments) {
    JniHost host(vm_);
    ScopedHost scope(&host);
    std::string text;
    NativeLocalizedString("AppNo", text);
    NativeIsInternetConnection();
    NativeGetCachesPath(text);
    NativeGetBuildVersion(text);
    NativeOpenURL("http://x.test/?a=1&b=%s");
    NativePlayBackgroundMusicAsync("bgm1.ogg");
    NativeLoadAndPauseBackgroundMusicAsync("bgm1.ogg");
    NativeSendShareText("ラッコ 🦦 100", "http://x.test/");
    NativePlayEffectAsync(true, "se01.ogg");
    NativePlayEffectAsync(false, "se02.ogg");
    NativeIsInstalledApp("otterrun");
    NativeShowPostFacebookView();
    NativeShowLeaderboard();
    NativeShowQuitMessageBox();
    NativeMoreGames(3);
    NativeCopySaveDataToSDCard("/d/UserDefault.xml", "UserDefault.xml");
    NativeCopySaveDataFromSDCard("/d/UserDefault.xml", "UserDefault.xml");
    NativeSelectViewAd(std::string("adnet"));
    NativeSelectViewAd(std::nullopt);
    NativeShowAdBanner();
    NativeHideAdBanner();
    NativeShowMyAppWebView();
    NativeMakeIconAdView(12, 34, 3, 57, 24, true);
    NativeShowHideIconAdView(42, false);
    NativeDestroyIconAdView(42);
    NativeGetSetting(setting::kAppInfoHost);
    EXPECT_TRUE(NativeShowTextInput("ラッコ", 8, 6, 2, "ニックネーム", 1));
    NativeHideTextInput();

    EXPECT_EQ(javaLog(),
              "LocalizedString AppNo -1\n"
              "IsInternetConnection\n"
              "GetCachesPath\n"
              "GetBuildVersion\n"
              "OpenURL http://x.test/?a=1&b=%s\n"
              "PlayBackgroundMusicAsync bgm1.ogg\n"
              "LoadAndPauseBackgroundMusicAsync bgm1.ogg\n"
              "SendShareText \\u30E9\\u30C3\\u30B3 \\uD83E\\uDDA6 100 http://x.test/\n"
              "PlayEffectAsync 1 se01.ogg\n"
              "PlayEffectAsync 0 se02.ogg\n"
              "IsInstalledApp com.tallgrass.otterrun\n"
              "ShowPostFacebookView\n"
              "ShowLeaderboard\n"
              "ShowQuitMessageBox\n"
              "moreGames 3\n"
              "CopySaveDataToSDCard /d/UserDefault.xml UserDefault.xml\n"
              "CopySaveDataFromSDCard /d/UserDefault.xml UserDefault.xml\n"
              "SelectViewAd adnet\n"
              "SelectViewAd null\n"
              "showAdBanner\n"
              "hideAdBanner\n"
              "ShowMyAppWebView\n"
              "MakeIconAdView 12 34 3 57 24 true\n"
              "ShowHideIconAdView 42 false\n"
              "DestroyIconAdView 42\n"
              "LocalizedString AppInfoHost -1\n"
              "ShowTextInput \\u30E9\\u30C3\\u30B3 8 6 2 "
              "\\u30CB\\u30C3\\u30AF\\u30CD\\u30FC\\u30E0 1\n"
              "HideTextInput\n");
    expectNoJniWarnings();
}

TEST_F(ShellJni, AnswersComeBackFromJava) {
    JniHost host(vm_);
    ScopedHost scope(&host);
    setOnline(false);

    std::string text;
    EXPECT_TRUE(NativeLocalizedString("otter", text));
    EXPECT_EQ(text, "ラッコ 🦦");
    EXPECT_TRUE(NativeLocalizedString("nullText", text));
    EXPECT_EQ(text, "ラッコ 🦦");  // a null answer leaves the output alone
    EXPECT_FALSE(NativeIsInternetConnection());
    setOnline(true);
    EXPECT_TRUE(NativeIsInternetConnection());
    EXPECT_TRUE(NativeGetCachesPath(text));
    EXPECT_EQ(text, "/data/caches");
    EXPECT_TRUE(NativeGetBuildVersion(text));
    EXPECT_EQ(text, "3.1.4");
    EXPECT_TRUE(NativeIsInstalledApp("otterrun"));
    EXPECT_FALSE(NativeIsInstalledApp("crabdash"));
    EXPECT_TRUE(NativeCopySaveDataFromSDCard("/d/x", "x"));
    EXPECT_EQ(NativeMakeIconAdView(0, 0, 2, 57, 24, false), 42);
    // Settings: the host's text, or the default for an empty one.
    EXPECT_EQ(NativeGetSetting(setting::kGameServerHost), "10.1.2.3");
    EXPECT_EQ(NativeGetSetting(setting::kGameServerPort), "10002");
    expectNoJniWarnings();
}

TEST_F(ShellJni, MissingClassesMethodsAndJavaExceptionsTakeTheFallbacks) {
    // "bare" has ActivityBase with a wrong signature, a throwing method, an instance method, and no
    // AdActivity at all; "absent" has no classes.
    for (const char* package : {"com/tallgrass/scalloptoss/bare", "com/tallgrass/absent"}) {
        SCOPED_TRACE(package);
        JniHost host(vm_, package);
        ScopedHost scope(&host);
        // No exception may stay pending after any call: the next JNI call would be undefined.
        auto noPending = [&](const char* what) { EXPECT_FALSE(env_->ExceptionCheck()) << what; };
        std::string text = "kept";
        EXPECT_FALSE(NativeLocalizedString("AppNo", text));
        noPending("LocalizedString");
        EXPECT_FALSE(NativeGetCachesPath(text));
        noPending("GetCachesPath");
        EXPECT_FALSE(NativeGetBuildVersion(text));
        noPending("GetBuildVersion");
        EXPECT_EQ(text, "kept");
        EXPECT_TRUE(NativeIsInternetConnection());
        noPending("IsInternetConnection");
        EXPECT_TRUE(NativeIsInstalledApp("otterrun"));
        noPending("IsInstalledApp");
        EXPECT_FALSE(NativeCopySaveDataFromSDCard("/d/x", "x"));
        noPending("CopySaveDataFromSDCard");
        EXPECT_EQ(NativeMakeIconAdView(1, 2, 3, 57, 0, true), 0);
        noPending("MakeIconAdView");
        EXPECT_EQ(NativeGetSetting(setting::kGameServerHost), "127.0.0.1");
        noPending("GetSetting");
        NativeOpenURL("http://x.test/");
        noPending("OpenURL");
        NativeSelectViewAd(std::nullopt);
        noPending("SelectViewAd");
        // The caller then cancels the editing.
        EXPECT_FALSE(NativeShowTextInput("x", 8, 0, 0, "", 0));
        noPending("ShowTextInput");
    }
    // Nothing reached the real host classes, and a working host still works afterwards.
    EXPECT_EQ(javaLog(), "");
    JniHost host(vm_);
    ScopedHost scope(&host);
    NativeShowLeaderboard();
    EXPECT_EQ(javaLog(), "ShowLeaderboard\n");
    expectNoJniWarnings();
}

TEST_F(ShellJni, AnOlderHostsTextInputIsStillAsked) {
    JniHost host(vm_, "com/tallgrass/scalloptoss/older");
    ScopedHost scope(&host);
    EXPECT_TRUE(NativeShowTextInput("Kai", 8, 6, 2, "Nickname", 1));
    EXPECT_EQ(javaLog(), "older ShowTextInput Kai 8 6 2\n");
    expectNoJniWarnings();
}

TEST_F(ShellJni, ThreadsTheJvmDoesNotKnowAreAttached) {
    JniHost host(vm_);
    ScopedHost scope(&host);
    std::string text;
    bool answered = false;
    std::thread worker([&] {
        NativeOpenURL("http://from.thread/");
        answered = NativeGetBuildVersion(text);
    });
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(text, "3.1.4");
    EXPECT_EQ(javaLog(), "OpenURL http://from.thread/\nGetBuildVersion\n");
}

// Made from inside a native method of a class of the app's own loader, as JNI_OnLoad is.
JniHost* g_loadedHost = nullptr;

void JNICALL MakeHostInBoot(JNIEnv* env, jclass) {
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    static JniHost host(vm, "com/tallgrass/scalloptoss/loaded");
    g_loadedHost = &host;
}

// On a thread the host did not start, FindClass only asks the system class loader; the host
// classes found when the host was made must still answer there.
TEST_F(ShellJni, HostClassesOfTheAppsLoaderAnswerOnEveryThread) {
    jclass loader = hostClass("AppClassLoader");
    jmethodID load = env_->GetStaticMethodID(
        loader, "load", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Class;");
    jstring folder = env_->NewStringUTF(ST_JAVA_LOADED_CLASSES_DIR);
    jstring name = env_->NewStringUTF("com.tallgrass.scalloptoss.loaded.Boot");
    auto boot = static_cast<jclass>(env_->CallStaticObjectMethod(loader, load, folder, name));
    ASSERT_FALSE(env_->ExceptionCheck());
    ASSERT_NE(boot, nullptr);
    // As on a device: the system class loader cannot see the host classes.
    EXPECT_EQ(env_->FindClass("com/tallgrass/scalloptoss/loaded/ActivityBase"), nullptr);
    env_->ExceptionClear();

    JNINativeMethod method{const_cast<char*>("nativeBoot"), const_cast<char*>("()V"),
                           reinterpret_cast<void*>(&MakeHostInBoot)};
    ASSERT_EQ(env_->RegisterNatives(boot, &method, 1), JNI_OK);
    env_->CallStaticVoidMethod(boot, env_->GetStaticMethodID(boot, "boot", "()V"));
    ASSERT_FALSE(env_->ExceptionCheck());
    ASSERT_NE(g_loadedHost, nullptr);
    ScopedHost scope(g_loadedHost);

    std::string here = "none";
    EXPECT_TRUE(NativeGetBuildVersion(here));
    EXPECT_EQ(here, "loaded main");
    std::string there = "none";
    bool answered = false;
    std::thread worker([&] { answered = NativeGetBuildVersion(there); });
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(there.rfind("loaded ", 0), 0u) << there;
    EXPECT_NE(there, "loaded main");

    env_->DeleteLocalRef(boot);
    env_->DeleteLocalRef(name);
    env_->DeleteLocalRef(folder);
    env_->DeleteLocalRef(loader);
    expectNoJniWarnings();
}

struct HookRecord {
    std::vector<std::string> events;
    void add(std::string event) { events.push_back(std::move(event)); }
};

JniHooks::Touches RecordTouches(HookRecord& record, const std::string& name) {
    return [&record, name](int count, const int* ids, const float* xs, const float* ys) {
        std::string event = name;
        for (int i = 0; i < count; ++i) {
            char part[64];
            std::snprintf(part, sizeof part, " %d:%g,%g", ids[i], xs[i], ys[i]);
            event += part;
        }
        record.add(event);
    };
}

void BindNatives(JNIEnv* env, jclass cls, std::vector<JNINativeMethod> methods) {
    ASSERT_EQ(env->RegisterNatives(cls, methods.data(), static_cast<jint>(methods.size())), JNI_OK);
}

// The native methods, bound to this program's copies of the exports, run what they must.
TEST_F(ShellJni, NativeMethodsCalledFromJavaRunTheirHooks) {
    using V = void*;
    jclass activity = hostClass("ActivityBase");
    jclass ad = hostClass("AdActivity");
    jclass tweet = hostClass("TweetScreen");
    jclass renderer = hostClass("GameRenderer");
    BindNatives(
        env_, activity,
        {{const_cast<char*>("NativeCallIsBuildAmazonAppStore"), const_cast<char*>("()Z"),
          V(&Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallIsBuildAmazonAppStore)},
         {const_cast<char*>("NativeCallPlayEffectAsync"),
          const_cast<char*>("(Ljava/lang/String;)V"),
          V(&Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallPlayEffectAsync)},
         {const_cast<char*>("NativeCallExit"), const_cast<char*>("()V"),
          V(&Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallExit)},
         {const_cast<char*>("NativeCallTextInputEnd"), const_cast<char*>("(Ljava/lang/String;)V"),
          V(&Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallTextInputEnd)}});
    BindNatives(env_, ad,
                {{const_cast<char*>("NativeCallRotateAd"), const_cast<char*>("()V"),
                  V(&Java_com_tallgrass_scalloptoss_AdActivity_NativeCallRotateAd)},
                 {const_cast<char*>("NativeCallIsEnableGameFeat"), const_cast<char*>("()Z"),
                  V(&Java_com_tallgrass_scalloptoss_AdActivity_NativeCallIsEnableGameFeat)}});
    BindNatives(env_, tweet,
                {{const_cast<char*>("NativeCallSendTweetEnd"), const_cast<char*>("()V"),
                  V(&Java_com_tallgrass_scalloptoss_TweetScreen_NativeCallSendTweetEnd)}});
    BindNatives(env_, renderer,
                {{const_cast<char*>("nativeInit"), const_cast<char*>("(II)V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeInit)},
                 {const_cast<char*>("nativeRender"), const_cast<char*>("()V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeRender)},
                 {const_cast<char*>("nativeOnPause"), const_cast<char*>("()V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnPause)},
                 {const_cast<char*>("nativeOnResume"), const_cast<char*>("()V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnResume)},
                 {const_cast<char*>("nativeTouchesBegin"), const_cast<char*>("(IFF)V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesBegin)},
                 {const_cast<char*>("nativeTouchesEnd"), const_cast<char*>("(IFF)V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesEnd)},
                 {const_cast<char*>("nativeTouchesMove"), const_cast<char*>("([I[F[F)V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesMove)},
                 {const_cast<char*>("nativeTouchesCancel"), const_cast<char*>("([I[F[F)V"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesCancel)},
                 {const_cast<char*>("nativeKeyDown"), const_cast<char*>("(I)Z"),
                  V(&Java_com_tallgrass_scalloptoss_GameRenderer_nativeKeyDown)}});
    for (jclass cls : {activity, ad, tweet, renderer}) {
        env_->DeleteLocalRef(cls);
    }

    HookRecord record;
    JniHooks& hooks = GetJniHooks();
    const JniHooks saved = hooks;
    hooks.rendererStart = [&](int w, int h) {
        record.add("start " + std::to_string(w) + "x" + std::to_string(h));
    };
    hooks.renderFrame = [&] { record.add("frame"); };
    hooks.pause = [&] { record.add("pause"); };
    hooks.resume = [&] { record.add("resume"); };
    hooks.touchesBegin = RecordTouches(record, "begin");
    hooks.touchesMove = RecordTouches(record, "move");
    hooks.touchesEnd = RecordTouches(record, "end");
    hooks.touchesCancel = RecordTouches(record, "cancel");
    hooks.backKey = [&] {
        record.add("back");
        return true;
    };
    hooks.exitDirector = [&] { record.add("exit"); };
    hooks.rotateAd = [&] { record.add("rotateAd"); };
    hooks.textInputEnded = [&](const std::optional<std::string>& text) {
        record.add(text ? "text " + *text : "text cancelled");
    };

    JniHost host(vm_);
    ScopedHost scope(&host);
    EXPECT_EQ(driveNatives(), "amazon=false gamefeat=true back=true menu=false");
    hooks = saved;

    const std::vector<std::string> expected = {
        "rotateAd",    "start 720x1280", "start 1080x1920",     "frame",
        "pause",       "resume",         "begin 3:10.5,20.25",  "move 3:11,21 4:30,40",
        "end 3:12,22", "back",           "text ラッコ 🦦", "text cancelled",
        "exit"};
    EXPECT_EQ(record.events, expected);
    // The host's effect request came back to the host as PlayEffectAsync with loop 0.
    EXPECT_EQ(javaLog(), "PlayEffectAsync 0 se07.ogg\n");
    expectNoJniWarnings();
}

// The loaded library keeps its game for the life of the process: only one test per process can
// start it (ctest runs each test in a process of its own). Claims it for the calling test, or
// says why it cannot have it.
std::string ClaimTheLibrary() {
    static bool started = false;
    if (started) {
        return "the loaded library's game was started by an earlier test of this process";
    }
    started = true;
    return "";
}

// The output of the current GL context, rows top down, RGB.
struct GlFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool isRgb(int x, int y, int r, int g, int b) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }
    int countRgb(int x0, int y0, int x1, int y1, int r, int g, int b) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += isRgb(x, y, r, g, b);
            }
        }
        return n;
    }
};

GlFrame ReadGlFrame(int width, int height) {
    GlFrame frame{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

// A 480 x 800 frame showing the 320 x 480 splash picture at 1.5 times below a 40-row bar: each
// screen pixel against the picture's pixel under its centre, where the picture's 3 x 3
// neighbourhood is one colour (so filtering cannot change it).
void ExpectSplashFrame(const GlFrame& frame, const engine::Texture2D& splash) {
    auto same = [](engine::Color4B a, engine::Color4B b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    int compared = 0;
    int wrong = 0;
    for (int y = 40; y < 760; ++y) {
        for (int x = 0; x < 480; ++x) {
            const int px = static_cast<int>((x + 0.5f) / 1.5f);
            const int py = static_cast<int>((y - 40 + 0.5f) / 1.5f);
            const engine::Color4B want = splash.getPixel(px, py);
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    const int nx = std::clamp(px + dx, 0, 319);
                    const int ny = std::clamp(py + dy, 0, 479);
                    uniform = same(splash.getPixel(nx, ny), want);
                }
            }
            if (uniform) {
                ++compared;
                wrong += frame.isRgb(x, y, want.r, want.g, want.b) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(compared, 480 * 720 / 2);
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";
}

// The library the host loads, driven through its renderer entries from Java on a thread with a
// headless EGL context current, as the host's GL thread has its surface's context: the launch
// screen's first frames are drawn into that context (read back here with glReadPixels). A 480 x
// 800 surface shows the 320 x 480 design screen at 1.5 times, 720 rows high, black bars of 40
// rows above and below. A second context (the surface re-created) gets the same frames.
TEST_F(ShellJni, LoadedLibraryDrawsTheLaunchScreenIntoTheHostsGlContext) {
    std::string why;
    auto context = engine::HeadlessGlContext::create(480, 800, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    char dataHome[] = "/tmp/st-jni-gl-XXXXXX";
    ASSERT_NE(mkdtemp(dataHome), nullptr);
    setenv("XDG_DATA_HOME", dataHome, 1);
    ScopedHost none(nullptr);
    setHostFolders(nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());

    for (int surface = 0; surface < 2; ++surface) {
        SCOPED_TRACE(surface == 0 ? "first surface" : "surface re-created");
        if (surface == 1) {
            context->destroy();
            ASSERT_TRUE(context->recreate());
        }
        glClearColor(1, 0, 1, 1);  // magenta: whatever the library leaves undrawn shows
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_NO_FATAL_FAILURE(startRenderer(480, 800, 3));
        const GlFrame frame = ReadGlFrame(480, 800);
        // The host gave no asset folder, so no picture is found: the launch layer is white over
        // the whole design screen; the bars are black.
        EXPECT_EQ(frame.countRgb(0, 40, 480, 760, 255, 255, 255), 480 * 720);
        EXPECT_EQ(frame.countRgb(0, 0, 480, 40, 0, 0, 0), 480 * 40);
        EXPECT_EQ(frame.countRgb(0, 760, 480, 800, 0, 0, 0), 480 * 40);
    }
    expectNoJniWarnings();
    std::filesystem::remove_all(dataHome);
}

// The activity answers "ResourcePath" (the committed assets) and "WritablePath" (a folder of its
// own, without a trailing '/'): the first frame shows the splash picture "Default.png" over the
// design screen at 1.5 times, and the launch saves into the host's folder, none under the data
// home.
TEST_F(ShellJni, LoadedLibraryFindsItsPicturesAndSavesInTheHostsFolders) {
    std::string why;
    auto context = engine::HeadlessGlContext::create(480, 800, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    const std::string assets = std::getenv("ST_ASSETS_DIR");
    const std::string splashBytes = engine::FileUtils::readFile(assets + "/Default.png");
    engine::RefPtr<engine::Texture2D> splash(engine::Texture2D::createWithData(splashBytes));
    ASSERT_TRUE(splash);
    ASSERT_EQ(splash->getPixelsWide(), 320);
    ASSERT_EQ(splash->getPixelsHigh(), 480);
    char dataHome[] = "/tmp/st-jni-home-XXXXXX";
    char files[] = "/tmp/st-jni-files-XXXXXX";
    ASSERT_NE(mkdtemp(dataHome), nullptr);
    ASSERT_NE(mkdtemp(files), nullptr);
    setenv("XDG_DATA_HOME", dataHome, 1);
    ScopedHost none(nullptr);
    setHostFolders(assets.c_str(), files);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());

    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // One frame steps by the fixed animation interval: the splash alone, before its delay ends.
    ASSERT_NO_FATAL_FAILURE(startRenderer(480, 800, 1));
    const GlFrame frame = ReadGlFrame(480, 800);
    ExpectSplashFrame(frame, *splash);
    EXPECT_EQ(frame.countRgb(0, 0, 480, 40, 0, 0, 0), 480 * 40);

    const std::string saveFile = std::string(files) + "/UserDefault.xml";
    EXPECT_EQ(access(saveFile.c_str(), R_OK), 0) << "the launch writes a whole save file";
    EXPECT_FALSE(std::filesystem::exists(std::string(dataHome) + "/scallop-toss"));
    const std::string log = javaLog();
    EXPECT_NE(log.find("CopySaveDataFromSDCard " + saveFile + ".host UserDefault.xml\n"),
              std::string::npos)
        << log;
    setHostFolders(nullptr, nullptr);
    expectNoJniWarnings();
    std::filesystem::remove_all(dataHome);
    std::filesystem::remove_all(files);
}

// The host extracts nothing: it names its package file (an APK-like zip built here by Java's
// java.util.zip from the committed assets, pictures and sounds stored, the rest deflated), and
// the library reads its pictures and sounds from the package's "assets/" entries. The splash shows
// as from the asset folder, and again once the surface is re-created (the context lost, the
// pictures uploaded anew); an effect plays into the host's audio sample for sample.
TEST_F(ShellJni, LoadedLibraryReadsItsAssetsFromThePackageAndSurvivesAContextLoss) {
    std::string why;
    auto context = engine::HeadlessGlContext::create(480, 800, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    const std::string assets = std::getenv("ST_ASSETS_DIR");
    engine::RefPtr<engine::Texture2D> splash(
        engine::Texture2D::createWithData(engine::FileUtils::readFile(assets + "/Default.png")));
    ASSERT_TRUE(splash);
    char work[] = "/tmp/st-jni-apk-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string files = std::string(work) + "/files";
    std::filesystem::create_directories(files);
    setenv("XDG_DATA_HOME", work, 1);
    ScopedHost none(nullptr);
    setHostFolders(nullptr, files.c_str());  // no "ResourcePath": the package is the only source

    jclass apk = hostClass("Apk");
    jmethodID build = env_->GetStaticMethodID(
        apk, "build", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    jstring from = env_->NewStringUTF(assets.c_str());
    jstring to = env_->NewStringUTF((std::string(work) + "/game.apk").c_str());
    auto built = static_cast<jstring>(env_->CallStaticObjectMethod(apk, build, from, to));
    ASSERT_FALSE(env_->ExceptionCheck());
    ASSERT_NE(built, nullptr);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());

    jclass activity = hostClass("ActivityBase");
    jmethodID setPackage =
        env_->GetStaticMethodID(activity, "NativeSetPackagePath", "(Ljava/lang/String;)Z");
    auto setPackagePath = [&](jstring path) {
        const bool opened = env_->CallStaticBooleanMethod(activity, setPackage, path);
        EXPECT_FALSE(env_->ExceptionCheck());
        return opened;
    };
    jstring notAZip = env_->NewStringUTF((assets + "/Default.png").c_str());
    EXPECT_FALSE(setPackagePath(notAZip));
    EXPECT_FALSE(setPackagePath(nullptr));
    EXPECT_TRUE(setPackagePath(built));
    ASSERT_FALSE(env_->ExceptionCheck());
    for (jobject local : {static_cast<jobject>(apk), static_cast<jobject>(from),
                          static_cast<jobject>(to), static_cast<jobject>(built),
                          static_cast<jobject>(activity), static_cast<jobject>(notAZip)}) {
        env_->DeleteLocalRef(local);
    }

    for (int surface = 0; surface < 2; ++surface) {
        SCOPED_TRACE(surface == 0 ? "first surface" : "surface re-created");
        if (surface == 1) {
            context->destroy();
            ASSERT_TRUE(context->recreate());
        }
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_NO_FATAL_FAILURE(startRenderer(480, 800, 1));
        const GlFrame frame = ReadGlFrame(480, 800);
        ExpectSplashFrame(frame, *splash);
        EXPECT_EQ(frame.countRgb(0, 0, 480, 40, 0, 0, 0), 480 * 40);
    }

    // A sound from the package too: the effect the host's audio thread pulls is the decoded file.
    playEffectThenFrame("se07.ogg");
    auto effect = engine::MixerAudioBackend::load(assets + "/se07.ogg");
    ASSERT_NE(effect, nullptr);
    const int length = static_cast<int>(effect->frames());
    const std::vector<int16_t> heard = pullAudio(length);
    EXPECT_EQ(pulledFrames(), length);
    ASSERT_EQ(heard.size(), 2 * effect->frames());
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), effect->data())) << "the effect is heard";

    setHostFolders(nullptr, nullptr);
    expectNoJniWarnings();
    std::filesystem::remove_all(work);
}

// The desktop program's frame after `frames` fixed frames from its launch, in `language`, offline,
// with a fresh data home under `work`: its texts from the strings file, its pictures and fonts from
// the asset folder. Null when the program fails.
engine::RefPtr<engine::Texture2D> DesktopFrame(const std::string& work, const char* language,
                                               int frames) {
    const std::string png = work + "/desktop-" + language + ".png";
    const std::string home = work + "/desktop-home";
    const std::string dataHome = "XDG_DATA_HOME=" + home + "/data";
    const std::string cacheHome = "XDG_CACHE_HOME=" + home + "/cache";
    const std::string frameCount = std::to_string(frames);
    std::vector<std::string> env = {dataHome, cacheHome};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0 &&
            std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const char* argv[] = {ST_DESKTOP_PROGRAM, "--screenshot", png.c_str(), "--frames",
                          frameCount.c_str(), "--lang",       language,    "--offline",
                          "--renderer",       "gl",           nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), envp.data()) !=
        0) {
        return nullptr;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return nullptr;
    }
    std::filesystem::remove_all(home);
    return engine::RefPtr<engine::Texture2D>(
        engine::Texture2D::createWithData(engine::FileUtils::readFile(png)));
}

// The first launch's title in one language, drawn by the loaded library and by the desktop
// program. The host names only its package file (no "ResourcePath"), so the fonts, like the
// pictures, come from the zip; the host answers the texts from the desktop's strings file of the
// language. A 320 x 480 surface shows the design screen at 1 to 1, as the desktop's window does.
// The first launch opens the nickname prompt over the title page, which is all text on buttons
// and panels and stands still once it has come in.
void ShellJni::expectTitleAsOnTheDesktop(const char* language) {
    JNIEnv* env = env_;
    std::string why;
    auto context = engine::HeadlessGlContext::create(320, 480, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    const std::string assets = std::getenv("ST_ASSETS_DIR");
    char work[] = "/tmp/st-jni-title-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string files = std::string(work) + "/files";
    std::filesystem::create_directories(files);

    // The desktop's frame: 300 frames of 1/60 s, 5 s of game time. The splash, its fade and the
    // prompt's entrance are over by 1.5 s (the desktop's frames 90 to 360 are all the same).
    auto desktop = DesktopFrame(work, language, 300);
    ASSERT_TRUE(desktop) << "the desktop program drew no frame";
    ASSERT_EQ(desktop->getPixelsWide(), 320);
    ASSERT_EQ(desktop->getPixelsHigh(), 480);

    setenv("XDG_DATA_HOME", work, 1);
    ScopedHost none(nullptr);
    setHostFolders(nullptr, files.c_str());
    jclass activity = hostClass("ActivityBase");
    jstring stringsFile = env->NewStringUTF((assets + "/strings/" + language + ".txt").c_str());
    env->CallStaticVoidMethod(
        activity, env->GetStaticMethodID(activity, "loadStrings", "(Ljava/lang/String;)V"),
        stringsFile);
    ASSERT_FALSE(env->ExceptionCheck());
    jclass apk = hostClass("Apk");
    jstring from = env->NewStringUTF(assets.c_str());
    jstring to = env->NewStringUTF((std::string(work) + "/game.apk").c_str());
    jobject built = env->CallStaticObjectMethod(
        apk,
        env->GetStaticMethodID(apk, "build",
                               "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
        from, to);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NO_FATAL_FAILURE(loadLibrary());
    const bool opened = env->CallStaticBooleanMethod(
        activity, env->GetStaticMethodID(activity, "NativeSetPackagePath", "(Ljava/lang/String;)Z"),
        built);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_TRUE(opened);
    for (jobject local :
         {static_cast<jobject>(activity), static_cast<jobject>(stringsFile),
          static_cast<jobject>(apk), static_cast<jobject>(from), static_cast<jobject>(to), built}) {
        env->DeleteLocalRef(local);
    }

    // The library steps by the wall clock (at most a quarter second a frame), so it runs frames
    // for 5 s of wall time, well past the 1.5 s the screen needs to come to rest.
    ASSERT_NO_FATAL_FAILURE(startRenderer(320, 480, 1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_NO_FATAL_FAILURE(renderFrame());
    }
    glClearColor(1, 0, 1, 1);  // whatever the library leaves undrawn shows
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_NO_FATAL_FAILURE(renderFrame());
    const GlFrame frame = ReadGlFrame(320, 480);
    // Both frames kept for looking at.
    std::filesystem::create_directories(ST_SHELL_SCREENSHOT_DIR);
    const std::string saved = std::string(ST_SHELL_SCREENSHOT_DIR) + "/jni-title-" + language;
    std::filesystem::copy_file(std::string(work) + "/desktop-" + language + ".png",
                               saved + "-desktop.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<uint32_t> argb(320 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = &frame.rgba[(static_cast<size_t>(479 - y) * 320 + x) * 4];
            argb[y * 320 + x] = 0xff000000u | p[0] << 16 | p[1] << 8 | p[2];
        }
    }
    EXPECT_TRUE(engine::writePng(saved + "-library.png", argb.data(), 320, 480, 320));

    // The same GL renderer on the same kind of context: the pixels match to within 2 levels,
    // except the avatar's square, whose picture each launch draws at random.
    const engine::Rect avatar(14, 66, 70, 70);  // screen pixels, rows top down
    int compared = 0;
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (avatar.containsPoint(engine::Vec2(x + 0.5f, y + 0.5f))) {
                continue;
            }
            const engine::Color4B want = desktop->getPixel(x, y);
            ++compared;
            wrong += frame.isRgb(x, y, want.r, want.g, want.b) ? 0 : 1;
        }
    }
    EXPECT_GT(compared, 320 * 480 * 9 / 10);
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";

    jclass strings = hostClass("ActivityBase");
    env->CallStaticVoidMethod(
        strings, env->GetStaticMethodID(strings, "loadStrings", "(Ljava/lang/String;)V"), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(strings);
    setHostFolders(nullptr, nullptr);
    std::filesystem::remove_all(work);
}

TEST_F(ShellJni, LoadedLibraryDrawsTheEnglishTitleFromThePackageAsTheDesktopDoes) {
    expectTitleAsOnTheDesktop("en");
    expectNoJniWarnings();
}

TEST_F(ShellJni, LoadedLibraryDrawsTheJapaneseTitleFromThePackageAsTheDesktopDoes) {
    expectTitleAsOnTheDesktop("ja");
    expectNoJniWarnings();
}

// The library downloads its ad settings over HTTP, from a loopback server the host names
// ("AdInfoHost"), keeps them in the host's caches folder and shows the network they list first.
TEST_F(ShellJni, LoadedLibraryDownloadsTheAdSettingsOverHttp) {
    std::string why;
    auto context = engine::HeadlessGlContext::create(480, 800, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    testing_support::StaticHttpServer server;
    const std::string settings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>root</key>"
        "<array><dict><key>index</key><integer>0</integer><key>func</key><string>jvmNetwork"
        "</string><key>rate</key><integer>1</integer></dict></array></dict></plist>";
    server.serve("/tallgrass/ad_info/ad_settings.plist", settings, "application/xml");
    char work[] = "/tmp/st-jni-http-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string files = std::string(work) + "/files";
    const std::string caches = std::string(work) + "/caches";
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(caches);
    setenv("XDG_DATA_HOME", work, 1);
    ScopedHost none(nullptr);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    setHostFolders(std::getenv("ST_ASSETS_DIR"), files.c_str());
    setHostText("adInfoHost", host.c_str());
    setHostText("cachesPath", caches.c_str());
    setHostOnline(true);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());

    // Frames until the settings have arrived and their network was selected. The host's frame
    // entry steps the game by the wall clock (as on a phone) and the download runs on the HTTP
    // client's thread, so the frames are bounded by time: the splash, the fade to the title and
    // the download take well under a second.
    ASSERT_NO_FATAL_FAILURE(startRenderer(480, 800, 1));
    bool selected = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!selected && std::chrono::steady_clock::now() < deadline) {
        ASSERT_NO_FATAL_FAILURE(renderFrame());
        selected = javaLog().find("SelectViewAd jvmNetwork\n") != std::string::npos;
    }
    EXPECT_TRUE(selected) << javaLog();
    EXPECT_EQ(server.hits("/tallgrass/ad_info/ad_settings.plist"), 1);
    EXPECT_EQ(engine::FileUtils::readFile(caches + "/ad_settings.plist"), settings);

    setHostFolders(nullptr, nullptr);
    setHostText("adInfoHost", nullptr);
    setHostText("cachesPath", nullptr);
    setHostOnline(false);
    expectNoJniWarnings();
    std::filesystem::remove_all(work);
}

// The built libscalloptoss.so loaded the way the host loads it: the JVM finds every native method
// by its exported name, JNI_OnLoad has installed the JNI host and the game behind the entries. The
// first renderer start launches the game (its save file goes to a temporary data home) and logs
// through liblog, the back key reaches the running scene, which asks the host's quit question.
TEST_F(ShellJni, LoadedLibraryRunsTheGameBehindItsExportedNames) {
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    char dataHome[] = "/tmp/st-jni-data-XXXXXX";
    ASSERT_NE(mkdtemp(dataHome), nullptr);
    setenv("XDG_DATA_HOME", dataHome, 1);

    ScopedHost none(nullptr);
    __android_log_set_logger(CaptureLiblog);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());

    EXPECT_EQ(driveNatives(), "amazon=false gamefeat=true back=true menu=false");
    __android_log_set_logger(__android_log_stderr_logger);
    // The launch's own log line went to liblog with the game's tag (JNI_OnLoad chose the sink).
    const std::string liblog = LiblogLines();
    EXPECT_NE(liblog.find(std::to_string(ANDROID_LOG_INFO) + " ScallopToss Init Random = "),
              std::string::npos)
        << liblog;
    const std::string saveFile = std::string(dataHome) + "/scallop-toss/UserDefault.xml";
    const std::string log = javaLog();
    // The effect request first, then the launch asks for the save copy, and the back key last.
    EXPECT_EQ(log.rfind("PlayEffectAsync 0 se07.ogg\n", 0), 0u) << log;
    EXPECT_NE(log.find("CopySaveDataFromSDCard " + saveFile + ".host UserDefault.xml\n"),
              std::string::npos)
        << log;
    EXPECT_GE(log.size(), std::string("ShowQuitMessageBox\n").size());
    EXPECT_EQ(log.substr(log.size() - std::string("ShowQuitMessageBox\n").size()),
              "ShowQuitMessageBox\n")
        << log;
    EXPECT_EQ(access(saveFile.c_str(), R_OK), 0) << "the launch writes a whole save file";
    expectNoJniWarnings();
    std::filesystem::remove_all(dataHome);
}

// The loaded library's sound goes to the host's Java audio: the first sound tells the host the
// format (StartAudio), the host's effect request plays on the engine's next frame, and what the
// host's audio thread pulls (nativeRenderAudio into its short[]) is the effect's decoded samples,
// then silence once it has ended.
TEST_F(ShellJni, LoadedLibraryPlaysAnEffectIntoTheHostsAudio) {
    std::string why;
    auto context = engine::HeadlessGlContext::create(480, 800, &why);
    if (context == nullptr) {
        GTEST_SKIP() << why;
    }
    if (const std::string busy = ClaimTheLibrary(); !busy.empty()) {
        GTEST_SKIP() << busy;
    }
    const std::string assets = std::getenv("ST_ASSETS_DIR");
    char dataHome[] = "/tmp/st-jni-audio-XXXXXX";
    ASSERT_NE(mkdtemp(dataHome), nullptr);
    setenv("XDG_DATA_HOME", dataHome, 1);
    ScopedHost none(nullptr);
    setHostFolders(assets.c_str(), dataHome);
    ASSERT_NO_FATAL_FAILURE(loadLibrary());
    ASSERT_NO_FATAL_FAILURE(startRenderer(480, 800, 1));

    playEffectThenFrame("se07.ogg");
    EXPECT_NE(javaLog().find("StartAudio 44100 2\n"), std::string::npos) << javaLog();

    auto effect = engine::MixerAudioBackend::load(assets + "/se07.ogg");
    ASSERT_NE(effect, nullptr);
    const int length = static_cast<int>(effect->frames());
    const std::vector<int16_t> heard = pullAudio(length);
    EXPECT_EQ(pulledFrames(), length);
    ASSERT_EQ(heard.size(), 2 * effect->frames());
    long long loud = 0;
    int wrong = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        loud += std::abs(heard[i]);
        wrong += heard[i] == effect->data()[i] ? 0 : 1;
    }
    EXPECT_GT(loud / static_cast<long long>(heard.size()), 100) << "the effect is heard";
    EXPECT_EQ(wrong, 0) << "of " << heard.size() << " samples";

    const std::vector<int16_t> after = pullAudio(4410);
    EXPECT_EQ(pulledFrames(), 4410);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }))
        << "silence once the effect has ended";
    setHostFolders(nullptr, nullptr);
    expectNoJniWarnings();
    std::filesystem::remove_all(dataHome);
}

}  // namespace
