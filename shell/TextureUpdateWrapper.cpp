#include "shell/TextureUpdateWrapper.h"

#include <algorithm>

#include "engine/graphics/Texture2D.h"
#include "shell/AppBase.h"
#include "shell/TextureUpdateManager.h"

namespace {

// The manager of the application the wrapper was made under, while that application still runs
// (a screen outliving it must not reach into a destroyed object).
TextureUpdateManager* ManagerOf(AppBase* app) {
    if (app == nullptr || AppBase::GetInstance() != app) {
        return nullptr;
    }
    return app->GetTextureUpdateManager();
}

}  // namespace

TextureUpdateWrapper::TextureUpdateWrapper() : wrapperApp_(AppBase::GetInstance()) {}

TextureUpdateWrapper::~TextureUpdateWrapper() {
    if (TextureUpdateManager* manager = ManagerOf(wrapperApp_)) {
        for (engine::Texture2D* texture : textures_) {
            manager->Delete(texture);
        }
    }
}

void TextureUpdateWrapper::AddUpdateNeedTexture(engine::Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    texture->setAliasTexParameters();
    if (TextureUpdateManager* manager = ManagerOf(wrapperApp_)) {
        manager->Add(texture);
        textures_.push_back(texture);
    }
}

void TextureUpdateWrapper::DeleteUpdateNeedTexture(engine::Texture2D* texture) {
    auto it = std::find(textures_.begin(), textures_.end(), texture);
    if (it == textures_.end()) {
        return;
    }
    textures_.erase(it);
    if (TextureUpdateManager* manager = ManagerOf(wrapperApp_)) {
        manager->Delete(texture);
    }
}
