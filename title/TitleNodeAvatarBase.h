#pragma once

#include <string>

#include "engine/core/RefVector.h"
#include "engine/core/Types.h"
#include "engine/graphics/TextRenderer.h"
#include "title/TitleNodeBase.h"

class CSettings;

namespace engine {
class Label;
class Node;
class Sprite;
class SpriteBatchNode;
}  // namespace engine

// What the avatar screens share: a 320 x 368 window centred on the screen (origin is its top-left
// corner in screen points), a batch of "avatar_000.png", the nodes that fade in and out with the
// screen, button hit tests and the white button labels. The screens keep every touch they are
// given unless they say otherwise.
class TitleNodeAvatarBase : public TitleNodeBase {
public:
    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    virtual void CallBackCloseKeyboard(const char* text);
    virtual void UpdateAvatarInfo();

    // Every fading node from startOpacity to 255 after 0.15 s, over 0.15 s.
    void Fadein(int startOpacity);
    // Every fading node to 0 over 0.15 s; with remove, the screen leaves its parent after that.
    void Fadeout(bool remove);
    // The sprite's rectangle, lowered by 16 at its bottom edge, holds the layer point.
    bool IsHitButton(const engine::Node* sprite, const engine::Vec2& layerPoint) const;
    void AddFadeSprite(engine::Node* node);
    // A white centred label, "Arial" 18 in a 288 x 24 box, at a layer point; z -1: default z.
    engine::Label* AddTextLabel(const std::string& text, const engine::Vec2& layerPoint, int z);

    // From the moment the screen starts to close it ignores touches.
    bool IsClosing() const { return closing; }
    const engine::Vec2& GetOrigin() const { return origin; }
    engine::SpriteBatchNode* GetAvatarBatch() const { return avatarBatch; }

protected:
    TitleNodeAvatarBase() = default;

    // A whole-file picture at a screen point, added to the screen (and, with fade, to the fading
    // nodes); null when the file is missing.
    engine::Sprite* AddPicture(const std::string& file, const engine::Vec2& screenPoint, int z,
                               bool fade);
    // A frame of "avatar_000.png" in the avatar batch at a screen point.
    engine::Sprite* AddAvatarFrame(const engine::Rect& frame, const engine::Vec2& screenPoint,
                                   int z, bool fade);
    // A label in "Arial" with a box, vertically centred, at a screen point.
    engine::Label* AddLabel(const std::string& text, float fontSize, const engine::Size& box,
                            engine::TextAlignment alignment, const engine::Color3B& color,
                            const engine::Vec2& screenPoint, int z, bool fade);
    // Screen point relative to the window's top-left corner.
    engine::Vec2 At(float x, float y) const { return engine::Vec2(origin.x + x, origin.y + y); }
    void PlayEffect(const char* name);

    CSettings* settings = nullptr;
    engine::SpriteBatchNode* avatarBatch = nullptr;
    engine::Size winSize;
    engine::Vec2 origin;
    engine::RefVector<engine::Node> fadeSprites;
    bool closing = false;
};
