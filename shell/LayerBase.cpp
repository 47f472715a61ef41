#include "shell/LayerBase.h"

#include "shell/AppBase.h"
#include "shell/StorageNotice.h"
#include "shell/TextureUpdateManager.h"

LayerBase::LayerBase() {
    setKeypadEnabled(true);
    // Read once here: a layer built before the application exists keeps a null manager, and tick
    // then skips the texture step.
    if (AppBase* app = AppBase::GetInstance()) {
        textureUpdateManager_ = app->GetTextureUpdateManager();
    }
}

LayerBase::~LayerBase() = default;

void LayerBase::onBackKey() {
    if (AppBase* app = AppBase::GetInstance()) {
        app->ShowQuitMessageBox();
    }
}

void LayerBase::tick(float dt) {
    AppBase* app = AppBase::GetInstance();
    if (app == nullptr || app != wrapperApp_) {
        return;
    }
    // Textures, then the managers above the shell (ads, then app info).
    if (textureUpdateManager_ != nullptr) {
        textureUpdateManager_->tick(dt);
    }
    app->TickAppManagers(dt);
    // A storage problem found before this screen, or while an overlay was open.
    StorageNotice::ShowPending();
}
