/*
 * Draws solid rectangles and textured quads with OpenGL ES 2 on the EGL context that the caller
 * has made current. Draw calls turn design points into clip-space vertices on the CPU, and queue
 * gathers them into one batch that flush sends when the state changes, the batch is full or the
 * frame ends. Textures are uploaded on use, and a slot on each texture records which renderer,
 * context generation and version its GL name belongs to. The bound members mirror GL state so that
 * flush can skip calls, so code that binds directly during a frame must keep them in step.
 */
#include "engine/graphics/GlRenderer.h"

#include <GLES2/gl2.h>

#include <EGL/egl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/graphics/PngEncoder.h"

namespace engine {

namespace {

// Quads per draw call at most: their indices must fit 16 bits (4 vertices each).
constexpr int kMaxQuads = 4096;

// Positions arrive in clip space from vertexAt, so there is no matrix uniform to set and quads
// with different transforms can share a batch.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// High precision is used where the device has it, since mediump may be too coarse to address
// single texels in a large texture.
constexpr const char* kTexturedFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

constexpr const char* kSolidFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Both programs use these same slots, so beginFrame can set the vertex layout once and flush can
// switch programs without touching it.
enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// Returns 0 on failure, with the shader already deleted and the driver's message logged.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) {
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        writeLog(LogLevel::Error, "GL shader: ", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* fragmentSource) {
    GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = vertex != 0 && fragment != 0 ? glCreateProgram() : 0;
    if (program != 0) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Attribute locations take effect only at the next link, so they must be bound before
        // glLinkProgram.
        glBindAttribLocation(program, kPosition, "a_position");
        glBindAttribLocation(program, kTexCoord, "a_texCoord");
        glBindAttribLocation(program, kColor, "a_color");
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char log[512] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            writeLog(LogLevel::Error, "GL program: ", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is only marked for deletion and lives until the program goes,
    // so both can be released here whether linking worked or not.
    if (vertex != 0) {
        glDeleteShader(vertex);
    }
    if (fragment != 0) {
        glDeleteShader(fragment);
    }
    return program;
}

}  // namespace

// Null when no EGL context is current or the GL objects cannot be built. The first build takes the
// same path as a rebuild after a lost context.
std::unique_ptr<GlRenderer> GlRenderer::create(int widthPixels, int heightPixels, Size design) {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(widthPixels, heightPixels, design));
    if (!renderer->contextRestored()) {
        return nullptr;
    }
    return renderer;
}

GlRenderer::GlRenderer(int widthPixels, int heightPixels, Size design) : design_(design) {
    setOutputSize(widthPixels, heightPixels);
    // queue flushes at this many vertices, so the vector does not grow during a frame.
    vertices_.reserve(static_cast<size_t>(kMaxQuads) * 4);
}

GlRenderer::~GlRenderer() {
    Texture2D::forgetBackend(this);
    if (!onOwnContext()) {
        return;  // gone, or another's is current: its numbers name that one's objects
    }
    for (unsigned name : names_) {
        GLuint texture = name;
        glDeleteTextures(1, &texture);
    }
    for (unsigned program : programs_) {
        if (program != 0) {
            glDeleteProgram(program);
        }
    }
    const GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
    glDeleteBuffers(2, buffers);
}

// Negative sizes count as 0. The letterbox and any frame already read back depend on the size, so
// both are renewed here; the GL viewport and scissor follow at the next beginFrame.
void GlRenderer::setOutputSize(int widthPixels, int heightPixels) {
    if (widthPixels == outputWidth_ && heightPixels == outputHeight_) {
        return;
    }
    outputWidth_ = std::max(0, widthPixels);
    outputHeight_ = std::max(0, heightPixels);
    letterbox_ =
        Letterbox(design_, static_cast<float>(outputWidth_), static_cast<float>(outputHeight_));
    frame_.clear();
    frameRead_ = false;
}

// Until contextRestored succeeds, alive_ stays false, and drawing, uploading and flushing return
// without touching GL.
void GlRenderer::contextLost() {
    // The names died with the context: forget them, never delete them.
    alive_ = false;
    warmedUp_ = false;
    names_.clear();
    programs_[0] = programs_[1] = 0;
    vertexBuffer_ = indexBuffer_ = 0;
    vertices_.clear();
    // -1 matches no program, texture or blend, so the next flush sets each one it needs again.
    boundProgram_ = boundTexture_ = boundBlend_ = -1;
    frame_.clear();
    frameRead_ = false;
}

// Also covers a host that never reported the loss: a renderer still marked alive first forgets its
// old names. The generation must rise because a new context may hand out the same numbers as the
// old one, and only the generation tells the two apart.
bool GlRenderer::contextRestored() {
    if (alive_) {
        contextLost();
    }
    // Textures still naming the old context carry the old generation: uploaded again on use.
    ++generation_;
    context_ = eglGetCurrentContext();
    alive_ = context_ != EGL_NO_CONTEXT && buildObjects();
    return alive_;
}

bool GlRenderer::buildObjects() {
    programs_[static_cast<int>(Kind::Textured)] = link(kTexturedFragmentShader);
    programs_[static_cast<int>(Kind::Solid)] = link(kSolidFragmentShader);
    if (programs_[0] == 0 || programs_[1] == 0) {
        return false;
    }
    const GLuint textured = programs_[static_cast<int>(Kind::Textured)];
    samplerLocation_ = glGetUniformLocation(textured, "u_texture");
    // glUniform1i acts on the program in use. The value stays with the program, so texture unit 0
    // is set just once here and beginFrame selects that unit.
    glUseProgram(textured);
    glUniform1i(samplerLocation_, 0);

    // Quad i is vertices 4i..4i+3 (top left, top right, bottom right, bottom left): two
    // triangles 0 1 2 and 0 2 3, as the SDL backend splits them.
    std::vector<GLushort> indices(static_cast<size_t>(kMaxQuads) * 6);
    // Quad 1 has base 4 and indices 4 5 6 4 6 7. The last quad has base 16380, so the highest
    // index is 16383 and fits 16 bits.
    for (int i = 0; i < kMaxQuads; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        const GLushort quad[6] = {
            base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
            base, static_cast<GLushort>(base + 2), static_cast<GLushort>(base + 3)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(i) * 6);
    }
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    vertexBuffer_ = buffers[0];
    indexBuffer_ = buffers[1];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Storage for one full batch, without contents; flush overwrites it from the start each time.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    return glGetError() == GL_NO_ERROR;
}

// GL names mean something only in the context that made them, so this is asked before names are
// deleted outside a frame's drawing.
bool GlRenderer::onOwnContext() const {
    return alive_ && context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
}

void GlRenderer::releaseTexture(const Texture2D&, const TextureSlot& slot) {
    // Erasing doubles as the test for ownership: a name already released, or one from an older
    // generation, ends here and cannot delete a newer texture with the same number.
    if (!alive_ || slot.generation != generation_ || names_.erase(slot.handle) == 0) {
        return;
    }
    if (!onOwnContext()) {
        // Forgotten: the same number on the current context is another's texture.
        if (batchTexture_ == slot.handle) {
            // A batch uses a single texture, so clearing it drops just the quads that needed this
            // one.
            vertices_.clear();
        }
        if (boundTexture_ == static_cast<int>(slot.handle)) {
            boundTexture_ = -1;
        }
        return;
    }
    if (!vertices_.empty() && batchTexture_ == slot.handle) {
        // The queued quads still refer to this texture, so they must be drawn before it is
        // deleted.
        flush();
    }
    // GL may give the freed number to the next texture, which flush would then wrongly take as
    // already bound.
    if (boundTexture_ == static_cast<int>(slot.handle)) {
        boundTexture_ = -1;
    }
    GLuint name = static_cast<GLuint>(slot.handle);
    glDeleteTextures(1, &name);
}

// Returns the GL name to draw with, or 0 when there is none, which makes drawQuad skip the quad. A
// current slot is reused, a changed filter is only set again, and anything else leads to a new
// upload.
unsigned GlRenderer::textureName(const Texture2D& texture) {
    if (!alive_) {
        return 0;
    }
    TextureSlot& slot = texture.backendSlot();
    const int filter = texture.isAntiAlias() ? GL_LINEAR : GL_NEAREST;
    if (slot.owner == this && slot.generation == generation_ && slot.handle != 0 &&
        slot.version == texture.getVersion()) {
        if (slot.filter != filter) {
            // The filter belongs to the texture, not to the quad, so quads queued under the old
            // filter have to be drawn before it changes.
            if (!vertices_.empty() && batchTexture_ == slot.handle) {
                flush();
            }
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(slot.handle));
            boundTexture_ = static_cast<int>(slot.handle);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            slot.filter = filter;
        }
        return static_cast<unsigned>(slot.handle);
    }
    // Another renderer's copy, an older version or a name of a lost context.
    texture.releaseBackendSlot();
    const uint32_t* pixels = texture.getPixels();
    if (pixels == nullptr) {
        return 0;
    }
    const int width = texture.getPixelsWide();
    const int height = texture.getPixelsHigh();
    const int pitch = texture.getPixelPitch();
    // ARGB words to RGBA bytes: the one format every GLES2 implementation takes.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        // Source rows lie pitch pixels apart, while the copy is packed tightly because
        // glTexImage2D in GLES2 has no row length setting.
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int x = 0; x < width; ++x) {
            // For example, 0x80112233 becomes the bytes 11 22 33 80.
            const uint32_t p = row[x];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
            *out++ = static_cast<uint8_t>(p >> 24);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // This bind may replace the texture of a waiting batch; recording it makes flush bind that
    // batch's own texture again.
    boundTexture_ = static_cast<int>(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // GLES2 samples a texture whose sides are not powers of two only with clamped edges and a
    // filter without mipmaps; otherwise it reads as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    // A failed upload gives its name back and is not entered in names_ or the slot, so the quad is
    // skipped.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        boundTexture_ = -1;
        return 0;
    }
    names_.insert(name);
    slot = TextureSlot{this, generation_, texture.getVersion(), name, filter};
    ++stats_.uploads;
    return name;
}

