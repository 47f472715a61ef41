/*
 * Draws solid rectangles and textured quads with SDL2, into a window or an off-screen ARGB
 * surface. Between beginFrame and endFrame, points go through a transform and the letterbox to
 * output pixels; axis-aligned quads become copies and the others two triangles. Off-screen, much
 * of this is written straight into the surface, and the triangles are first recorded and later
 * filled in bands of rows by flushFills. Pixels can thus wait in two queues, the recorded quads
 * and SDL's own batch, so a draw by any other route must empty them first to keep the painting
 * order. SDL textures are cached in a slot on each picture and remade when its version changes.
 */
#include "engine/graphics/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/graphics/PngEncoder.h"
#include "engine/graphics/SpanBlitter.h"
#include "engine/graphics/Texture2D.h"
#include "engine/graphics/TriangleFiller.h"

namespace engine {

namespace {

// The pixels between two opposite corners, edges rounded to whole pixels. SDL's software
// renderer truncates float rectangles: a width of 31.99998 would draw 31 pixels through the slow
// scaling blit. Rounding both edges also makes neighbouring quads tile without gaps or overlaps.
SDL_FRect pixelRect(SDL_FPoint a, SDL_FPoint b) {
    // The corners may come in either order, so a mirrored quad still gets a width and height of
    // zero or more. Corners at x = 42.4 and 10.4 give 10 and 42, a width of 32; a neighbour
    // starting at 42.4 also rounds to 42 and touches it.
    const float x0 = std::round(std::min(a.x, b.x));
    const float y0 = std::round(std::min(a.y, b.y));
    const float x1 = std::round(std::max(a.x, b.x));
    const float y1 = std::round(std::max(a.y, b.y));
    return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

SDL_BlendMode sdlBlend(BlendFunc blend) {
    return blend.isAdditive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

// A null target is what marks window mode for the rest of the class. The window stays the
// caller's: the destructor destroys the renderer but not the window.
std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, bool vsync,
                                                          Size design) {
    if (window == nullptr) {
        return nullptr;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (renderer == nullptr) {
        // Reached only when no accelerated renderer can be made. A window may therefore run on the
        // software renderer too, which is why later code asks SDL for the renderer's name instead
        // of relying on the mode.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, nullptr, design));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int widthPixels, int heightPixels,
                                                          Size design) {
    if (widthPixels <= 0 || heightPixels <= 0) {
        return nullptr;
    }
    // The direct fills, readPixel and the PNG writer handle the pixels as 32-bit ARGB words, so
    // they depend on this format.
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, widthPixels, heightPixels, 32, SDL_PIXELFORMAT_ARGB8888);
    if (target == nullptr) {
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (renderer == nullptr) {
        // The software renderer does not own its surface. Until the constructor has taken both, a
        // failure has to free the surface here.
        SDL_FreeSurface(target);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, target, design));
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, Size design)
    : renderer_(renderer), target_(target), design_(design) {
    // Pinned to one core, filling on the calling thread beats handing bands to workers.
    fillThreads_ = std::min(4, WorkerPool::usableCores());
    // The output size starts at 0 x 0, so any real size counts as a change and the letterbox is
    // worked out here, before the first frame.
    updateOutputSize();
    // Until the first beginFrame narrows it to the design area, the direct paths may draw on the
    // whole output.
    clip_ = {0, 0, outputWidth_, outputHeight_};
}

SdlRenderer::~SdlRenderer() {
    // SDL frees the textures with the renderer.
    recorded_.clear();
    // The recorded quads are dropped, not drawn: they point at pictures' pixels, and nobody will
    // see the result. With the list empty, a flushFills during the teardown returns at once.
    pool_.reset();
    Texture2D::forgetBackend(this);
    // The renderer goes before the surface, since the off-screen one draws into that surface.
    SDL_DestroyRenderer(renderer_);
    if (target_ != nullptr) {
        SDL_FreeSurface(target_);
    }
}

// Serves the cached texture while the slot belongs to this renderer and its version matches the
// picture's. A changed anti-alias setting only switches the scale mode; changed pixels lead to a
// new upload. Null means the picture has no pixels or SDL failed, and drawQuad then skips the
// quad.
SDL_Texture* SdlRenderer::textureFor(const Texture2D& picture) {
    TextureSlot& slot = picture.backendSlot();
    if (slot.owner == this && slot.handle != 0 && slot.version == picture.getVersion()) {
        auto* texture = reinterpret_cast<SDL_Texture*>(slot.handle);
        const int filter = picture.isAntiAlias() ? 1 : 0;
        if (slot.filter != filter) {
            SDL_SetTextureScaleMode(texture, filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            slot.filter = filter;
        }
        return texture;
    }
    // The slot here is empty, out of date or another renderer's. It is released before it is
    // overwritten below, or the old handle would be lost.
    picture.releaseBackendSlot();
    const uint32_t* pixels = picture.getPixels();
    if (pixels == nullptr) {
        return nullptr;
    }
    const int width = picture.getPixelsWide();
    const int height = picture.getPixelsHigh();
    // Wraps the picture's pixels without copying them, so they must stay in place until the upload
    // below is done. SDL wants the row length in bytes while the picture gives it in pixels, hence
    // the 4. Freeing this surface leaves the pixels alone.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                           picture.getPixelPitch() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = nullptr;
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer_, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
    if (software) {
        // SDL's software triangle filler maps texture coordinate 1 to the last texel (u * (w - 1))
        // instead of the far edge (u * w). One transparent column and row more makes u = x / w
        // land on texel x exactly, as on the other renderers; the copy path addresses pixels and
        // never reaches the padding.
        SDL_Surface* padded =
            SDL_CreateRGBSurfaceWithFormat(0, width + 1, height + 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (padded != nullptr) {
            SDL_FillRect(padded, nullptr, 0);
            // Without blending, the texels arrive unchanged. Blended over the clear padding
            // surface, a half-transparent red 0x80FF0000 would have its colour darkened by its own
            // alpha, and darkened again when drawn.
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(source, nullptr, padded, nullptr);
            texture = SDL_CreateTextureFromSurface(renderer_, padded);
            SDL_FreeSurface(padded);
        }
    } else {
        texture = SDL_CreateTextureFromSurface(renderer_, source);
    }
    SDL_FreeSurface(source);
    if (texture == nullptr) {
        return nullptr;
    }
    const int filter = picture.isAntiAlias() ? 1 : 0;
    SDL_SetTextureScaleMode(texture, filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Written only after a successful upload, with the version the check at the top compares.
    // After a failure the next draw of the picture tries again.
    slot = TextureSlot{this, 0, picture.getVersion(), reinterpret_cast<uintptr_t>(texture), filter};
    return texture;
}

// Takes the slot as it was filled by textureFor; a handle of 0 means there is no SDL texture to
// destroy.
void SdlRenderer::releaseTexture(const Texture2D&, const TextureSlot& slot) {
    flushFills();  // recorded quads may read its pixels, which go or change after this
    if (slot.handle != 0) {
        SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(slot.handle));
    }
}

void SdlRenderer::updateOutputSize() {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w != outputWidth_ || h != outputHeight_) {
        outputWidth_ = w;
        outputHeight_ = h;
        letterbox_ = Letterbox(design_, static_cast<float>(w), static_cast<float>(h));
    }
}

// Starts a frame in a fixed order: leftover quads, output size, clearing, clip. Quads recorded
// since the last flush go first, or they would later be painted over the cleared screen. A resized
// window takes effect here and not in the middle of a frame.
void SdlRenderer::beginFrame() {
    flushFills();
    updateOutputSize();
    stats_ = FrameStats{};
    // The last frame's clip would cut the fill of the design area below if the window has changed
    // size since.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // With a scale of 2 and an offset of (80, 0), a 320 x 480 design gives the rectangle (80, 0,
    // 640, 960). On an output 800 pixels wide that leaves bars at the sides.
    SDL_Rect clip{static_cast<int>(std::lround(letterbox_.offsetX)),
                  static_cast<int>(std::lround(letterbox_.offsetY)),
                  static_cast<int>(std::lround(design_.width * letterbox_.scale)),
                  static_cast<int>(std::lround(design_.height * letterbox_.scale))};
    const bool bars = clip.x > 0 || clip.y > 0 || clip.w < outputWidth_ || clip.h < outputHeight_;
    // With bars, the whole output turns black first and the design area is then filled with the
    // clear colour; without them one clear does both.
    if (bars) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, 255);
        SDL_RenderFillRect(renderer_, &clip);
    } else {
        SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderSetClipRect(renderer_, &clip);
    // The direct paths write into the surface without going through SDL, so SDL's clip does not
    // hold them back. They cut their drawing to this copy of it.
    clip_ = {clip.x, clip.y, clip.w, clip.h};
    // Comes after the clip is set, because the warm-up draws in the corner of clip_. The frame's
    // own drawing then covers the same state as without it.
    if (!warmedUp_) {
        warmUp();
    }
}

void SdlRenderer::warmUp() {
    // Set before the checks, so a renderer that needs no warm-up, or fails to make the texel, is
    // not tried again on each frame.
    warmedUp_ = true;
    SDL_RendererInfo info;
    if (target_ != nullptr || SDL_GetRendererInfo(renderer_, &info) != 0 ||
        SDL_strcmp(info.name, "software") == 0) {
        return;
    }
    // A clear texel made the way every picture's texture is, drawn with alpha 0 in a corner:
    // no pixel changes under either blend.
    SDL_Surface* clear = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (clear == nullptr) {
        return;
    }
    SDL_FillRect(clear, nullptr, 0);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, clear);
    SDL_FreeSurface(clear);
    if (texture == nullptr) {
        return;
    }
    const SDL_FRect corner{static_cast<float>(clip_.x), static_cast<float>(clip_.y), 4, 4};
    SDL_Vertex v[4];
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].position = {corner.x + 4 * uv[i].x, corner.y + 4 * uv[i].y};
        v[i].color = {255, 255, 255, 0};
        v[i].tex_coord = uv[i];
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // Goes through both blends, and within each through both filters: two fills, four copies and
    // four pairs of triangles in all.
    for (const SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD}) {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderFillRectF(renderer_, &corner);
        SDL_SetTextureBlendMode(texture, mode);
        for (const SDL_ScaleMode scale : {SDL_ScaleModeLinear, SDL_ScaleModeNearest}) {
            SDL_SetTextureScaleMode(texture, scale);
            SDL_RenderCopyF(renderer_, texture, nullptr, &corner);
            SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
        }
    }
    // SDL batches its draws, so without this the driver might not see them until later in the
    // frame.
    SDL_RenderFlush(renderer_);
    SDL_DestroyTexture(texture);
    // Puts back the blend mode beginFrame had set before the warm-up.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// Finishes a frame: overlay, recorded quads, SDL's batch, screenshot, then present. The overlay
// draws through the same methods as the scene, so it has to run before the flush to end up in the
// picture.
void SdlRenderer::endFrame() {
    if (overlay_ && !inOverlay_) {
        // Keeps the overlay from being started again should it call endFrame itself.
        inOverlay_ = true;
        overlay_(*this);
        inOverlay_ = false;
    }
    flushFills();
    SDL_RenderFlush(renderer_);
    // Read before the present, since the back buffer's contents are not defined after it.
    // Off-screen never gets here, as saveFrame writes the file at once.
    if (!pendingScreenshot_.empty() && target_ == nullptr) {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, outputWidth_, outputHeight_, 32,
                                                           SDL_PIXELFORMAT_ARGB8888);
        if (shot != nullptr) {
            if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                     shot->pitch) == 0) {
                writePng(pendingScreenshot_, static_cast<const uint32_t*>(shot->pixels), shot->w,
                         shot->h, shot->pitch / 4);
            }
            SDL_FreeSurface(shot);
        }
        // Cleared even when the capture failed, so one request makes one attempt and not one in
        // each following frame.
        pendingScreenshot_.clear();
    }
    SDL_RenderPresent(renderer_);
}

