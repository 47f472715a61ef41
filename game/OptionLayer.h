#pragma once

#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "shell/LayerBase.h"

class AppBase;
class CSettings;

// Music and sound effects on and off, pushed over the title scene. A tap that begins in the
// top-left corner closes it; the record is saved only when a setting differs from its value at
// opening. The new settings take effect through AppBase's sound calls; the screen itself never
// starts or stops the music.
class OptionLayer : public LayerBase {
public:
    enum PressedTarget : int {
        PressedNone = 0,
        PressedMusic = 1,
        PressedSound = 2,
        PressedClose = 3,
    };

    // A new scene holding the layer; the caller pushes it.
    static engine::Scene* scene();
    static OptionLayer* create();

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // Each button shows whether its setting is on.
    void UpdateState();

    engine::Sprite* GetMusicButton() const { return musicButton; }
    engine::Sprite* GetSoundButton() const { return soundButton; }
    int GetPressedTarget() const { return pressedTarget; }
    bool IsEnabled() const { return enabled; }

private:
    OptionLayer() = default;

    void TouchBegan(engine::Touch* touch);
    void TouchEnded(engine::Touch* touch);

    AppBase* app = nullptr;
    CSettings* settings = nullptr;
    engine::SpriteBatchNode* buttonBatch = nullptr;
    engine::Sprite* musicButton = nullptr;
    engine::Sprite* soundButton = nullptr;
    bool initialMusic = true;
    bool initialSound = true;
    bool enabled = true;
    int pressedTarget = PressedNone;
};
