#pragma once

#include <vector>

class AppBase;

namespace engine {
class Texture2D;
}

// Mixed into screens: registers the textures a screen draws from with the application's
// TextureUpdateManager and lets them go when the screen is destroyed.
class TextureUpdateWrapper {
public:
    // Takes the shared application object (null when none runs: textures are then only set to
    // alias filtering).
    TextureUpdateWrapper();
    // Delete at the manager for every registration, in the order registered.
    virtual ~TextureUpdateWrapper();
    TextureUpdateWrapper(const TextureUpdateWrapper&) = delete;
    TextureUpdateWrapper& operator=(const TextureUpdateWrapper&) = delete;

    // Sets nearest-neighbour sampling on the texture at once, counts it at the manager and
    // appends it to the registrations (a texture registered twice is listed twice).
    void AddUpdateNeedTexture(engine::Texture2D* texture);
    // Undoes the first registration of the texture; nothing when it is not registered.
    void DeleteUpdateNeedTexture(engine::Texture2D* texture);

    const std::vector<engine::Texture2D*>& GetUpdateNeedTextures() const { return textures_; }

protected:
    AppBase* wrapperApp_ = nullptr;

private:
    std::vector<engine::Texture2D*> textures_;
};
