#include "shell/LayerBase.h"

#include "shell/AppBase.h"
#include "shell/TextureUpdateManager.h"

LayerBase::LayerBase() {
    setKeypadEnabled(true);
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
    if (textureUpdateManager_ != nullptr && AppBase::GetInstance() == wrapperApp_) {
        textureUpdateManager_->tick(dt);
    }
}
