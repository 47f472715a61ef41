/*
 * Carries out the host operations by calling static methods of two Java classes. The constructor
 * looks the classes up once and keeps global references, which hold on every thread. Each
 * operation then builds a Call, which gets the current thread's JNIEnv, attaching the thread if
 * needed, and finds the method by name and signature. A missing class, a missing method and a Java
 * exception all come back as false, so the caller treats them like an operation the host lacks.
 * Outputs are written only after the exception check.
 */
#include "shell/JniHost.h"

#include <cstring>
#include <utility>

#include "shell/JniStrings.h"

namespace {

// The JNIEnv of this thread, attaching it when the JVM does not know it yet.
class ThreadAttachment {
public:
    // Runs when the thread ends, because the object is thread_local. A thread attached from native
    // code has to detach before it exits; vm_ is null unless attached() was called.
    ~ThreadAttachment() {
        if (vm_ != nullptr) {
            vm_->DetachCurrentThread();
        }
    }
    void attached(JavaVM* vm) { vm_ = vm; }

private:
    JavaVM* vm_ = nullptr;
};

// Three outcomes of GetEnv matter: JNI_OK means that the thread is already known and its env is
// used as it is, JNI_EDETACHED leads to an attach, and anything else (such as an unsupported
// version) gives null. A JNIEnv belongs to one thread, so callers fetch it for each call and do
// not store it across threads.
JNIEnv* EnvFor(JavaVM* vm) {
    if (vm == nullptr) {
        return nullptr;
    }
    void* env = nullptr;
    const jint status = vm->GetEnv(&env, JNI_VERSION_1_4);
    if (status == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    if (status != JNI_EDETACHED) {
        return nullptr;
    }
    JNIEnv* attachedEnv = nullptr;
#ifdef __ANDROID__
    // The NDK's jni.h takes JNIEnv** here, the JDK's void**.
    const jint attached = vm->AttachCurrentThread(&attachedEnv, nullptr);
#else
    const jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&attachedEnv), nullptr);
#endif
    if (attached != JNI_OK) {
        return nullptr;
    }
    // Reached only after an attach made here, so threads that Java itself started are never
    // detached by this code. Later calls on the same thread get JNI_OK above and skip the attach
    // until the thread ends.
    thread_local ThreadAttachment attachment;
    attachment.attached(vm);
    return attachedEnv;
}

// A local reference deleted at the end of the scope.
template <class T>
class Local {
public:
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    // On a thread attached from native code there is no return to Java that would free local
    // references, so without this they would pile up until the thread detaches. JNI allows
    // DeleteLocalRef even while an exception is pending.
    ~Local() {
        if (ref_ != nullptr) {
            env_->DeleteLocalRef(ref_);
        }
    }
    // A copy would delete the same reference twice.
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    T get() const { return ref_; }

private:
    JNIEnv* env_;
    T ref_;
};

// Clears a pending exception; true when there was one.
bool ClearException(JNIEnv* env) {
    // Most JNI functions must not be called while an exception is pending, so each failure has to
    // be cleared before the next call.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return true;
    }
    return false;
}

}  // namespace

