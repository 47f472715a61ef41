#pragma once

#include <jni.h>

#include <functional>
#include <optional>
#include <string>

// Where the application plugs into the Android library's JNI entry points. The JNI glue only
// forwards; what each call does belongs to the application shell, which fills these before the
// Java side calls in (from JNI_OnLoad, see JniLibrary.cpp). An empty hook makes its entry do
// nothing.
struct JniHooks {
    // GameRenderer.nativeInit: the GL surface was created with this size in pixels. The first call
    // creates the one application object and starts its run loop; later calls (the GL context was
    // re-created) reload the textures and post "event_come_to_foreground".
    std::function<void(int width, int height)> rendererStart;
    // GameRenderer.nativeRender: one frame.
    std::function<void()> renderFrame;
    // GameRenderer.nativeOnPause / nativeOnResume: background and foreground.
    std::function<void()> pause;
    std::function<void()> resume;
    // GameRenderer.nativeTouches*: touch ids and locations in surface pixels, as the host reports.
    using Touches =
        std::function<void(int count, const int* ids, const float* xs, const float* ys)>;
    Touches touchesBegin;
    Touches touchesMove;
    Touches touchesEnd;
    Touches touchesCancel;
    // GameRenderer.nativeKeyDown with the back key: true when the game took it.
    std::function<bool()> backKey;
    // ActivityBase.NativeCallExit: ends the director.
    std::function<void()> exitDirector;
    // AdActivity.NativeCallRotateAd: AppBase::RotateAd.
    std::function<void()> rotateAd;
    // ActivityBase.NativeCallTextInputEnd: the host's text input ended with this text, or was
    // cancelled (null). Called on the host's thread.
    std::function<void(const std::optional<std::string>& text)> textInputEnded;
};

// The one set of hooks of the library.
JniHooks& GetJniHooks();

// The VM handed to JNI_OnLoad (null before).
JavaVM* GetJavaVM();

// What JNI_OnLoad does before the application registers: keeps the VM and installs the JNI host
// for every Native* call. Returns the JNI version the library needs.
jint JniOnLoad(JavaVM* vm);

// Android's key code of the back key.
inline constexpr int kAndroidKeyBack = 4;
