// The Android library's load entry. Built into libscalloptoss.so only.

#include <jni.h>

#include "engine/core/AndroidLogSink.h"
#include "shell/GameAppJni.h"
#include "shell/jni/JniAudio.h"
#include "shell/jni/JniHooks.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::setLogSink(engine::androidLogSink);  // standard error goes nowhere on a phone
    const jint version = JniOnLoad(vm);
    // The engine's sound plays through the host's Java audio.
    void* env = nullptr;
    InstallJniAudio(vm->GetEnv(&env, version) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr);
    // The renderer start creates the one GameApp; frames, touches and keys reach the engine.
    InstallGameAppJniHooks();
    return version;
}