// Must come before the frame's draw calls: quads left from an unfinished frame are dropped, and
// flush relies on the buffers and vertex layout bound here.
void GlRenderer::beginFrame() {
    stats_ = FrameStats{};
    frame_.clear();
    frameRead_ = false;
    vertices_.clear();
    if (!alive_) {
        return;
    }
    // The host's context may have been used by others: set every state this renderer relies on.
    boundProgram_ = boundTexture_ = boundBlend_ = -1;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, outputWidth_, outputHeight_);

    // The design area in window pixels, measured from the top left. A 960 x 640 design at scale
    // 1.5 with offsets 240 and 60 gives x 240, y 60, width 1440 and height 960; in a window 1080
    // high the scissor then starts at 1080 - (60 + 960) = 60 from the bottom.
    const int clipX = static_cast<int>(std::lround(letterbox_.offsetX));
    const int clipY = static_cast<int>(std::lround(letterbox_.offsetY));
    const int clipW = static_cast<int>(std::lround(design_.width * letterbox_.scale));
    const int clipH = static_cast<int>(std::lround(design_.height * letterbox_.scale));
    // glClear obeys the scissor, so it must be off while the bars are painted black.
    glDisable(GL_SCISSOR_TEST);
    const bool bars = clipX > 0 || clipY > 0 || clipW < outputWidth_ || clipH < outputHeight_;
    if (bars) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // GL's window origin is the bottom left.
    glScissor(clipX, outputHeight_ - (clipY + clipH), clipW, clipH);
    // Stays on for the rest of the frame, so quads reaching past the design area cannot paint over
    // the bars.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(clearColor_.r / 255.0f, clearColor_.g / 255.0f, clearColor_.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);

    // glVertexAttribPointer remembers the array buffer bound at the time of the call, so the
    // vertex buffer has to be bound first.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // Normalised bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    if (!warmedUp_) {
        warmUp();
    }
}