void SdlRenderer::drawSolidRect(const AffineTransform& t, Size size, Color4B color,
                                BlendFunc blend) {
    // A fully transparent fill under the normal blend changes no pixel.
    if (color.a == 0 && !blend.isAdditive()) {
        return;
    }
    const float s = letterbox_.scale;
    // Design points count y upwards from the bottom, output pixels downwards from the top. With a
    // height of 480, a scale of 2 and no offset, y = 470 lands on pixel row 20.
    auto toPixels = [&](Vec2 p) {
        return SDL_FPoint{letterbox_.offsetX + p.x * s,
                          letterbox_.offsetY + (design_.height - p.y) * s};
    };
    SDL_FPoint p0 = toPixels(t.apply({0, 0}));
    SDL_FPoint p1 = toPixels(t.apply({size.width, 0}));
    SDL_FPoint p2 = toPixels(t.apply({size.width, size.height}));
    SDL_FPoint p3 = toPixels(t.apply({0, size.height}));
    // At full opacity the normal blend would give the plain colour anyway, so the target need not
    // be read.
    SDL_BlendMode mode =
        color.a == 255 && !blend.isAdditive() ? SDL_BLENDMODE_NONE : sdlBlend(blend);
    ++stats_.fills;
    // SDL draws this rectangle, so the quads recorded before it must reach the target first, or
    // they would cover it.
    flushFills();
    // Two opposite corners describe the whole rectangle here; pixelRect sorts them if the
    // transform mirrors it.
    if (t.isAxisAligned()) {
        SDL_FRect rect = pixelRect(p0, p2);
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &rect);
        return;
    }
    SDL_Color c{color.r, color.g, color.b, color.a};
    SDL_Vertex v[4] = {{p0, c, {0, 0}}, {p1, c, {0, 0}}, {p2, c, {0, 0}}, {p3, c, {0, 0}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

// Draws a part of a picture into a rectangle of the node's space. An axis-aligned quad is tried
// with copyDirectly and otherwise copied by SDL; any other is tried with fillDirectly and
// otherwise goes to SDL as two triangles. Both direct methods answer false before touching a
// pixel, so SDL can take over.
void SdlRenderer::drawQuad(const AffineTransform& t, const TexturedQuad& q) {
    if (q.texture == nullptr || q.color.a == 0) {
        return;
    }
    if (q.source.size.width <= 0 || q.source.size.height <= 0) {
        return;
    }
    // Only a size of exactly zero is dropped. A negative width goes on and puts the two corners in
    // the opposite order, which the axis-aligned path below turns into a flip.
    if (q.destination.size.width == 0 || q.destination.size.height == 0) {
        return;
    }
    // Needed even when the renderer goes on to write the pixels itself: the size of this copy
    // decides the texture coordinates below, and fillDirectly checks it.
    SDL_Texture* texture = textureFor(*q.texture);
    if (texture == nullptr) {
        return;
    }

    const float s = letterbox_.scale;
    auto toPixels = [&](Vec2 p) {
        return SDL_FPoint{letterbox_.offsetX + p.x * s,
                          letterbox_.offsetY + (design_.height - p.y) * s};
    };
    const float x0 = q.destination.origin.x;
    const float y0 = q.destination.origin.y;
    const float x1 = x0 + q.destination.size.width;
    const float y1 = y0 + q.destination.size.height;

    const bool additive = q.blend.isAdditive();
    if (t.isAxisAligned()) {
        flushFills();  // drawn by the span blitter or SDL, after the quads recorded before it
        // Local top-left of the quad shows the source's top-left corner.
        SDL_FPoint a = toPixels(t.apply({x0, y1}));
        SDL_FPoint b = toPixels(t.apply({x1, y0}));
        SDL_FRect dst = pixelRect(a, b);
        int flip = SDL_FLIP_NONE;
        // A mirroring transform and flipX cancel out. With a horizontal scale of -1, a.x is
        // greater than b.x; if flipX is also set the two sides are equal and nothing is flipped.
        // The vertical test works the same way.
        if ((a.x > b.x) != q.flipX) {
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if ((a.y > b.y) != q.flipY) {
            flip |= SDL_FLIP_VERTICAL;
        }
        SDL_Rect src{static_cast<int>(std::lround(q.source.origin.x)),
                     static_cast<int>(std::lround(q.source.origin.y)),
                     static_cast<int>(std::lround(q.source.size.width)),
                     static_cast<int>(std::lround(q.source.size.height))};
        // The blend may be left out only if neither the quad nor the picture lets the background
        // through. The region test comes last, so it is skipped when the blend or the alpha
        // already rules this out.
        bool opaque =
            !additive && q.color.a == 255 && q.texture->isRegionOpaque(src.x, src.y, src.w, src.h);
        const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : sdlBlend(q.blend);
        // copyDirectly knows no mirroring, so flipped quads go to SDL. pixelRect has already
        // rounded the rectangle, so the casts drop no fraction.
        if (flip == SDL_FLIP_NONE &&
            copyDirectly(*q.texture, src, static_cast<int>(dst.x), static_cast<int>(dst.y),
                         static_cast<int>(dst.w), static_cast<int>(dst.h), mode, q.color)) {
            ++stats_.copies;
            ++stats_.directCopies;
            if (opaque) {
                ++stats_.opaqueCopies;
            }
            return;
        }
        // Blend, tint and opacity are stored on the texture, which other quads of the same picture
        // share, so they are set anew for each copy.
        SDL_SetTextureBlendMode(texture, mode);
        SDL_SetTextureColorMod(texture, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(texture, q.color.a);
        ++stats_.copies;
        if (opaque) {
            ++stats_.opaqueCopies;
        }
        if (flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(renderer_, texture, &src, &dst);
        } else {
            SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        }
        return;
    }

    const int tw = q.texture->getPixelsWide();
    const int th = q.texture->getPixelsHigh();
    int copyWide = 0;
    int copyHigh = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &copyWide, &copyHigh);
    const float left = q.source.origin.x;
    const float right = q.source.origin.x + q.source.size.width;
    const float top = q.source.origin.y;
    const float bottom = q.source.origin.y + q.source.size.height;
    float u0, u1, v0, v1;
    if (copyWide == tw + 1 && copyHigh == th + 1) {
        // The software renderer's copy (one transparent column and row more): its triangles take
        // texel (int)(u * copy size) and the largest texel coordinate of a triangle one back. So
        // the far edge asks for one texel more, and every coordinate for a texel's middle, which
        // truncation cannot miss: a whole picture maps to the texels it did with u = x / w, and a
        // part of a sheet keeps its last column and row.
        auto texel = [](float x, int size) {
            return x >= static_cast<float>(size) ? 1.0f : (x + 0.5f) / static_cast<float>(size);
        };
        // For a picture 8 texels wide the copy has 9. A part from 2 to 5 gets 2.5 / 9 and 6.5 / 9:
        // texel 2, and texel 6 taken one back to 5, the part's far edge. The whole picture's far
        // edge asks for texel 9, which is capped at 1.
        u0 = texel(left, copyWide);
        u1 = texel(right + 1, copyWide);
        v0 = texel(top, copyHigh);  // top of the source
        v1 = texel(bottom + 1, copyHigh);
    } else {
        // Plain fractions of the picture: columns 16 to 32 of a sheet 64 wide become 0.25 to 0.5.
        u0 = left / static_cast<float>(tw);
        u1 = right / static_cast<float>(tw);
        v0 = top / static_cast<float>(th);
        v1 = bottom / static_cast<float>(th);
    }
    // Flips swap only the texture coordinates. A mirroring transform needs no care here, as it
    // already shows in the corner positions.
    if (q.flipX) {
        std::swap(u0, u1);
    }
    if (q.flipY) {
        std::swap(v0, v1);
    }
    SDL_Color c{q.color.r, q.color.g, q.color.b, q.color.a};
    // Clockwise from the local top left. The source's top row goes with y1, the higher edge,
    // because local y points up while texel rows count down.
    SDL_Vertex v[4] = {
        {toPixels(t.apply({x0, y1})), c, {u0, v0}},
        {toPixels(t.apply({x1, y1})), c, {u1, v0}},
        {toPixels(t.apply({x1, y0})), c, {u1, v1}},
        {toPixels(t.apply({x0, y0})), c, {u0, v1}},
    };
    // Counts the quad whoever draws it; directFills counts those of them that SDL did not draw.
    ++stats_.geometries;
    if (fillDirectly(*q.texture, v, copyWide, copyHigh, additive)) {
        ++stats_.directFills;
        return;
    }
    // Only needed once SDL draws the quad. A quad taken by fillDirectly joins the end of the
    // recorded list and so keeps its place without a flush.
    flushFills();
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureBlendMode(texture, sdlBlend(q.blend));
    // Tint and opacity travel in the vertices here, so what an earlier copy left on the texture is
    // set back to neutral.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

bool SdlRenderer::fillDirectly(const Texture2D& picture, const SDL_Vertex (&v)[4], int copyWide,
                               int copyHigh, bool additive) {
    // The pixels are written through a plain pointer, which SDL allows only for surfaces that need
    // no locking.
    if (!directFills_ || target_ == nullptr || SDL_MUSTLOCK(target_)) {
        return false;
    }
    const uint32_t* source = picture.getPixels();
    if (source == nullptr || target_->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    const int sourceWide = picture.getPixelsWide();
    const int sourceHigh = picture.getPixelsHigh();
    // Texel coordinates are SDL's, on the renderer's copy (one transparent column and row more).
    if (copyWide != sourceWide + 1 || copyHigh != sourceHigh + 1) {
        return false;
    }
    // The filler's integer maths is exact for vertices within 32768 pixels and pictures up to
    // 16384 texels; anything beyond (or not a number) is left to SDL.
    constexpr float kFar = 32768.0f;
    if (copyWide > 16385 || copyHigh > 16385) {
        return false;
    }
    for (const SDL_Vertex& vertex : v) {
        // Written as a negated test because NaN fails every comparison: a plain "greater than
        // kFar" would let it through.
        if (!(std::fabs(vertex.position.x) <= kFar && std::fabs(vertex.position.y) <= kFar)) {
            return false;
        }
    }
    SDL_Rect clip{0, 0, target_->w, target_->h};
    const SDL_Rect design{clip_.x, clip_.y, clip_.w, clip_.h};
    if (!SDL_IntersectRect(&clip, &design, &clip)) {
        return true;  // nothing visible
    }
    TriangleFiller::Texels texels{source, picture.getPixelPitch(), sourceWide, sourceHigh};
    TriangleFiller::Vertex d[4];
    for (int i = 0; i < 4; ++i) {
        d[i] = TriangleFiller::vertexOf(v[i].position.x, v[i].position.y, v[i].tex_coord.x,
                                        v[i].tex_coord.y, copyWide, copyHigh);
    }
    // One colour serves the whole quad, since drawQuad gives all four vertices the same.
    const SDL_Color c = v[0].color;
    const Color4B color{c.r, c.g, c.b, c.a};
    // With recording off nothing can be waiting in recorded_, because setFillThreads flushes
    // before it changes the count. Filling at once therefore keeps the order.
    if (fillThreads_ <= 0) {
        SDL_RenderFlush(renderer_);  // anything SDL still holds is drawn first
        TriangleFiller filler(TriangleFiller::Surface{static_cast<uint32_t*>(target_->pixels),
                                                      target_->pitch / 4, target_->w, target_->h},
                              clip.x, clip.y, clip.x + clip.w, clip.y + clip.h);
        filler.fill(texels, d[0], d[1], d[2], color, additive);
        filler.fill(texels, d[0], d[2], d[3], color, additive);
        return true;
    }
    // The filler draws only inside the vertices' bounding pixels: the clip cut to them draws the
    // same and lets a band skip the quad at once.
    RecordedFill fill{texels, {d[0], d[1], d[2], d[3]}, color,          additive, clip.x,
                      clip.y, clip.x + clip.w,          clip.y + clip.h};
    // The shift by one turns the filler's vertex coordinates into pixels: vertices from 21 to 61
    // cut a clip of 0 to 640 down to 10 to 30.
    fill.clipX0 = std::max(fill.clipX0, std::min({d[0].x, d[1].x, d[2].x, d[3].x}) >> 1);
    fill.clipY0 = std::max(fill.clipY0, std::min({d[0].y, d[1].y, d[2].y, d[3].y}) >> 1);
    fill.clipX1 = std::min(fill.clipX1, std::max({d[0].x, d[1].x, d[2].x, d[3].x}) >> 1);
    fill.clipY1 = std::min(fill.clipY1, std::max({d[0].y, d[1].y, d[2].y, d[3].y}) >> 1);
    if (fill.clipX0 >= fill.clipX1 || fill.clipY0 >= fill.clipY1) {
        return true;  // nothing visible
    }
    // The first quad of a batch starts the row range afresh; otherwise the last batch's rows would
    // stretch it.
    if (recorded_.empty()) {
        recordedTop_ = fill.clipY0;
        recordedBottom_ = fill.clipY1;
        recordedArea_ = 0;
    }
    recordedTop_ = std::min(recordedTop_, fill.clipY0);
    recordedBottom_ = std::max(recordedBottom_, fill.clipY1);
    // Overlapping quads count in full each time, as this measures the filling work and not the
    // area covered.
    recordedArea_ += static_cast<int64_t>(fill.clipX1 - fill.clipX0) * (fill.clipY1 - fill.clipY0);
    // The picture's pixels are read only at the flush, so they must not change or go before it;
    // releaseTexture flushes for that reason.
    recorded_.push_back(fill);
    return true;
}

void SdlRenderer::setFillThreads(int threads) {
    // Quads recorded so far are drawn under the old setting. After a change to 0, later quads are
    // filled at once and would otherwise land beneath them.
    flushFills();
    fillThreads_ = std::max(0, threads);
    if (pool_ != nullptr && pool_->getThreads() != fillThreads_) {
        // A pool of another size is dropped here, and flushFills makes a new one when it next
        // shares out work.
        pool_.reset();
    }
}

// Fills the recorded quads in order, cut to the rows from top up to but not including bottom. It
// only reads the shared list and writes its own rows, so bands that do not overlap can run at the
// same time. A quad on rows 10 to 50 seen by band 40 to 60 draws rows 40 to 50.
void SdlRenderer::fillBand(int top, int bottom) const {
    const TriangleFiller::Surface surface{static_cast<uint32_t*>(target_->pixels),
                                          target_->pitch / 4, target_->w, target_->h};
    for (const RecordedFill& f : recorded_) {
        const int y0 = std::max(f.clipY0, top);
        const int y1 = std::min(f.clipY1, bottom);
        if (y0 >= y1) {
            continue;
        }
        const TriangleFiller filler(surface, f.clipX0, y0, f.clipX1, y1);
        filler.fill(f.texels, f.v[0], f.v[1], f.v[2], f.color, f.additive);
        filler.fill(f.texels, f.v[0], f.v[2], f.v[3], f.color, f.additive);
    }
}

// Callable from const methods such as readPixel, which is why the recorded state and the pool are
// mutable.
void SdlRenderer::flushFills() const {
    if (recorded_.empty()) {
        return;
    }
    SDL_RenderFlush(renderer_);  // what SDL still holds was drawn before every recorded quad
    // A few small quads are not worth waking the workers for. Otherwise several bands a thread,
    // taken as threads come free, so a thread the system holds back does not hold the frame.
    constexpr int64_t kWorthSharing = 256 * 256;
    constexpr int kBandsPerThread = 4;
    constexpr int kLeastRows = 8;
    const int rows = recordedBottom_ - recordedTop_;
    int bands = 1;
    if (fillThreads_ > 1 && recordedArea_ >= kWorthSharing) {
        // Four threads and 480 rows give min(16, 60) = 16 bands; 40 rows give min(16, 5) = 5.
        // Fewer than 8 rows would give 0, which is raised to 1.
        bands = std::max(1, std::min(fillThreads_ * kBandsPerThread, rows / kLeastRows));
    }
    if (bands == 1) {
        fillBand(recordedTop_, recordedBottom_);
    } else {
        if (pool_ == nullptr) {
            pool_ = std::make_unique<WorkerPool>(fillThreads_);
        }
        const int top = recordedTop_;
        pool_->run(bands, [&](int band) {
            // A band ends where the same formula starts the next, so no row is missed or filled
            // twice. 100 rows in 12 bands split at 0, 8, 16, 25 and so on up to 100.
            fillBand(top + static_cast<int>(static_cast<int64_t>(rows) * band / bands),
                     top + static_cast<int>(static_cast<int64_t>(rows) * (band + 1) / bands));
        });
    }
    // Must wait until the bands are done, since they read this list. Clearing keeps the vector's
    // memory for the next batch.
    recorded_.clear();
}

// The caller must have flushed the recorded quads, as drawQuad does; only SDL's own batch is
// flushed here. True also covers a copy that lies wholly outside the clip.
bool SdlRenderer::copyDirectly(const Texture2D& picture, const SDL_Rect& src, int x, int y, int w,
                               int h, int blendMode, Color4B color) {
    if (!directFills_ || target_ == nullptr || SDL_MUSTLOCK(target_) ||
        target_->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    const uint32_t* source = picture.getPixels();
    if (source == nullptr) {
        return false;
    }
    // The blitter reads the pixels directly, so a source reaching past the picture's edges is left
    // to SDL, as is an empty rectangle.
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 ||
        src.x + src.w > picture.getPixelsWide() || src.y + src.h > picture.getPixelsHigh() ||
        w <= 0 || h <= 0) {
        return false;
    }
    const bool scaled = w != src.w || h != src.h;
    if (scaled && picture.isAntiAlias()) {
        return false;  // SDL stretches linearly filtered pictures its own way
    }
    // Any colour but opaque white changes the texels on their way, which also decides below whose
    // blend arithmetic has to be matched.
    const bool modulated = color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255;
    SpanBlitter::Blend blend = SpanBlitter::Blend::None;
    if (blendMode == SDL_BLENDMODE_ADD) {
        blend = SpanBlitter::Blend::Additive;
    } else if (blendMode == SDL_BLENDMODE_BLEND) {
        blend = SpanBlitter::Blend::Normal;
        // Unscaled and unmodulated, SDL blends with its x86 MMX code, which the blitter follows;
        // elsewhere its C or NEON blend rounds otherwise: leave those to SDL.
#if defined(__x86_64__) || defined(__i386__)
        const bool sameBlend = scaled || modulated || SDL_HasMMX();
#else
        const bool sameBlend = scaled || modulated;
#endif
        if (!sameBlend) {
            return false;
        }
    } else if (blendMode != SDL_BLENDMODE_NONE) {
        return false;
    }
    SDL_Rect clip{0, 0, target_->w, target_->h};
    const SDL_Rect design{clip_.x, clip_.y, clip_.w, clip_.h};
    if (!SDL_IntersectRect(&clip, &design, &clip)) {
        return true;  // nothing visible
    }
    // SDL clips a scaled blit by its own rounding: only wholly visible ones are ours.
    if (scaled &&
        (x < clip.x || y < clip.y || x + w > clip.x + clip.w || y + h > clip.y + clip.h)) {
        return false;
    }
    SDL_RenderFlush(renderer_);  // anything SDL still holds is drawn first
    // The far edges are exclusive: a clip at x = 80 with a width of 640 is passed as 80 and 720.
    // Row lengths are in pixels, hence the pitch divided by 4.
    SpanBlitter::Target out{static_cast<uint32_t*>(target_->pixels),
                            target_->pitch / 4,
                            clip.x,
                            clip.y,
                            clip.x + clip.w,
                            clip.y + clip.h};
    SpanBlitter::Source in{source, picture.getPixelPitch()};
    if (scaled) {
        SpanBlitter::copyScaled(out, in, src.x, src.y, src.w, src.h, x, y, w, h, color, blend);
    } else {
        SpanBlitter::copy(out, in, src.x, src.y, src.w, src.h, x, y, color, blend);
    }
    return true;
}

// Gives transparent black in window mode or outside the surface. A pixel that was read has alpha
// 255, so the two can be told apart.
Color4B SdlRenderer::readPixel(int x, int y) const {
    if (target_ == nullptr || x < 0 || y < 0 || x >= target_->w || y >= target_->h) {
        return Color4B{0, 0, 0, 0};
    }
    flushFills();
    // The pitch is in bytes, so the row is found on a byte pointer before the pixels are read as
    // words.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(target_->pixels) +
                                                      y * target_->pitch);
    Uint32 p = row[x];
    // Each cast keeps the low 8 bits: 0xFF336699 gives red 0x33, green 0x66 and blue 0x99.
    return Color4B{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   static_cast<uint8_t>(p), 255};
}

bool SdlRenderer::saveFrame(const std::string& path) {
    if (target_ != nullptr) {
        flushFills();
        SDL_RenderFlush(renderer_);
        return writePng(path, static_cast<const uint32_t*>(target_->pixels), target_->w, target_->h,
                        target_->pitch / 4);
    }
    // Only one path is kept, so a second request before the next endFrame replaces the first. True
    // here means asked for; a failed write is not reported back.
    pendingScreenshot_ = path;
    return true;
}

}  // namespace engine
