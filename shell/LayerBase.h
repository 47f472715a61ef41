#pragma once

#include "engine/core/LayerColor.h"
#include "shell/TextureUpdateWrapper.h"

class AppBase;
class TextureUpdateManager;

// Base of the game's full-screen layers: a colour layer with the texture registrations mixed in,
// the back key wired to the host's quit dialog, and the per-frame tick of the app-wide managers.
// Derived layers call one of LayerColor's initWithColor overloads in their init.
class LayerBase : public engine::LayerColor, public TextureUpdateWrapper {
public:
    ~LayerBase() override;

    // The back key always asks the host whether to quit (AppBase::ShowQuitMessageBox).
    void onBackKey() override;

    // Ticks the app-wide managers in this order: texture update, ad mediation, app-info download.
    // The play scene calls it from its frame update, the title layer from its
    // scheduled tick, so the managers run only while one of those scenes runs.
    void tick(float dt);

protected:
    // Keypad enabled; the managers are taken from the shared application object.
    LayerBase();

    TextureUpdateManager* textureUpdateManager_ = nullptr;
};