// Draws once with each pairing of program and blend, and with both filters for textures: six draws
// in all. Drivers often put off part of their shader work until the first draw, and this moves it
// ahead of the first visible quad. It goes through queue and flush, so beginFrame calls it only
// after its own setup.
void GlRenderer::warmUp() {
    warmedUp_ = true;
    // Alpha 0 leaves every pixel as it is under both blends; a few pixels at the design area's
    // top left (inside the scissor) suffice.
    const float w = static_cast<float>(std::max(1, outputWidth_));
    const float h = static_cast<float>(std::max(1, outputHeight_));
    // Clip space is 2 units wide, so 8 / w is 4 pixels: in a window 800 wide it is 0.01 of 2
    // units.
    const float x0 = 2 * letterbox_.offsetX / w - 1, x1 = x0 + 8 / w;
    const float y0 = 1 - 2 * letterbox_.offsetY / h, y1 = y0 - 8 / h;
    const Vertex quad[4] = {{x0, y0, 0, 0, 0, 0, 0, 0},
                            {x1, y0, 1, 0, 0, 0, 0, 0},
                            {x1, y1, 1, 1, 0, 0, 0, 0},
                            {x0, y1, 0, 1, 0, 0, 0, 0}};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint32_t clear = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const FrameStats stats = stats_;
    for (const BlendFunc blend : {BlendFunc::Normal, BlendFunc::Additive}) {
        queue(Kind::Solid, 0, blend, quad);
        flush();
        for (const GLint filter : {GL_LINEAR, GL_NEAREST}) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            // The texture was bound directly for its filter, so the mirror is updated and flush
            // does not bind it again.
            boundTexture_ = static_cast<int>(texture);
            queue(Kind::Textured, texture, blend, quad);
            flush();
        }
    }
    glDeleteTextures(1, &texture);
    // The name is free again and may come back for a real texture, so it must not count as bound.
    boundTexture_ = -1;
    stats_ = stats;  // not part of the frame
}

