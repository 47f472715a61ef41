#include "shell/jni/JniHooks.h"

#include <atomic>
#include <memory>

#include "shell/JniHost.h"
#include "shell/Native.h"

namespace {
std::atomic<JavaVM*> g_vm{nullptr};
}  // namespace

JniHooks& GetJniHooks() {
    static JniHooks hooks;
    return hooks;
}

JavaVM* GetJavaVM() {
    return g_vm.load();
}

jint JniOnLoad(JavaVM* vm) {
    g_vm.store(vm);
    // Lives as long as the process: the library is never unloaded while Java can call it.
    static std::unique_ptr<JniHost> host;
    host = std::make_unique<JniHost>(vm);
    InstallHost(host.get());
    return JNI_VERSION_1_4;
}
