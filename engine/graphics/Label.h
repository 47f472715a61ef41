#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/graphics/TextRenderer.h"

namespace engine {

class Texture2D;

// TrueType text. With dimensions (a box) the content size is the box: the text wraps inside it,
// is placed by the alignments and cut at its edges. Without, the content size is the text's own
// size (lines split at '\n'). The colour (white by default) and opacity tint the ink. Any change
// renders the text again at once, so the content size is current after every setter.
class Label : public Node {
public:
    static Label* create(const std::string& text, const std::string& fontName, float fontSize);
    static Label* create(const std::string& text, const std::string& fontName, float fontSize,
                         const Size& dimensions, TextAlignment hAlignment,
                         VerticalTextAlignment vAlignment = VerticalTextAlignment::Top);

    ~Label() override;

    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextAlignment hAlignment,
                        VerticalTextAlignment vAlignment);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return style_.fontName; }
    void setFontSize(float fontSize);
    float getFontSize() const { return style_.fontSize; }
    // Size(0, 0) removes the box. A box with height 0 wraps at its width and grows downwards.
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return style_.box; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return style_.horizontal; }
    void setVerticalAlignment(VerticalTextAlignment alignment);
    VerticalTextAlignment getVerticalAlignment() const { return style_.vertical; }

    // The rendered text (white ink), null for an empty text without a box.
    Texture2D* getTexture() const { return texture_.get(); }
    // Whether some character came from the Japanese-capable fallback face.
    bool usedFallbackFont() const { return usedFallback_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Label() = default;

private:
    void render();
    TextStyle styleAt(float pixelsPerPoint) const;

    std::string text_;
    TextStyle style_;
    RefPtr<Texture2D> texture_;
    // The same text rendered for the output's pixel density when it differs (a large window).
    RefPtr<Texture2D> sharp_;
    float sharpScale_ = 0;
    bool usedFallback_ = false;
};

}  // namespace engine