// The overlay draws through this same renderer after the frame's own quads and so lands on top.
// The flag keeps an overlay that itself reaches endFrame from being called again without end.
void GlRenderer::endFrame() {
    if (overlay_ && !inOverlay_) {
        inOverlay_ = true;
        overlay_(*this);
        inOverlay_ = false;
    }
    flush();
}

// Waits until the GPU has carried out the commands sent so far; the flush comes first so that the
// last batch is among them.
void GlRenderer::finishFrame() {
    flush();
    if (onOwnContext()) {
        glFinish();
    }
}

// An empty string means that no context is current or the driver gave no name, and
// isSoftwareRasterizer counts that as software.
std::string GlRenderer::currentRendererString() {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return {};
    }
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr ? name : "";
}

bool GlRenderer::isSoftwareRasterizer(const std::string& rendererString) {
    std::string name = rendererString;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.empty()) {
        return true;  // nothing to go by: not known to be hardware
    }
    // Mesa's rasterisers (zink over lavapipe says llvmpipe too), Google's, Microsoft's, Apple's.
    static const char* const kSoftware[] = {"llvmpipe",    "softpipe",
                                            "swrast",      "software rasterizer",
                                            "swiftshader", "basic render driver",
                                            "gdi generic", "apple software renderer"};
    // Looks for each word anywhere in the lowered name, so words in the table must be lower case
    // themselves.
    for (const char* word : kSoftware) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Quads keep the order in which they were queued, since later ones must cover earlier ones. Quads
// with textures A, A, B, A therefore make three draw calls, not two.
void GlRenderer::queue(Kind kind, unsigned texture, BlendFunc blend, const Vertex (&quad)[4]) {
    const bool additive = blend.isAdditive();
    if (!vertices_.empty() &&
        (kind != batchKind_ || texture != batchTexture_ || additive != batchBlend_.isAdditive())) {
        flush();
    }
    // Checked before adding, so the four new vertices still fit the vertex buffer and have
    // indices.
    if (vertices_.size() >= static_cast<size_t>(kMaxQuads) * 4) {
        flush();
    }
    batchKind_ = kind;
    batchTexture_ = texture;
    // Just two blends exist here: any pair of factors other than one, one is drawn as Normal.
    batchBlend_ = additive ? BlendFunc::Additive : BlendFunc::Normal;
    vertices_.insert(vertices_.end(), quad, quad + 4);
    ++stats_.quads;
}

