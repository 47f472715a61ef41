// The host's Java audio as the engine's sound device, and the natives the host's audio thread and
// sound requests call. All are static natives of ActivityBase in com.tallgrass.scalloptoss.

#include "shell/jni/JniAudio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Director.h"
#include "engine/services/AudioDevice.h"
#include "engine/services/AudioEngine.h"
#include "shell/JniHost.h"
#include "shell/JniStrings.h"
#include "shell/jni/JniHooks.h"

namespace {

// What nativeRenderAudio pulls from: set while a device is open. The lock is held for one chunk
// of mixing at a time, so close() waits for at most one chunk.
struct Output {
    std::mutex lock;
    engine::AudioDevice::Pull pull;
    int channels = 2;
    std::atomic<bool> paused{false};
};

Output& TheOutput() {
    static Output output;
    return output;
}

// ActivityBase, kept from JNI_OnLoad (a global reference), or null when the host has none.
std::atomic<jclass> g_activity{nullptr};

// Calls a static void method of the activity on this thread, if the thread is the JVM's and the
// method exists; a missing method or a Java exception is cleared and ignored.
template <class... Args>
void CallActivity(const char* method, const char* signature, Args... args) {
    JavaVM* vm = GetJavaVM();
    jclass cls = g_activity.load();
    void* raw = nullptr;
    if (vm == nullptr || cls == nullptr || vm->GetEnv(&raw, JNI_VERSION_1_4) != JNI_OK) {
        return;
    }
    auto* env = static_cast<JNIEnv*>(raw);
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (id == nullptr) {
        env->ExceptionClear();
        return;
    }
    env->CallStaticVoidMethod(cls, id, args...);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
}

class JniAudioDevice : public engine::AudioDevice {
public:
    ~JniAudioDevice() override { close(); }

    bool open(int rate, int channels, Pull pull) override {
        close();
        if (!pull || rate <= 0 || channels <= 0) {
            failure_ = "bad audio format";
            return false;
        }
        Output& output = TheOutput();
        {
            std::lock_guard<std::mutex> hold(output.lock);
            output.pull = std::move(pull);
            output.channels = channels;
            output.paused = false;
        }
        open_ = true;
        CallActivity("StartAudio", "(II)V", static_cast<jint>(rate), static_cast<jint>(channels));
        return true;
    }

    void close() override {
        if (!open_) {
            return;
        }
        open_ = false;
        {
            Output& output = TheOutput();
            std::lock_guard<std::mutex> hold(output.lock);
            output.pull = nullptr;
        }
        CallActivity("StopAudio", "()V");
    }

    void pause(bool paused) override { TheOutput().paused = paused; }
    std::string failure() const override { return failure_; }

private:
    bool open_ = false;
    std::string failure_;
};

// The host's requests come on whatever thread it uses: they run on the engine thread's next frame.
void OnEngineThread(std::function<void()> fn) {
    engine::Director::getInstance()->getScheduler()->performInEngineThread(std::move(fn));
}

}  // namespace

void InstallJniAudio(JNIEnv* env) {
    if (env != nullptr && g_activity.load() == nullptr) {
        const std::string name = std::string(JniHost::kPackage) + "/ActivityBase";
        jclass local = env->FindClass(name.c_str());
        if (local == nullptr) {
            env->ExceptionClear();
        } else {
            g_activity.store(static_cast<jclass>(env->NewGlobalRef(local)));
            env->DeleteLocalRef(local);
        }
    }
    engine::AudioEngine::setDeviceMaker([] { return std::make_unique<JniAudioDevice>(); });
}

extern "C" {

// The host's audio thread: fills pcm with the next frames of the mix (16-bit, interleaved, in the
// format StartAudio gave) and answers how many frames it wrote: 0 while no sound has started or
// after it stopped; frames is cut to what the array holds. Allocates nothing.
JNIEXPORT jint JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_nativeRenderAudio(
    JNIEnv* env, jclass, jshortArray pcm, jint frames) {
    if (pcm == nullptr || frames <= 0) {
        return 0;
    }
    Output& output = TheOutput();
    constexpr int kChunkSamples = 2048;
    int16_t chunk[kChunkSamples];
    const jsize length = env->GetArrayLength(pcm);
    int done = 0;
    for (;;) {
        std::lock_guard<std::mutex> hold(output.lock);
        if (!output.pull) {
            break;
        }
        const int channels = output.channels;
        const int want = std::min<int>(frames, length / channels);
        if (done >= want) {
            break;
        }
        const int n = std::min(want - done, kChunkSamples / channels);
        if (output.paused) {
            std::memset(chunk, 0, sizeof(int16_t) * static_cast<size_t>(n * channels));
        } else {
            output.pull(chunk, n);
        }
        env->SetShortArrayRegion(pcm, done * channels, n * channels,
                                 reinterpret_cast<const jshort*>(chunk));
        done += n;
    }
    return done;
}

// The host's sound requests (its PlayEffectAsync, PlayBackgroundMusicAsync and
// LoadAndPauseBackgroundMusicAsync) played by the engine, as the desktop host plays them.
JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_nativePlayEffect(JNIEnv* env,
                                                                                    jclass,
                                                                                    jint loop,
                                                                                    jstring file) {
    std::string name;
    if (!FromJavaString(env, file, name) || name.empty()) {
        return;
    }
    OnEngineThread(
        [name, loop] { engine::AudioEngine::getInstance()->playEffect(name, loop != 0); });
}

JNIEXPORT void JNICALL Java_com_tallgrass_scalloptoss_ActivityBase_nativePlayBackgroundMusic(
    JNIEnv* env, jclass, jstring file) {
    std::string name;
    if (!FromJavaString(env, file, name) || name.empty()) {
        return;
    }
    OnEngineThread([name] { engine::AudioEngine::getInstance()->playBackgroundMusic(name, true); });
}

JNIEXPORT void JNICALL
Java_com_tallgrass_scalloptoss_ActivityBase_nativeLoadAndPauseBackgroundMusic(JNIEnv* env, jclass,
                                                                              jstring file) {
    std::string name;
    if (!FromJavaString(env, file, name) || name.empty()) {
        return;
    }
    OnEngineThread([name] {
        engine::AudioEngine* audio = engine::AudioEngine::getInstance();
        const float volume = audio->getBackgroundMusicVolume();
        audio->setBackgroundMusicVolume(0.0f);
        audio->playBackgroundMusic(name, true);
        audio->pauseBackgroundMusic();
        audio->setBackgroundMusicVolume(volume);
    });
}

}  // extern "C"
