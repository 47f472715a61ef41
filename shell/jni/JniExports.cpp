// Native methods of the host classes, under the JNI names of the host package
// com.tallgrass.scalloptoss. All are static natives on the Java side.

#include <jni.h>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef __ANDROID__
#include <android/asset_manager_jni.h>

#include "engine/services/AndroidAssetSource.h"
#endif
#include "engine/services/FileUtils.h"
#include "engine/services/ZipAssetSource.h"
#include "shell/JniStrings.h"
#include "shell/Native.h"
#include "shell/jni/JniHooks.h"

namespace {

// Calling an empty std::function throws, so a hook that is not set makes the native method do
// nothing. A set hook runs on the calling Java thread, before the method returns.
void Run(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

// Wraps one touch in arrays of length one, so begin and end share the hook signature of move and
// cancel. The arrays live on this stack frame, so the pointers hold only during the call.
void OneTouch(const JniHooks::Touches& hook, jint id, jfloat x, jfloat y) {
    if (!hook) {
        return;
    }
    const int ids[] = {static_cast<int>(id)};
    const float xs[] = {static_cast<float>(x)};
    const float ys[] = {static_cast<float>(y)};
    hook(1, ids, xs, ys);
}

// Arrays of different lengths are cut to the shortest; null arrays are no touches.
void ManyTouches(JNIEnv* env, const JniHooks::Touches& hook, jintArray ids, jfloatArray xs,
                 jfloatArray ys) {
    // This test must come before GetArrayLength, which may not be given a null array.
    if (!hook || ids == nullptr || xs == nullptr || ys == nullptr) {
        return;
    }
    jsize count = env->GetArrayLength(ids);
    // Lengths 3, 2 and 3 give 2. Asking a region call for more elements than an array has would
    // raise a Java exception.
    count = std::min(count, env->GetArrayLength(xs));
    count = std::min(count, env->GetArrayLength(ys));
    if (count <= 0) {
        return;
    }
    std::vector<jint> idValues(static_cast<std::size_t>(count));
    std::vector<jfloat> xValues(static_cast<std::size_t>(count));
    std::vector<jfloat> yValues(static_cast<std::size_t>(count));
    // The region calls copy into native memory, so no Java array stays pinned and there is nothing
    // to release afterwards.
    env->GetIntArrayRegion(ids, 0, count, idValues.data());
    env->GetFloatArrayRegion(xs, 0, count, xValues.data());
    env->GetFloatArrayRegion(ys, 0, count, yValues.data());
    // The hook takes pointers to int and float, and JNI's own types need not be the same ones, so
    // the values are converted element by element. These vectors end with this function, so a hook
    // that needs the touches later must copy them.
    std::vector<int> idInts(idValues.begin(), idValues.end());
    std::vector<float> xFloats(xValues.begin(), xValues.end());
    std::vector<float> yFloats(yValues.begin(), yValues.end());
    hook(static_cast<int>(count), idInts.data(), xFloats.data(), yFloats.data());
}

}  // namespace

extern "C" {

// ---- ActivityBase ----

JNIEXPORT jboolean JNICALL
Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallIsBuildAmazonAppStore(JNIEnv*, jclass) {
    return JNI_FALSE;
}

// The host asks for an effect: played with loop 0, the file as given, no sound setting consulted.
JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallPlayEffectAsync(
    JNIEnv* env, jclass, jstring file) {
    std::string name;
    FromJavaString(env, file, name);
    NativePlayEffectAsync(false, name);
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallExit(JNIEnv*, jclass) {
    Run(GetJniHooks().exitDirector);
}

// The host's text input ended: the text, or null when the player cancelled.
JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_NativeCallTextInputEnd(
    JNIEnv* env, jclass, jstring text) {
    // Tested before the string is converted, so no work is done when nobody listens.
    const auto& hook = GetJniHooks().textInputEnded;
    if (!hook) {
        return;
    }
    // Null travels as std::nullopt and a non-null text as a string, even when it is empty, so
    // cancelling and entering nothing stay distinct.
    if (text == nullptr) {
        hook(std::nullopt);
        return;
    }
    std::string value;
    FromJavaString(env, text, value);
    hook(value);
}

// The app package's assets, read in place (no copy to a folder first). The activity passes its
// AssetManager once, before the renderer starts; the NDK's asset manager reads through it. False
// off Android, and for a null manager.
JNIEXPORT jboolean JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_NativeSetAssetManager(
    JNIEnv* env, jclass, jobject assetManager) {
#ifdef __ANDROID__
    if (assetManager == nullptr) {
        return JNI_FALSE;
    }
    // The native manager lives as long as its Java object: keep that for the process.
    jobject kept = env->NewGlobalRef(assetManager);
    AAssetManager* manager = AAssetManager_fromJava(env, kept);
    if (manager == nullptr) {
        env->DeleteGlobalRef(kept);
        return JNI_FALSE;
    }
    engine::FileUtils::getInstance()->addAssetSource(
        std::make_shared<engine::AndroidAssetSource>(manager));
    return JNI_TRUE;
#else
    return JNI_FALSE;
#endif
}

// The second way to the same assets: the package file's path (ApplicationInfo.sourceDir), whose
// "assets/" entries are read as a zip archive. False when it cannot be opened as one.
JNIEXPORT jboolean JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_NativeSetPackagePath(
    JNIEnv* env, jclass, jstring path) {
    std::string file;
    if (path == nullptr || !FromJavaString(env, path, file)) {
        return JNI_FALSE;
    }
    std::shared_ptr<engine::ZipAssetSource> package = engine::ZipAssetSource::open(file);
    if (package == nullptr) {
        return JNI_FALSE;
    }
    engine::FileUtils::getInstance()->addAssetSource(std::move(package));
    return JNI_TRUE;
}

// ---- AdActivity ----

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_AdActivity_NativeCallRotateAd(JNIEnv*,
                                                                                    jclass) {
    Run(GetJniHooks().rotateAd);
}

JNIEXPORT jboolean JNICALL
Java_com_tallgrass_scalloptoss_AdActivity_NativeCallIsEnableGameFeat(JNIEnv*, jclass) {
    return NativeIsEnableGameFeat() ? JNI_TRUE : JNI_FALSE;
}

// ---- TweetScreen ----

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_TweetScreen_NativeCallSendTweetEnd(JNIEnv*,
                                                                                         jclass) {}

// ---- GameRenderer (the engine's GL surface) ----

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeInit(JNIEnv*, jclass,
                                                                              jint width,
                                                                              jint height) {
    // Tested by hand because Run takes only hooks without arguments.
    const auto& hook = GetJniHooks().rendererStart;
    if (hook) {
        hook(static_cast<int>(width), static_cast<int>(height));
    }
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeRender(JNIEnv*, jclass) {
    Run(GetJniHooks().renderFrame);
}

// No paused state is kept here: pause and resume are passed on as they come, so their pairing
// rests with the host.
JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnPause(JNIEnv*, jclass) {
    Run(GetJniHooks().pause);
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeOnResume(JNIEnv*, jclass) {
    Run(GetJniHooks().resume);
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesBegin(
    JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    OneTouch(GetJniHooks().touchesBegin, id, x, y);
}

// The id passes through unchanged; matching an end to its begin is left to the hook.
JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesEnd(JNIEnv*, jclass,
                                                                                    jint id,
                                                                                    jfloat x,
                                                                                    jfloat y) {
    OneTouch(GetJniHooks().touchesEnd, id, x, y);
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesMove(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    // Three moved fingers arrive as one hook call with a count of 3, not as three calls.
    ManyTouches(env, GetJniHooks().touchesMove, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeTouchesCancel(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
    ManyTouches(env, GetJniHooks().touchesCancel, ids, xs, ys);
}

// Only the back key is the game's; every other key stays with the host.
JNIEXPORT jboolean JNICALL Java_com_tallgrass_scalloptoss_GameRenderer_nativeKeyDown(JNIEnv*,
                                                                                     jclass,
                                                                                     jint keyCode) {
    const auto& hook = GetJniHooks().backKey;
    // Another key, or a back key with no hook set, is reported as not handled.
    if (keyCode != kAndroidKeyBack || !hook) {
        return JNI_FALSE;
    }
    // The hook may also decline the back key: its false reaches the host as JNI_FALSE, the same
    // answer as for a foreign key.
    return hook() ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