// One static method call: the method is found on construction in the host class looked up when
// the host was made (ok() says whether both exist).
class JniHost::Call {
public:
    Call(const JniHost& host, const char* cls, const char* method, const char* sig)
        : env_(EnvFor(host.vm_)) {
        if (env_ == nullptr) {
            return;
        }
        // An exception left over from earlier work on this thread would make the lookup below
        // invalid, and finished() would blame it on this call.
        ClearException(env_);
        class_ = host.hostClass(cls);
        if (class_ == nullptr) {
            return;
        }
        method_ = env_->GetStaticMethodID(class_, method, sig);
        if (method_ == nullptr) {
            // A failed lookup returns null and also leaves a NoSuchMethodError pending.
            ClearException(env_);
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // method_ is set last, so this one test covers a missing env, class and method alike. Check it
    // before using env() or method().
    bool ok() const { return method_ != nullptr; }
    JNIEnv* env() const { return env_; }
    jclass cls() const { return class_; }
    jmethodID method() const { return method_; }
    // After the call: false (and the exception cleared) when the Java method threw.
    bool finished() const { return !ClearException(env_); }

private:
    JNIEnv* env_;
    jclass class_ = nullptr;  // a global reference the host owns
    jmethodID method_ = nullptr;
};

namespace {
constexpr const char* kActivity = "ActivityBase";
constexpr const char* kAd = "AdActivity";
}  // namespace

// The lookup happens here and not at each call because, on Android, FindClass on a natively
// attached thread uses the system class loader, which does not know the app's classes. The host
// should therefore be made on a thread where they can be found, such as within JNI_OnLoad. A class
// that is not found stays null and makes its operations missing.
JniHost::JniHost(JavaVM* vm, std::string package) : vm_(vm), package_(std::move(package)) {
    JNIEnv* env = EnvFor(vm_);
    if (env == nullptr) {
        return;
    }
    ClearException(env);
    activity_ = globalClass(env, kActivity);
    ad_ = globalClass(env, kAd);
}

JniHost::~JniHost() {
    // Only on a thread the JVM knows: at the end of the process it may already be gone.
    void* env = nullptr;
    // GetEnv is used instead of EnvFor because EnvFor would attach an unknown thread.
    if (vm_ == nullptr || vm_->GetEnv(&env, JNI_VERSION_1_4) != JNI_OK) {
        return;
    }
    for (jclass cls : {activity_, ad_}) {
        if (cls != nullptr) {
            static_cast<JNIEnv*>(env)->DeleteGlobalRef(cls);
        }
    }
}

jclass JniHost::globalClass(JNIEnv* env, const char* cls) const {
    // The package is written with slashes, as FindClass expects: "a/b" with "ActivityBase" gives
    // "a/b/ActivityBase".
    const std::string name = package_ + "/" + cls;
    Local<jclass> local(env, env->FindClass(name.c_str()));
    if (local.get() == nullptr) {
        ClearException(env);
        return nullptr;
    }
    // The local reference dies with this scope, so the class is kept through a global one, which
    // the destructor deletes.
    return static_cast<jclass>(env->NewGlobalRef(local.get()));
}

jclass JniHost::hostClass(const char* cls) const {
    // Compares the text, not the pointer; any name but the two constants gives null, and so a Call
    // that is not ok().
    if (std::strcmp(cls, kActivity) == 0) {
        return activity_;
    }
    return std::strcmp(cls, kAd) == 0 ? ad_ : nullptr;
}

// Passes no arguments, so sig has to be "()V"; JNI does not check the arguments against the
// signature.
bool JniHost::voidCall(const char* cls, const char* method, const char* sig) {
    Call call(*this, cls, method, sig);
    if (!call.ok()) {
        return false;
    }
    call.env()->CallStaticVoidMethod(call.cls(), call.method());
    return call.finished();
}

bool JniHost::textCall(const char* cls, const char* method, const std::string& arg) {
    Call call(*this, cls, method, "(Ljava/lang/String;)V");
    if (!call.ok()) {
        return false;
    }
    Local<jstring> value(call.env(), ToJavaString(call.env(), arg));
    // The reference in value is released after finished() has run, at the end of the scope.
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), value.get());
    return call.finished();
}

bool JniHost::stringResult(const char* cls, const char* method, std::string& out) {
    Call call(*this, cls, method, "()Ljava/lang/String;");
    if (!call.ok()) {
        return false;
    }
    Local<jobject> result(call.env(),
                          call.env()->CallStaticObjectMethod(call.cls(), call.method()));
    // After a throw the returned reference means nothing, so the check comes before it is
    // converted, and out keeps its old content.
    if (!call.finished()) {
        return false;
    }
    FromJavaString(call.env(), static_cast<jstring>(result.get()), out);
    return true;
}

bool JniHost::LocalizedString(const std::string& key, int index, std::string& text) {
    Call call(*this, kActivity, "LocalizedString", "(Ljava/lang/String;I)Ljava/lang/String;");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jkey(env, ToJavaString(env, key));
    // The arguments go through C varargs, so their order and types must follow the signature
    // string: the key first, then the index as a jint.
    Local<jobject> result(env, env->CallStaticObjectMethod(call.cls(), call.method(), jkey.get(),
                                                           static_cast<jint>(index)));
    if (!call.finished()) {
        return false;
    }
    FromJavaString(env, static_cast<jstring>(result.get()), text);
    return true;
}

