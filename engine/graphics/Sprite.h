#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {

class SpriteBatchNode;
class Texture2D;

// A rectangle of a texture. The texture rectangle is in points (texture pixels divided by the
// director's content scale factor) from the picture's top left; the content size is its size.
// The colour multiplies the texture (black makes any frame black); opacity 0-255.
//
// The scale accessors (from Node), initWithTexture and setTextureRect are virtual so that a
// sprite may present its rectangle or scale in other units than it draws with.
class Sprite : public Node {
public:
    // The whole picture of a file: a resource name (search paths) or an absolute path. Null when
    // the file is missing or not a picture.
    static Sprite* create(const std::string& filename);
    // A rectangle (points) of a file's picture.
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    // A rectangle of a batch node's texture; add the sprite to that batch node.
    static Sprite* createWithBatchNode(SpriteBatchNode* batch, const Rect& rect);

    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, const Rect& rect);
    // Null texture: an empty sprite that draws nothing (init succeeds, as for a placeholder).
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);

    // Changes the shown rectangle (points) and the content size with it.
    void setTextureRect(const Rect& rect) override;
    virtual Rect getTextureRect() const { return textureRect_; }

    Texture2D* getTexture() const { return texture_.get(); }
    // Keeps the texture rectangle; call setTextureRect to show another part.
    virtual void setTexture(Texture2D* texture);

    void setFlipX(bool flip) { flipX_ = flip; }
    void setFlipY(bool flip) { flipY_ = flip; }
    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Sprite();

private:
    void applyTextureRect(const Rect& rect);

    RefPtr<Texture2D> texture_;
    Rect textureRect_;
    bool flipX_ = false;
    bool flipY_ = false;
    BlendFunc blend_ = BlendFunc::Normal;
};

}  // namespace engine
