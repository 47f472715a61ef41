#pragma once

#include "engine/core/Layer.h"

namespace engine {

// A layer filled with one colour at one opacity (Node's colour and opacity), over its content
// size, with normal alpha blending unless set otherwise.
class LayerColor : public Layer {
public:
    // Window-sized.
    static LayerColor* create(const Color4B& color = Color4B(0, 0, 0, 0));
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    LayerColor() = default;

private:
    BlendFunc blend_ = BlendFunc::Normal;
};

}  // namespace engine