bool JniHost::IsInternetConnection(bool& online) {
    Call call(*this, kActivity, "IsInternetConnection", "()Z");
    if (!call.ok()) {
        return false;
    }
    const jboolean result = call.env()->CallStaticBooleanMethod(call.cls(), call.method());
    if (!call.finished()) {
        return false;
    }
    // Written only after the check above, so a throw leaves the caller's value in place.
    online = result == JNI_TRUE;
    return true;
}

bool JniHost::GetCachesPath(std::string& path) {
    return stringResult(kActivity, "GetCachesPath", path);
}

bool JniHost::GetBuildVersion(std::string& version) {
    return stringResult(kActivity, "GetBuildVersion", version);
}

bool JniHost::OpenURL(const std::string& url) {
    return textCall(kActivity, "OpenURL", url);
}

bool JniHost::PlayBackgroundMusicAsync(const std::string& file) {
    return textCall(kActivity, "PlayBackgroundMusicAsync", file);
}

bool JniHost::LoadAndPauseBackgroundMusicAsync(const std::string& file) {
    return textCall(kActivity, "LoadAndPauseBackgroundMusicAsync", file);
}

bool JniHost::SendShareText(const std::string& text, const std::string& url) {
    Call call(*this, kActivity, "SendShareText", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jtext(env, ToJavaString(env, text));
    Local<jstring> jurl(env, ToJavaString(env, url));
    env->CallStaticVoidMethod(call.cls(), call.method(), jtext.get(), jurl.get());
    return call.finished();
}

bool JniHost::PlayEffectAsync(int loop, const std::string& file) {
    Call call(*this, kActivity, "PlayEffectAsync", "(ILjava/lang/String;)V");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jfile(env, ToJavaString(env, file));
    // loop goes before the file, as in the signature "(ILjava/lang/String;)V", although other
    // calls put the text first.
    env->CallStaticVoidMethod(call.cls(), call.method(), static_cast<jint>(loop), jfile.get());
    return call.finished();
}

bool JniHost::IsInstalledApp(const std::string& packageName, bool& installed) {
    Call call(*this, kActivity, "IsInstalledApp", "(Ljava/lang/String;)Z");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jname(env, ToJavaString(env, packageName));
    const jboolean result = env->CallStaticBooleanMethod(call.cls(), call.method(), jname.get());
    if (!call.finished()) {
        return false;
    }
    installed = result == JNI_TRUE;
    return true;
}

bool JniHost::ShowPostFacebookView() {
    return voidCall(kActivity, "ShowPostFacebookView", "()V");
}
bool JniHost::ShowLeaderboard() {
    return voidCall(kActivity, "ShowLeaderboard", "()V");
}
bool JniHost::ShowQuitMessageBox() {
    return voidCall(kActivity, "ShowQuitMessageBox", "()V");
}

bool JniHost::ShowTextInput(const std::string& text, int maxLength, int inputMode, int inputFlag,
                            const std::string& placeholder, int returnType) {
    {
        // Tries the six-argument form first. If that method does not exist, the Call clears the
        // error and the shorter form below is tried.
        Call call(*this, kActivity, "ShowTextInput", "(Ljava/lang/String;IIILjava/lang/String;I)V");
        if (call.ok()) {
            JNIEnv* env = call.env();
            Local<jstring> jtext(env, ToJavaString(env, text));
            Local<jstring> jplaceholder(env, ToJavaString(env, placeholder));
            env->CallStaticVoidMethod(call.cls(), call.method(), jtext.get(),
                                      static_cast<jint>(maxLength), static_cast<jint>(inputMode),
                                      static_cast<jint>(inputFlag), jplaceholder.get(),
                                      static_cast<jint>(returnType));
            // Returns even when the method threw: the older form is for hosts that lack this one,
            // not a second attempt after a failure.
            return call.finished();
        }
    }
    // A host built before the placeholder and return key were passed still gets its input.
    Call call(*this, kActivity, "ShowTextInput", "(Ljava/lang/String;III)V");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jtext(env, ToJavaString(env, text));
    env->CallStaticVoidMethod(call.cls(), call.method(), jtext.get(), static_cast<jint>(maxLength),
                              static_cast<jint>(inputMode), static_cast<jint>(inputFlag));
    return call.finished();
}

bool JniHost::HideTextInput() {
    return voidCall(kActivity, "HideTextInput", "()V");
}

bool JniHost::MoreGames(int kind) {
    // Java method names are case-sensitive, and this one starts with a small letter, unlike most
    // here; showAdBanner and hideAdBanner do the same.
    Call call(*this, kActivity, "moreGames", "(I)V");
    if (!call.ok()) {
        return false;
    }
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), static_cast<jint>(kind));
    return call.finished();
}

