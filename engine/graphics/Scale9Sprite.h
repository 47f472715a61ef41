#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine {

class Texture2D;

// A picture cut in nine by its cap insets: the corners keep their size, the edges stretch along
// one axis and the centre along both, to fill the content size. The insets are the centre
// rectangle in points from the picture's top left; an empty rectangle takes the middle third.
// When the content size is smaller than the corners, the corners shrink to fit.
class Scale9Sprite : public Node {
public:
    // Null when the file is missing or not a picture.
    static Scale9Sprite* create(const std::string& filename, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithTexture(Texture2D* texture, const Rect& capInsets = Rect());

    bool initWithTexture(Texture2D* texture, const Rect& capInsets);

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    // The centre rectangle actually used (the default third when the insets are empty).
    Rect getEffectiveCapInsets() const;
    // Same as setContentSize (the size the nine pieces fill).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Texture2D* getTexture() const { return texture_.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Scale9Sprite() = default;

private:
    RefPtr<Texture2D> texture_;
    Rect capInsets_;
};

}  // namespace engine
