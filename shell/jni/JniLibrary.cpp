// The Android library's load entry. Built into libscalloptoss.so only.

#include <jni.h>

#include "shell/jni/JniHooks.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    const jint version = JniOnLoad(vm);
    // ---- Application shell: fill GetJniHooks() here (renderer start creating GameApp, frame,
    // touches, back key, pause/resume, exit, rotate ad). ----
    return version;
}