bool JniHost::CopySaveDataToSDCard(const std::string& storePath, const std::string& fileName) {
    Call call(*this, kActivity, "CopySaveDataToSDCard", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jpath(env, ToJavaString(env, storePath));
    Local<jstring> jname(env, ToJavaString(env, fileName));
    env->CallStaticVoidMethod(call.cls(), call.method(), jpath.get(), jname.get());
    return call.finished();
}

bool JniHost::CopySaveDataFromSDCard(const std::string& storePath, const std::string& fileName,
                                     bool& copied) {
    Call call(*this, kActivity, "CopySaveDataFromSDCard",
              "(Ljava/lang/String;Ljava/lang/String;)Z");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    Local<jstring> jpath(env, ToJavaString(env, storePath));
    Local<jstring> jname(env, ToJavaString(env, fileName));
    const jboolean result =
        env->CallStaticBooleanMethod(call.cls(), call.method(), jpath.get(), jname.get());
    if (!call.finished()) {
        return false;
    }
    // Two answers are kept apart: the returned true says that the host ran the copy, copied says
    // whether Java reported success.
    copied = result == JNI_TRUE;
    return true;
}

bool JniHost::SelectViewAd(const std::optional<std::string>& network) {
    Call call(*this, kAd, "SelectViewAd", "(Ljava/lang/String;)V");
    if (!call.ok()) {
        return false;
    }
    JNIEnv* env = call.env();
    // No network is passed as a Java null, which differs from an empty string; Local skips the
    // delete for null.
    Local<jstring> jname(env, network ? ToJavaString(env, *network) : nullptr);
    env->CallStaticVoidMethod(call.cls(), call.method(), jname.get());
    return call.finished();
}

bool JniHost::ShowAdBanner() {
    return voidCall(kAd, "showAdBanner", "()V");
}
bool JniHost::HideAdBanner() {
    return voidCall(kAd, "hideAdBanner", "()V");
}
bool JniHost::ShowMyAppWebView() {
    return voidCall(kAd, "ShowMyAppWebView", "()V");
}

bool JniHost::MakeIconAdView(int x, int y, int iconCount, int iconSize, int iconSpacing, bool flag,
                             int& viewId) {
    // The signature reads as five ints (x, y, count, size, spacing), then the boolean flag, with
    // an int result. Adding or moving a parameter means changing this string, the call below and
    // the Java method together.
    Call call(*this, kAd, "MakeIconAdView", "(IIIIIZ)I");
    if (!call.ok()) {
        return false;
    }
    const jint result = call.env()->CallStaticIntMethod(
        call.cls(), call.method(), static_cast<jint>(x), static_cast<jint>(y),
        static_cast<jint>(iconCount), static_cast<jint>(iconSize), static_cast<jint>(iconSpacing),
        flag ? JNI_TRUE : JNI_FALSE);
    if (!call.finished()) {
        return false;
    }
    // Set only when Java did not throw, so on false the caller has no view id to show or destroy.
    viewId = result;
    return true;
}

bool JniHost::ShowHideIconAdView(int viewId, bool show) {
    Call call(*this, kAd, "ShowHideIconAdView", "(IZ)V");
    if (!call.ok()) {
        return false;
    }
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), static_cast<jint>(viewId),
                                     show ? JNI_TRUE : JNI_FALSE);
    return call.finished();
}

bool JniHost::DestroyIconAdView(int viewId) {
    Call call(*this, kAd, "DestroyIconAdView", "(I)V");
    if (!call.ok()) {
        return false;
    }
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), static_cast<jint>(viewId));
    return call.finished();
}

bool JniHost::GetSetting(const std::string& key, std::string& value) {
    // Settings share the Java method of the localized texts, with the fixed index -1. Its outcomes
    // carry over: false when the method is missing or throws, true otherwise.
    return LocalizedString(key, -1, value);
}
