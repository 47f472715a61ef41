#pragma once

#include "engine/core/Touch.h"
#include "shell/LayerBase.h"

namespace engine {
class Scene;
}

class TitleScrollLayer;

// The title scene's one layer: it holds the page scroller, ticks the app-wide managers and passes
// every touch on to the scroller.
class TitleLayer : public LayerBase {
public:
    // How the application object finds the title layer among the running scene's children.
    static constexpr int kTag = 1;

    // A new scene holding one title layer with tag kTag.
    static engine::Scene* scene();
    static TitleLayer* create();
    ~TitleLayer() override;

    void Init();
    void tick(float dt);

    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onTouchesCancelled(const engine::TouchSet& touches) override;

    // Makes the scroller forget the touch it follows (the application's touch cancel).
    void TouchCancel();

    TitleScrollLayer* GetScrollLayer() const { return scrollLayer; }
    // The title page is on screen with the first-run nickname prompt open over it.
    bool IsNicknamePromptShown() const;

protected:
    TitleLayer();

private:
    TitleScrollLayer* scrollLayer = nullptr;  // retained child
};
