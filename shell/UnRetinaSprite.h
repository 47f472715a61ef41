#pragma once

#include <string>

#include "engine/graphics/Sprite.h"

// A sprite whose texture rectangles are given in image pixels and whose scale ignores the
// director's content scale factor k (taken at construction). With k = 2 a 64 x 64 pixel
// rectangle is a 32 x 32 point texture rectangle drawn at engine scale 2, so at scale 1 the sprite
// covers 64 x 64 design units; with k = 1 it is an ordinary sprite. A new sprite has scale 1.
class UnRetinaSprite : public engine::Sprite {
public:
    // Null when the file is missing or not a picture.
    static UnRetinaSprite* create(const std::string& filename, const engine::Rect& pixelRect);
    // Null for a null texture.
    static UnRetinaSprite* createWithTexture(engine::Texture2D* texture,
                                             const engine::Rect& pixelRect);

    ~UnRetinaSprite() override;

    // The rectangle is in image pixels: divided by k before the engine sprite takes it.
    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& pixelRect) override;
    void setTextureRect(const engine::Rect& pixelRect) override;
    // In image pixels (the engine's rectangle times k).
    engine::Rect getTextureRect() const override;

    // The scale as the game sees it: the engine scale is s x k.
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScale() const override;
    float getScaleX() const override;
    float getScaleY() const override;

    // The engine scale itself (what the sprite is drawn with); hit tests use these.
    float getScaleUnRetina() const { return engine::Sprite::getScale(); }
    float getScaleXUnRetina() const { return engine::Sprite::getScaleX(); }
    float getScaleYUnRetina() const { return engine::Sprite::getScaleY(); }

    float getContentScale() const { return contentScale_; }

protected:
    UnRetinaSprite();

private:
    float contentScale_;
};
