/*
 * Shows text as a single textured quad, rasterising it only when the text or its style changes.
 * The setters update text_ or style_ and call render, which makes the base texture and sets the
 * node's content size from it or from the box. draw uses that texture, or a second one rasterised
 * for the actual output scale when the two scales differ, and stretches either over the same
 * content size.
 */
#include "engine/graphics/Label.h"

#include <cmath>
#include <utility>

#include "engine/core/Renderer.h"
#include "engine/graphics/Texture2D.h"

namespace engine {

namespace {

// Empty pixels give null, which render and draw take as nothing to show.
Texture2D* textureOf(RenderedText rendered) {
    return rendered.pixels.empty() ? nullptr
                                   : Texture2D::createWithPixels(rendered.width, rendered.height,
                                                                 std::move(rendered.pixels));
}

}  // namespace

Label::~Label() = default;

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
    // A zero box means no fixed area: the content size then follows the rendered text.
    return create(text, fontName, fontSize, Size(0, 0), TextAlignment::Left,
                  VerticalTextAlignment::Top);
}

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize,
                     const Size& dimensions, TextAlignment hAlignment,
                     VerticalTextAlignment vAlignment) {
    auto* label = new Label();
    return autoreleased(
        label, label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment));
}

bool Label::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlignment hAlignment,
                           VerticalTextAlignment vAlignment) {
    if (!Node::init()) {
        return false;
    }
    // The fields are set directly rather than through the setters, each of which would rasterise
    // the text again. A text that gives no texture still counts as a successful init.
    text_ = text;
    style_.fontName = fontName;
    style_.fontSize = fontSize;
    style_.box = dimensions;
    style_.horizontal = hAlignment;
    style_.vertical = vAlignment;
    render();
    return true;
}

void Label::setString(const std::string& text) {
    // Makes it cheap to set the same text every frame, as rasterising is skipped.
    if (text == text_) {
        return;
    }
    text_ = text;
    render();
}

void Label::setFontName(const std::string& fontName) {
    style_.fontName = fontName;
    render();
}

void Label::setFontSize(float fontSize) {
    style_.fontSize = fontSize;
    render();
}

void Label::setDimensions(const Size& dimensions) {
    style_.box = dimensions;
    render();
}

void Label::setHorizontalAlignment(TextAlignment alignment) {
    style_.horizontal = alignment;
    render();
}

void Label::setVerticalAlignment(VerticalTextAlignment alignment) {
    style_.vertical = alignment;
    render();
}

// Turns the style from points into pixels: at scale 2, a font size of 12 in a 100 x 40 box becomes
// 24 in 200 x 80. The font name and alignments carry over unchanged.
TextStyle Label::styleAt(float scale) const {
    TextStyle pixels = style_;
    pixels.fontSize = style_.fontSize * scale;
    pixels.box = Size(style_.box.width * scale, style_.box.height * scale);
    return pixels;
}

void Label::render() {
    // Rendered at the content scale factor; sizes in points. The content size comes from this
    // rendering alone, so layout never depends on the window.
    const float k = Texture2D::contentScaleFactor();
    RenderedText rendered = renderText(text_, styleAt(k));
    usedFallback_ = rendered.usedFallback;
    texture_ = textureOf(std::move(rendered));
    // The sharp texture shows the old text or style, so it is dropped here and draw makes a new
    // one when needed.
    sharp_ = nullptr;
    sharpScale_ = 0;
    if (texture_) {
        Size size = texture_->getContentSize();
        // A box with both sides set fixes the size whatever the text measures; otherwise the
        // texture's size is used.
        if (style_.box.width > 0 && style_.box.height > 0) {
            size = style_.box;
        }
        setContentSize(size);
    } else {
        // Without a texture the box's width alone decides: 100 x 0 is kept, while 0 x 40 becomes 0
        // x 0.
        setContentSize(style_.box.width > 0 ? style_.box : Size(0, 0));
    }
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_) {
        return;
    }
    const float k = Texture2D::contentScaleFactor();
    const float wanted = k * renderer.getPixelsPerPoint();
    Texture2D* shown = texture_.get();
    // Differences up to 1% keep the base texture. With k = 2, 1.5 pixels per point wants 3, which
    // is 1 away and over the 0.02 limit, so a sharp one is used; 1.005 wants 2.01 and stays with
    // the base.
    if (std::fabs(wanted - k) > 0.01f * k) {
        // A cache of the pixels, not a change of the label: the text, its size and layout stay.
        if (!sharp_ || sharpScale_ != wanted) {
            RenderedText rendered = renderText(text_, styleAt(wanted));
            sharp_ = textureOf(std::move(rendered));
            sharpScale_ = wanted;
        }
        // If the sharp rendering gave no texture, the base one is still drawn.
        if (sharp_) {
            shown = sharp_.get();
        }
    }
    TexturedQuad quad;
    quad.texture = shown;
    // The source covers the whole texture in its own pixels and the destination is in points, so
    // swapping textures changes the sharpness but not the size or place.
    quad.source = Rect(0, 0, static_cast<float>(shown->getPixelsWide()),
                       static_cast<float>(shown->getPixelsHigh()));
    quad.destination = Rect(Vec2(0, 0), getContentSize());
    // Colour and opacity are applied to the quad, so changing them needs no new rendering.
    quad.color = Color4B(getColor(), getOpacity());
    renderer.drawQuad(nodeToWorld, quad);
}

}  // namespace engine
