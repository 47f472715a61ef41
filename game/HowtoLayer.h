#pragma once

#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "shell/LayerBase.h"

class AppBase;

// The instructions picture, pushed over the title scene. A tap that begins in the top-left
// corner closes it (wherever the finger is lifted).
class HowtoLayer : public LayerBase {
public:
    // A new scene holding the layer; the caller pushes it.
    static engine::Scene* scene();
    static HowtoLayer* create();

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    bool IsCloseArmed() const { return closeArmed != 0; }

private:
    HowtoLayer() = default;

    AppBase* app = nullptr;
    int closeArmed = 0;
};
