#pragma once

#include <jni.h>

// The Android library's sound output: the engine's mixer hands its PCM to the host's Java audio.
// When sound starts the native side calls ActivityBase.StartAudio(int sampleRate, int channels)
// (16-bit interleaved PCM; missing: nothing, the host may pull anyway) and, when it ends,
// ActivityBase.StopAudio(); the host's audio thread pulls with
// ActivityBase.nativeRenderAudio(short[] pcm, int frames). Installed from JNI_OnLoad, where the
// app's class loader finds the activity class; env is that thread's.
void InstallJniAudio(JNIEnv* env);