// Sends the batch and empties it. Without a live context the quads are dropped, so they cannot
// turn up after a restore.
void GlRenderer::flush() {
    if (vertices_.empty() || !alive_) {
        vertices_.clear();
        return;
    }
    const GLuint program = programs_[static_cast<int>(batchKind_)];
    if (boundProgram_ != static_cast<int>(program)) {
        glUseProgram(program);
        boundProgram_ = static_cast<int>(program);
    }
    if (batchKind_ == Kind::Textured && boundTexture_ != static_cast<int>(batchTexture_)) {
        glBindTexture(GL_TEXTURE_2D, batchTexture_);
        boundTexture_ = static_cast<int>(batchTexture_);
    }
    const int blend = batchBlend_.isAdditive() ? 1 : 0;
    if (boundBlend_ != blend) {
        if (blend == 1) {
            // Adds the source colour scaled by its alpha and leaves the destination's alpha as it
            // was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        } else {
            // Alpha has its own factors so that an opaque target stays opaque: source 0.5 over 1
            // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        }
        boundBlend_ = blend;
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                    vertices_.data());
    // Four vertices stand for six indices, so 12 vertices draw 18. The null pointer is offset 0 in
    // the bound index buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    ++stats_.drawCalls;
    vertices_.clear();
}

void GlRenderer::drawSolidRect(const AffineTransform& t, Size size, Color4B color,
                               BlendFunc blend) {
    if (color.a == 0 && !blend.isAdditive()) {
        return;
    }
    if (!alive_) {
        return;
    }
    const bool axisAligned = t.isAxisAligned();
    auto vertex = [&](float x, float y) { return vertexAt(t, axisAligned, {x, y}, 0, 0, color); };
    // The corners must come in the order the index buffer expects: top left, top right, bottom
    // right, bottom left. Local y points up, so the top is at size.height.
    const Vertex quad[4] = {vertex(0, size.height), vertex(size.width, size.height),
                            vertex(size.width, 0), vertex(0, 0)};
    ++stats_.fills;
    queue(Kind::Solid, 0, blend, quad);
}

void GlRenderer::drawQuad(const AffineTransform& t, const TexturedQuad& q) {
    // With alpha 0 neither blend would change a colour, so the quad is left out before its texture
    // is uploaded.
    if (q.texture == nullptr || q.color.a == 0) {
        return;
    }
    if (q.source.size.width <= 0 || q.source.size.height <= 0) {
        return;
    }
    // Only a zero size is refused. A negative one passes and mirrors the quad, which still draws
    // because beginFrame turns face culling off.
    if (q.destination.size.width == 0 || q.destination.size.height == 0) {
        return;
    }
    // May flush the waiting batch or bind another texture, so it runs before this quad is queued.
    const unsigned texture = textureName(*q.texture);
    if (texture == 0) {
        return;
    }

    const float tw = static_cast<float>(q.texture->getPixelsWide());
    const float th = static_cast<float>(q.texture->getPixelsHigh());
    // The source rectangle is in texture pixels: x 32 and width 64 in a texture 256 wide give u
    // from 0.125 to 0.375. The first uploaded row is at v 0, so v grows downwards in the picture.
    float u0 = q.source.origin.x / tw;
    float u1 = (q.source.origin.x + q.source.size.width) / tw;
    float v0 = q.source.origin.y / th;
    float v1 = (q.source.origin.y + q.source.size.height) / th;
    // Flipping swaps texture coordinates only; the quad's place on the screen stays the same.
    if (q.flipX) {
        std::swap(u0, u1);
    }
    if (q.flipY) {
        std::swap(v0, v1);
    }

    const bool axisAligned = t.isAxisAligned();
    auto vertex = [&](float x, float y, float u, float v) {
        return vertexAt(t, axisAligned, {x, y}, u, v, q.color);
    };
    const float x0 = q.destination.origin.x;
    const float y0 = q.destination.origin.y;
    const float x1 = x0 + q.destination.size.width;
    const float y1 = y0 + q.destination.size.height;
    // Local top left shows the source's top left.
    const Vertex quad[4] = {vertex(x0, y1, u0, v0), vertex(x1, y1, u1, v0), vertex(x1, y0, u1, v1),
                            vertex(x0, y0, u0, v1)};
    queue(Kind::Textured, texture, q.blend, quad);
}

// Takes a local point through the transform to design points, through the letterbox to window
// pixels, snaps it to a whole pixel and ends in clip space.
GlRenderer::Vertex GlRenderer::vertexAt(const AffineTransform& t, bool axisAligned, Vec2 local,
                                        float u, float v, Color4B c) const {
    const Vec2 p = t.apply(local);
    float px = letterbox_.offsetX + p.x * letterbox_.scale;
    // Design y points up and window y down: with design height 640, scale 1.5 and offset 60, y 640
    // lands at 60 and y 0 at 1020.
    float py = letterbox_.offsetY + (design_.height - p.y) * letterbox_.scale;
    // Snapping puts edges that share a coordinate on the same pixel, so neighbouring tiles show no
    // seam. Rotated or skewed quads drop the fraction instead: 10.7 becomes 10, where an upright
    // quad gets 11.
    if (axisAligned) {
        px = std::round(px);
        py = std::round(py);
    } else {
        px = std::trunc(px);
        py = std::trunc(py);
    }
    // At least 1, so that an output of size zero does not divide by zero.
    const float w = static_cast<float>(std::max(1, outputWidth_));
    const float h = static_cast<float>(std::max(1, outputHeight_));
    // Pixel 0 maps to -1 and pixel w to 1; y is turned over because clip space points up.
    return Vertex{2 * px / w - 1, 1 - 2 * py / h, u, v, c.r, c.g, c.b, c.a};
}

// Returns the drawn pixels as ARGB words, top row first, or an empty vector when they cannot be
// read. It does not flush, so call it after endFrame and before the buffers are swapped, which
// leaves the back buffer undefined.
const std::vector<uint32_t>& GlRenderer::frame() const {
    if (frameRead_) {
        return frame_;
    }
    // Set before the attempt, so a failed read is not repeated until a new frame, a new size or a
    // lost context clears the flag.
    frameRead_ = true;
    frame_.clear();
    if (!alive_ || outputWidth_ <= 0 || outputHeight_ <= 0 ||
        eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return frame_;
    }
    const size_t w = static_cast<size_t>(outputWidth_);
    const size_t h = static_cast<size_t>(outputHeight_);
    std::vector<uint8_t> rgba(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, outputWidth_, outputHeight_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) {
        return frame_;
    }
    frame_.resize(w * h);
    // GL rows run bottom up.
    for (size_t y = 0; y < h; ++y) {
        // With a height of 3, output row 0 comes from GL row 2.
        const uint8_t* in = rgba.data() + (h - 1 - y) * w * 4;
        uint32_t* out = frame_.data() + y * w;
        for (size_t x = 0; x < w; ++x, in += 4) {
            // The alpha read back is replaced by 255: bytes 11 22 33 become 0xff112233.
            out[x] = 0xff000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
        }
    }
    return frame_;
}

// Coordinates count from the top left. Alpha 0 marks a position outside the output or a frame that
// could not be read, since real pixels come back with 255.
Color4B GlRenderer::readPixel(int x, int y) const {
    const std::vector<uint32_t>& pixels = frame();
    if (pixels.empty() || x < 0 || y < 0 || x >= outputWidth_ || y >= outputHeight_) {
        return Color4B{0, 0, 0, 0};
    }
    const uint32_t p =
        pixels[static_cast<size_t>(y) * static_cast<size_t>(outputWidth_) + static_cast<size_t>(x)];
    return Color4B{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   static_cast<uint8_t>(p), 255};
}

// False when there is no frame to write; otherwise the result is that of writePng.
bool GlRenderer::saveFrame(const std::string& path) {
    const std::vector<uint32_t>& pixels = frame();
    if (pixels.empty()) {
        return false;
    }
    return writePng(path, pixels.data(), outputWidth_, outputHeight_, outputWidth_);
}

}  // namespace engine
