#include "engine/Render/GLRenderer.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/Meshes.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Shaders.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/World.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace Engine {
namespace {

// Per-instance records, uploaded as they are: every member is a float, so there is no padding.
struct MeshInstance {
    glm::mat4 Model;
    Vector4 Color;
    Vector4 Params;  // gloss, foot darkening, unlit
};
struct ShadowInstance {
    // The axes reach from the centre to the outer edge of the soft rim, while Shape holds the half
    // sizes without the rim.
    Vector3 Center, AxisX, AxisZ;
    Vector4 Shape;  // half x, half z, softness, opacity
};
struct SpriteInstance {
    glm::mat4 Model;
    Vector4 Color;
    Vector4 Uv;
};
struct ParticleInstance {
    // World position in xyz, size in w. No orientation is stored, because the camera's right and
    // up go to the shader as uniforms.
    Vector4 PositionSize;
    Vector4 Color;
    float Hardness;
};
struct UiInstance {
    // Rect and Clip are x, y, width, height in pixels, but Uv is two corners (u0, v0, u1, v1).
    Vector4 Rect, Uv, Color, Clip;
    float Radius;
};
// The vertex attributes read these records by byte offset, so a new member needs a new count here
// and a matching InstanceAttrib call at each draw.
static_assert(sizeof(MeshInstance) == 24 * sizeof(float));
static_assert(sizeof(ShadowInstance) == 13 * sizeof(float));
static_assert(sizeof(SpriteInstance) == 24 * sizeof(float));
static_assert(sizeof(ParticleInstance) == 9 * sizeof(float));
static_assert(sizeof(UiInstance) == 17 * sizeof(float));

struct GpuMesh {
    std::string Name;
    GLuint Vao = 0, Vbo = 0, Ibo = 0;
    GLsizei IndexCount = 0;
    // The mesh's box in its own space; DrawWorld sizes the blob shadow from it.
    Vector3 BoundsMin{-0.5f}, BoundsMax{0.5f};
    float FootShade = 1.f;  // flat meshes (quad, disc) are not darkened towards their foot
};

// An image on its own texture (one too big for the atlas, or one that found the atlas full).
struct GpuTexture {
    GLuint Id = 0;
    Vector4 Rect{0.f, 0.f, 1.f, 1.f}, White{0.f};
    std::shared_ptr<const Image> Source;  // held so a new image cannot reuse the address unnoticed
    std::uint32_t Version = 0;
    // Size of the image without the four extra rows Lookup adds. While it stays the same, new
    // pixels go into the existing storage.
    int Width = 0, Height = 0;
};

// Where an image is drawn from: a texture and the image's rectangle in it (u0, v0, u1, v1).
struct ImageRef {
    // 0 means no usable image; sprites and UI quads then use a white texel of the texture already
    // in use, tinted by their own colour.
    GLuint Texture = 0;
    Vector4 Rect{0.f, 0.f, 1.f, 1.f};
    Vector4 White{0.f};  // a white texel of the same texture, for plain quads that join its run
    // With Rect (0.25, 0.5, 0.5, 1), the right half (0.5, 0, 1, 1) becomes (0.375, 0.5, 0.5, 1). A
    // swapped u0 and u1 stays swapped, which is how FlipX mirrors a sprite.
    Vector4 Map(const Vector4& uv) const {  // a rectangle of the image to one of the texture
        return {Rect.x + uv.x * (Rect.z - Rect.x), Rect.y + uv.y * (Rect.w - Rect.y), Rect.x + uv.z * (Rect.z - Rect.x),
                Rect.y + uv.w * (Rect.w - Rect.y)};
    }
};

// Every registered image that fits goes into a shared atlas texture, with a white block for plain
// colours, so sprites of different pictures, panels, icons and text all draw in one call each however
// they interleave. Images are packed bottom-left on a skyline (each goes where its top ends lowest), so
// glyph strips, icons, passengers and a tall glow fill the gaps beside one another instead of opening
// rows as tall as the tallest picture in them, with a one-pixel border copied from their edge, so
// filtering never bleeds in a neighbour. The pictures of a level and its screens fill about a third of
// a 2048 x 1024 page. When a page is full a further page is opened rather than one texture twice the
// size up front: on a software driver texture memory is the process's own, and a page costs a draw
// call only where its pictures interleave with another page's.
// One pixel of an image as RGBA (an alpha-only image is white ink of that coverage).
inline void CopyPixel(const Image& image, std::size_t index, std::uint8_t* out) {
    if (image.Channels == 1) {
        out[0] = out[1] = out[2] = 255;
        out[3] = image.Rgba[index];
    } else {
        std::memcpy(out, &image.Rgba[index * 4u], 4);
    }
}

struct AtlasEntry {
    int Page = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;  // the image's own pixels, inside its border
    std::shared_ptr<const Image> Source;
    std::uint32_t Version = 0;
};

struct SkylineSegment {
    int X = 0, Y = 0, Width = 0;  // the lowest free row above [X, X + Width)
};

struct AtlasPage {
    GLuint Texture = 0;
    std::vector<SkylineSegment> Skyline;
    int Top = 0;  // the highest row taken
    Vector4 White{0.f};
};

struct Atlas {
    // With its border 1024: the UI kit's 512-wide font atlases fit three to a row.
    static constexpr int MaxEntry = 1022;
    static constexpr int MaxPages = 4;
    int Width = 2048, PageHeight = 1024;
    std::vector<AtlasPage> Pages;
    std::unordered_map<std::string, AtlasEntry> Entries;
    bool ResetPending = false;
    bool HoldsDroppedPixels = false;  // a repack could not upload those again
    long LastReset = -1000;

    // Room for w x h pixels on `page`: where its top ends lowest, then leftmost.
    static bool AllocateOn(AtlasPage& page, int width, int pageHeight, int w, int h, int& x, int& y) {
        if (w > width || h > pageHeight) return false;
        if (page.Skyline.empty()) page.Skyline.push_back({0, 0, width});
        auto& sky = page.Skyline;
        std::size_t bestIndex = sky.size();
        int bestY = pageHeight + 1;
        for (std::size_t i = 0; i < sky.size(); ++i) {
            if (sky[i].X + w > width) break;
            int top = 0;
            for (std::size_t k = i, covered = 0; covered < static_cast<std::size_t>(w); ++k) {
                top = std::max(top, sky[k].Y);
                covered = static_cast<std::size_t>(sky[k].X + sky[k].Width - sky[i].X);
            }
            if (top + h <= pageHeight && top < bestY) {
                bestY = top;
                bestIndex = i;
            }
        }
        if (bestIndex == sky.size()) return false;
        x = sky[bestIndex].X;
        y = bestY;
        // The new segment covers [x, x + w); the segments it overlaps are cut or removed.
        std::vector<SkylineSegment> next;
        next.reserve(sky.size() + 2);
        for (std::size_t i = 0; i < bestIndex; ++i) next.push_back(sky[i]);
        next.push_back({x, y + h, w});
        for (std::size_t i = bestIndex; i < sky.size(); ++i) {
            const int end = sky[i].X + sky[i].Width;
            if (end <= x + w) continue;
            const int from = std::max(sky[i].X, x + w);
            next.push_back({from, sky[i].Y, end - from});
        }
        // Neighbours at the same height become one.
        sky.clear();
        for (const SkylineSegment& seg : next) {
            if (!sky.empty() && sky.back().Y == seg.Y) sky.back().Width += seg.Width;
            else sky.push_back(seg);
        }
        page.Top = std::max(page.Top, y + h);
        return true;
    }

    // A place for w x h pixels on any page, opening a page when every one is full (at most MaxPages).
    bool Allocate(int w, int h, int& page, int& x, int& y) {
        for (std::size_t i = 0; i < Pages.size(); ++i)
            if (AllocateOn(Pages[i], Width, PageHeight, w, h, x, y)) {
                page = static_cast<int>(i);
                return true;
            }
        if (Pages.size() >= MaxPages || w > Width || h > PageHeight) return false;
        OpenPage();
        page = static_cast<int>(Pages.size()) - 1;
        return AllocateOn(Pages.back(), Width, PageHeight, w, h, x, y);
    }

    // A new empty page with its white block.
    void OpenPage() {
        AtlasPage& page = Pages.emplace_back();
        glGenTextures(1, &page.Texture);
        glBindTexture(GL_TEXTURE_2D, page.Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, PageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        PlaceWhite(page);
    }

    void PlaceWhite(AtlasPage& page) const {
        int x = 0, y = 0;
        AllocateOn(page, Width, PageHeight, 4, 4, x, y);
        const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
        glBindTexture(GL_TEXTURE_2D, page.Texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        // The block's middle texel.
        const float u = (static_cast<float>(x) + 2.f) / static_cast<float>(Width);
        const float v = (static_cast<float>(y) + 2.f) / static_cast<float>(PageHeight);
        page.White = {u, v, u, v};
    }

    // Empties the atlas back to its first page, for a repack.
    void Reset(long frame) {
        Entries.clear();
        while (Pages.size() > 1) {
            glDeleteTextures(1, &Pages.back().Texture);
            Pages.pop_back();
        }
        if (Pages.empty()) {
            OpenPage();
        } else {
            Pages[0].Skyline.clear();
            Pages[0].Top = 0;
            PlaceWhite(Pages[0]);
        }
        ResetPending = false;
        LastReset = frame;
    }

    void Delete() {
        for (AtlasPage& page : Pages) glDeleteTextures(1, &page.Texture);
        Pages.clear();
    }

    GLuint TextureOf(const AtlasEntry& e) const { return Pages[static_cast<size_t>(e.Page)].Texture; }
    const Vector4& WhiteOf(const AtlasEntry& e) const { return Pages[static_cast<size_t>(e.Page)].White; }

    Vector4 RectOf(const AtlasEntry& e) const {
        const auto w = static_cast<float>(Width), h = static_cast<float>(PageHeight);
        return {static_cast<float>(e.X) / w, static_cast<float>(e.Y) / h, static_cast<float>(e.X + e.Width) / w,
                static_cast<float>(e.Y + e.Height) / h};
    }

    // Copies the image with its border into place.
    void Upload(const AtlasEntry& e, const Image& image, std::vector<std::uint8_t>& scratch) const {
        const int w = e.Width + 2, h = e.Height + 2;
        scratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        for (int y = 0; y < h; ++y) {
            const int sy = std::clamp(y - 1, 0, e.Height - 1);
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(x - 1, 0, e.Width - 1);
                CopyPixel(image, static_cast<size_t>(sy) * static_cast<size_t>(e.Width) + static_cast<size_t>(sx),
                          &scratch[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4u]);
            }
        }
        glBindTexture(GL_TEXTURE_2D, TextureOf(e));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, e.X - 1, e.Y - 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    }
};

struct Particle {
    Vector3 Position, Velocity;
    float Age = 0.f, Life = 1.f, Size0 = 0.2f, Size1 = 0.2f, Hardness = 0.f, Gravity = 0.f, Drag = 0.f;
    Vector4 Color{1.f};
};

struct Emitter {
    std::vector<Particle> Particles;
    // The part of a particle still owed. A rate of 10 at 0.016 s a frame adds 0.16, so a new one
    // appears about every sixth frame.
    float Accumulator = 0.f;
    int PlayCount = 0;
    float PlayTime = 0.f;
    // The last frame in which DrawWorld met the enabled component. An older number means it is
    // gone, inactive or disabled.
    long LastSeen = -1;
};

// The first limit stops spawning in one emitter, the second stops filling the upload. Particles
// past the second limit still move and age, but are not drawn that frame.
constexpr std::size_t kMaxParticlesPerEmitter = 256;
constexpr std::size_t kMaxParticles = 6000;

// The renderer's own random numbers: particles are decoration and must not consume the game's seeded draws.
struct VisualRandom {
    // Xorshift can never leave 0, so the start value must be something else.
    std::uint32_t State = 0x9e3779b9u;
    float Next() {  // 0..1
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // The top 24 bits over 2^24: the largest result is 16777215 / 16777216, so 1 is never
        // reached.
        return static_cast<float>(State >> 8) / 16777216.f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Sets up a float attribute that advances once per instance. The pointer takes the buffer bound to
// GL_ARRAY_BUFFER at this moment and is stored in the bound vertex array, so bind both first. The
// byte offset also selects the first instance of a batch, as OpenGL 3.3 and ES 3.0 have no draw
// call with a base instance.
void InstanceAttrib(GLuint location, GLint components, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, 1);
}

enum class ParticleLook { Smoke, Sparks, Confetti, Beam };

// The look of an effect from its kind's name, by the words in it ("Smoke", "HitSparks", "PullBeam" ...).
ParticleLook LookOf(std::string_view kind) {
    // Case is ignored and the first matching test wins, so "HitSmoke" becomes sparks. A name with
    // none of the words is drawn as smoke.
    std::string lower(kind);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (has("spark") || has("hit") || has("impact") || has("star")) return ParticleLook::Sparks;
    if (has("confetti")) return ParticleLook::Confetti;
    if (has("beam") || has("pull")) return ParticleLook::Beam;
    return ParticleLook::Smoke;
}

// A cheap sort key so far sprites come first; stable sorting keeps equal ones in scene order.
struct SpriteDraw {
    int Order;
    // Measured along the camera's forward axis, not as straight-line distance.
    float Depth;
    GLuint Texture;  // 0: a placeholder, drawn with a white texel of whatever texture its neighbours use
    Vector4 White;
    SpriteInstance Instance;
};

}  // namespace

struct GLRenderer::Impl {
    Shaders::Dialect Dialect = Shaders::Dialect::Desktop33;
    GLuint MeshProgram = 0, ShadowProgram = 0, SpriteProgram = 0, ParticleProgram = 0, UiProgram = 0;
    struct {
        GLint ViewProj, LightDir, LightColor, Sky, Ground, CameraPos;
    } MeshU{};
    GLint ShadowViewProj = -1, ShadowColor = -1;
    GLint SpriteViewProj = -1, SpriteTexture = -1;
    GLint ParticleViewProj = -1, ParticleRight = -1, ParticleUp = -1;
    GLint UiScreen = -1, UiTexture = -1;

    std::vector<GpuMesh> Meshes;
    std::unordered_map<std::string, int> MeshIndex;
    std::unordered_set<std::string> WarnedMeshes;

    GLuint CornerVbo = 0;
    GLuint ShadowVao = 0, SpriteVao = 0, ParticleVao = 0, UiVao = 0;
    GLuint MeshVbo = 0, ShadowVbo = 0, SpriteVbo = 0, ParticleVbo = 0, UiVbo = 0;
    // Bytes allocated in each buffer above; Upload only ever raises them.
    std::size_t MeshCap = 0, ShadowCap = 0, SpriteCap = 0, ParticleCap = 0, UiCap = 0;
    Atlas ImageAtlas;
    std::unordered_map<std::string, GpuTexture> Textures;
    std::vector<std::uint8_t> UploadScratch;
    std::unordered_set<std::string> WarnedImages;

    GLuint MsFbo = 0, MsColor = 0, MsDepth = 0;
    GLuint Fbo = 0, FboColor = 0, FboDepth = 0;
    int Width = 0, Height = 0;
    bool FrameOpen = false, Resolved = false, HasFrame = false;
    // Whether the driver resolves the multisampled frame straight into the window (tried on the first
    // frame; some refuse it when the window's format differs from the frame's).
    bool DirectResolveChecked = false, DirectResolveRefused = false;

    // Scratch kept between frames so a steady board allocates nothing.
    std::vector<std::vector<MeshInstance>> Opaque, Translucent;
    std::vector<MeshInstance> MeshUpload;
    std::vector<ShadowInstance> Shadows;
    std::vector<SpriteDraw> Sprites;
    std::vector<SpriteInstance> SpriteUpload;
    std::vector<ParticleInstance> ParticleUpload;
    std::vector<UiInstance> UiUpload;
    std::vector<GLuint> UiTextures;
    std::vector<std::pair<size_t, size_t>> MeshRanges;  // first instance and count, per mesh and pass
    std::vector<std::pair<float, std::size_t>> DepthOrder;
    std::vector<Component*> Components;

    // Keyed by instance id instead of by pointer, so particles can outlive the component that
    // spawned them.
    std::unordered_map<std::uint64_t, Emitter> Emitters;
    VisualRandom Random;
    long FrameNumber = 0;

    // Leaves the buffer bound to GL_ARRAY_BUFFER, which the InstanceAttrib calls after it rely on.
    static void Upload(GLuint vbo, std::size_t& capacity, const void* data, std::size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Growth at least doubles the size: 1200 bytes in a buffer of 1000 make it 2000, so a
        // slowly growing list seldom changes it.
        if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
        // Orphaning the old storage lets the driver keep drawing from it while we fill the new one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Returns a pointer into Meshes, which Init fills and nothing resizes later; DrawWorld
    // subtracts the start to get the index. An unknown name is logged once, as insert reports true
    // only the first time. The fallback needs a built-in mesh named "Box", otherwise at() throws.
    const GpuMesh* FindMesh(const std::string& name) {
        auto it = MeshIndex.find(name);
        if (it != MeshIndex.end()) return &Meshes[static_cast<size_t>(it->second)];
        if (WarnedMeshes.insert(name).second) Log::Warning("GLRenderer: unknown mesh \"" + name + "\", drawn as a box");
        return &Meshes[static_cast<size_t>(MeshIndex.at("Box"))];
    }

    // An own texture is deleted at once, but space in the atlas comes back only at the next Reset.
    void ForgetImage(const std::string& name) {
        ImageAtlas.Entries.erase(name);
        auto it = Textures.find(name);
        if (it != Textures.end()) {
            glDeleteTextures(1, &it->second.Id);
            Textures.erase(it);
        }
    }

    // Where to draw a registered image from, uploaded again when the image or its version changed;
    // the atlas's white block for no name; a texture of 0 when no usable image has that name.
    bool DropPixels = false;

    // After an upload: a fixed picture's pixels go, the GPU has them now.
    void AfterUpload(Image& image, bool inAtlas) {
        if (!DropPixels || !image.Releasable) return;
        std::vector<std::uint8_t>().swap(image.Rgba);
        image.OnGpuOnly = true;
        if (inAtlas) ImageAtlas.HoldsDroppedPixels = true;
    }

    ImageRef Placed(const AtlasEntry& e) const { return {ImageAtlas.TextureOf(e), ImageAtlas.RectOf(e), ImageAtlas.WhiteOf(e)}; }

    ImageRef Lookup(const std::string& name, RenderStats& stats) {
        if (name.empty()) return {ImageAtlas.Pages[0].Texture, ImageAtlas.Pages[0].White, ImageAtlas.Pages[0].White};
        const std::shared_ptr<Image> writable = ImageRegistry::Shared().Find(name);
        std::shared_ptr<const Image> image = writable;
        if (image && image->OnGpuOnly) {
            // Its pixels live only on the GPU: draw from where they are, or not at all.
            if (auto it = ImageAtlas.Entries.find(name); it != ImageAtlas.Entries.end() && it->second.Source == image)
                return Placed(it->second);
            if (auto it = Textures.find(name); it != Textures.end() && it->second.Source == image)
                return {it->second.Id, it->second.Rect, it->second.White};
            if (WarnedImages.insert(name).second) Log::Warning("GLRenderer: image \"" + name + "\" is no longer on the GPU");
            return {};
        }
        const size_t bytes = image ? static_cast<size_t>(std::max(image->Width, 0)) *
                                         static_cast<size_t>(std::max(image->Height, 0)) *
                                         static_cast<size_t>(image->Channels == 1 ? 1 : 4)
                               : 0u;
        if (!image || image->Width <= 0 || image->Height <= 0 || (image->Channels != 1 && image->Channels != 4) ||
            image->Rgba.size() < bytes) {
            if (image && WarnedImages.insert(name).second)
                Log::Warning("GLRenderer: image \"" + name + "\" has fewer pixels than its size says");
            ForgetImage(name);
            return {};
        }
        if (image->Width <= Atlas::MaxEntry && image->Height <= Atlas::MaxEntry && !Textures.count(name)) {
            auto it = ImageAtlas.Entries.find(name);
            if (it != ImageAtlas.Entries.end() && it->second.Source == image && it->second.Version == image->Version)
                return Placed(it->second);
            if (it == ImageAtlas.Entries.end() || it->second.Width != image->Width || it->second.Height != image->Height) {
                int page = 0, x = 0, y = 0;
                if (ImageAtlas.Allocate(image->Width + 2, image->Height + 2, page, x, y)) {
                    AtlasEntry e;
                    e.Page = page;
                    e.X = x + 1;
                    e.Y = y + 1;
                    e.Width = image->Width;
                    e.Height = image->Height;
                    it = ImageAtlas.Entries.insert_or_assign(name, e).first;
                } else {
                    // Full: repack from scratch at the next frame (not more often than every few seconds,
                    // so a set of images larger than the atlas settles on their own textures instead).
                    if (FrameNumber - ImageAtlas.LastReset > 300 && !ImageAtlas.HoldsDroppedPixels)
                        ImageAtlas.ResetPending = true;
                    ImageAtlas.Entries.erase(name);
                    it = ImageAtlas.Entries.end();
                }
            }
            if (it != ImageAtlas.Entries.end()) {
                it->second.Source = image;
                it->second.Version = image->Version;
                ImageAtlas.Upload(it->second, *image, UploadScratch);
                ++stats.TextureUploads;
                const ImageRef placed = Placed(it->second);
                AfterUpload(*writable, true);
                return placed;
            }
        }
        // An image of its own texture gets a copy of its top row and a white band above it, so plain
        // quads between its glyphs or pictures can join the same draw instead of switching textures.
        GpuTexture& t = Textures[name];
        if (t.Id && t.Source == image && t.Version == image->Version) return {t.Id, t.Rect, t.White};
        const int w = image->Width, h = image->Height, total = h + 4;
        const size_t rgbaBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
        UploadScratch.assign(static_cast<size_t>(w) * static_cast<size_t>(total) * 4u, 255);
        if (image->Channels == 4) {
            std::memcpy(UploadScratch.data(), image->Rgba.data(), rgbaBytes);
        } else {
            for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i)
                CopyPixel(*image, i, UploadScratch.data() + i * 4u);
        }
        std::memcpy(UploadScratch.data() + rgbaBytes, UploadScratch.data() + rgbaBytes - static_cast<size_t>(w) * 4u,
                    static_cast<size_t>(w) * 4u);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (!t.Id) {
            glGenTextures(1, &t.Id);
            glBindTexture(GL_TEXTURE_2D, t.Id);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            glBindTexture(GL_TEXTURE_2D, t.Id);
        }
        if (t.Width == w && t.Height == h)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, total, GL_RGBA, GL_UNSIGNED_BYTE, UploadScratch.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, total, 0, GL_RGBA, GL_UNSIGNED_BYTE, UploadScratch.data());
        t.Source = image;
        t.Version = image->Version;
        t.Width = w;
        t.Height = h;
        const float top = static_cast<float>(h) / static_cast<float>(total);
        const float u = 0.5f / static_cast<float>(w), v = (static_cast<float>(h) + 2.5f) / static_cast<float>(total);
        t.Rect = {0.f, 0.f, 1.f, top};
        t.White = {u, v, u, v};
        ++stats.TextureUploads;
        AfterUpload(*writable, false);
        return {t.Id, t.Rect, t.White};
    }

    void DeleteTargets() {
        const GLuint fbos[] = {MsFbo, Fbo};
        const GLuint rbs[] = {MsColor, MsDepth, FboColor, FboDepth};
        glDeleteFramebuffers(2, fbos);
        glDeleteRenderbuffers(4, rbs);
        // Zeroed because DrawTarget, EnsureTargets and a second delete all take 0 to mean that
        // there is no target.
        MsFbo = MsColor = MsDepth = Fbo = FboColor = FboDepth = 0;
    }

    static GLuint MakeRenderbuffer(GLenum format, int samples, int w, int h) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        return rb;
    }

    // The frame's targets: a multisampled one to draw into (when `samples` > 0), or a plain one with
    // its depth. A multisampled frame is resolved straight into the window; the plain target that
    // would hold the resolved frame is made only for a screenshot (or when the driver refuses the
    // direct resolve), so a game that takes none does not keep a second copy of its frame.
    void EnsureTargets(int w, int h, int& samples) {
        if (w == Width && h == Height && (Fbo || MsFbo)) return;
        DeleteTargets();
        Width = w;
        Height = h;
        if (samples > 0) {
            glGenFramebuffers(1, &MsFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, MsFbo);
            MsColor = MakeRenderbuffer(GL_RGBA8, samples, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsColor);
            MsDepth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, samples, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, MsDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Warning("GLRenderer: multisampling refused; drawing without it");
                glDeleteFramebuffers(1, &MsFbo);
                const GLuint rbs[] = {MsColor, MsDepth};
                glDeleteRenderbuffers(2, rbs);
                MsFbo = MsColor = MsDepth = 0;
                samples = 0;
            }
        }
        if (samples > 0) {
            if (DirectResolveRefused) EnsureResolveTarget();
            return;
        }
        // Without multisampling the plain target is drawn into, so it has a depth of its own.
        EnsureResolveTarget();
        FboDepth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, 0, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FboDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("GLRenderer: the frame buffer is incomplete");
    }

    // The plain colour target that takes the resolved frame (screenshots read it).
    void EnsureResolveTarget() {
        if (Fbo) return;
        glGenFramebuffers(1, &Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        FboColor = MakeRenderbuffer(GL_RGBA8, 0, Width, Height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FboColor);
    }

    GLuint DrawTarget() const { return MsFbo ? MsFbo : Fbo; }

    // Resolves the multisampled frame into the plain target (made on first need).
    void Resolve() {
        if (Resolved || !MsFbo) {
            Resolved = true;
            return;
        }
        EnsureResolveTarget();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, MsFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Fbo);
        glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
        Resolved = true;
    }

    void SpawnParticle(Emitter& e, const ParticleSystem& ps, ParticleLook look, const Vector3& at) {
        // At the limit the particle is dropped. DrawWorld still takes it off the accumulator, so
        // no backlog bursts out later.
        if (e.Particles.size() >= kMaxParticlesPerEmitter) return;
        Particle p;
        // With the factors below, the shortest life is 0.05 * 0.6 = 0.03 s, so age divided by life
        // never divides by zero.
        const float life = std::max(ps.Lifetime, 0.05f);
        p.Color = ps.Color;
        if (look == ParticleLook::Sparks) {
            const float a = Random.Range(0.f, 6.2831853f);
            // Against a horizontal part of length 1, this sends sparks out at about 17 to 45
            // degrees above the ground. Normalizing leaves the speed to the next random factor
            // alone.
            const float up = Random.Range(0.3f, 1.f);
            const Vector3 dir = glm::normalize(Vector3{std::cos(a), up, std::sin(a)});
            p.Position = at;
            p.Velocity = dir * Random.Range(2.5f, 4.5f);
            p.Gravity = -9.f;
            p.Drag = 1.5f;
            p.Life = life * Random.Range(0.6f, 1.f);
            p.Size0 = 0.15f;
            p.Size1 = 0.04f;
            p.Hardness = 0.55f;
            // Brighter than the system's colour but capped at white: a channel of 0.5 becomes 0.7,
            // one of 0.9 becomes 1.
            p.Color = Vector4(glm::min(Vector3(ps.Color) * 1.2f + 0.1f, Vector3(1.f)), ps.Color.w);
        } else if (look == ParticleLook::Confetti) {
            static constexpr std::array<Vector3, 6> palette{
                Vector3{0.95f, 0.3f, 0.35f}, Vector3{1.f, 0.8f, 0.2f},  Vector3{0.3f, 0.8f, 0.4f},
                Vector3{0.25f, 0.6f, 1.f},   Vector3{0.7f, 0.4f, 0.95f}, Vector3{1.f, 0.55f, 0.75f}};
            const float a = Random.Range(0.f, 6.2831853f);
            p.Position = at;
            p.Velocity = Vector3{std::cos(a) * Random.Range(0.5f, 2.f), Random.Range(3.f, 5.5f),
                                 std::sin(a) * Random.Range(0.5f, 2.f)};
            // Gravity against drag lets the pieces settle at a fall speed of roughly 6 / 2 = 3
            // units per second.
            p.Gravity = -6.f;
            p.Drag = 2.f;
            p.Life = life * Random.Range(0.8f, 1.2f);
            p.Size0 = p.Size1 = 0.13f;
            p.Hardness = 0.8f;
            // Only the opacity comes from the system's colour. The product stays below 6, so the
            // index is 0 to 5.
            p.Color = Vector4(palette[static_cast<size_t>(Random.Next() * 5.999f)], ps.Color.w);
        } else if (look == ParticleLook::Beam) {
            const float a = Random.Range(0.f, 6.2831853f);
            // An even spread of the radius, not of the area, so the beam is denser towards its
            // middle.
            const float r = Random.Range(0.f, 0.35f);
            p.Position = at + Vector3{std::cos(a) * r, 0.f, std::sin(a) * r};
            // Gravity and drag stay 0 for this look, so the particles rise at a constant speed.
            p.Velocity = Vector3{Random.Range(-0.1f, 0.1f), Random.Range(2.5f, 3.5f), Random.Range(-0.1f, 0.1f)};
            p.Life = life * Random.Range(0.8f, 1.f);
            p.Size0 = 0.22f;
            p.Size1 = 0.08f;
            p.Hardness = 0.25f;
        } else {  // smoke: soft puffs that rise, grow and fade
            p.Position = at + Vector3{Random.Range(-0.05f, 0.05f), 0.f, Random.Range(-0.05f, 0.05f)};
            p.Velocity = Vector3{Random.Range(-0.25f, 0.25f), Random.Range(0.5f, 0.9f), Random.Range(-0.25f, 0.25f)};
            // Positive, so smoke keeps being lifted while drag slows its first push.
            p.Gravity = 0.3f;
            p.Drag = 1.2f;
            p.Life = life * Random.Range(0.8f, 1.2f);
            p.Size0 = 0.16f;
            p.Size1 = 0.5f;
            p.Hardness = 0.f;
        }
        e.Particles.push_back(p);
    }

    // Gravity and drag change the velocity before it moves the particle. The drag factor is held
    // at 0 or above, as a large Drag * dt would otherwise turn the motion round; with dt at most
    // 0.1 and Drag 2 it is at least 0.8.
    void SimulateParticles(Emitter& e, float dt) {
        for (Particle& p : e.Particles) {
            p.Age += dt;
            p.Velocity.y += p.Gravity * dt;
            p.Velocity *= std::max(0.f, 1.f - p.Drag * dt);
            p.Position += p.Velocity * dt;
        }
        // Removed after the step, so a particle that reaches its full life is not drawn at all.
        std::erase_if(e.Particles, [](const Particle& p) { return p.Age >= p.Life; });
    }
};

GLRenderer::GLRenderer(const GLRendererSettings& settings) : _settings(settings), _impl(std::make_unique<Impl>()) {}

std::unique_ptr<GLRenderer> GLRenderer::Create(const GLRendererSettings& settings, std::string* error) {
    std::unique_ptr<GLRenderer> r(new GLRenderer(settings));
    // On failure `r` is destroyed on return, and the destructor releases what Init had made by
    // then.
    if (!r->Init(error)) return nullptr;
    return r;
}

bool GLRenderer::Init(std::string* error) {
    Impl& m = *_impl;
    const int version = epoxy_gl_version();
    m.Dialect = Shaders::CurrentDialect();
    const bool desktop = m.Dialect == Shaders::Dialect::Desktop33;
    if (version < (desktop ? 33 : 30)) {
        if (error) *error = "GLRenderer: needs OpenGL 3.3 or OpenGL ES 3.0, the context has " + std::to_string(version);
        return false;
    }
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    _name = std::string(desktop ? "OpenGL " : "OpenGL ES ") + std::to_string(version / 10) + "." +
            std::to_string(version % 10) + " (" + (glRenderer ? glRenderer : "?") + ")";

    std::string log;
    for (auto& [program, source] : std::array<std::pair<GLuint*, const Shaders::Program*>, 5>{
             {{&m.MeshProgram, &Shaders::Mesh()},
              {&m.ShadowProgram, &Shaders::Shadow()},
              {&m.SpriteProgram, &Shaders::Sprite()},
              {&m.ParticleProgram, &Shaders::Particle()},
              {&m.UiProgram, &Shaders::Ui()}}}) {
        *program = Shaders::Compile(m.Dialect, *source, &log);
        if (!*program) {
            if (error) *error = "GLRenderer: " + log;
            return false;
        }
    }
    m.MeshU = {glGetUniformLocation(m.MeshProgram, "uViewProj"), glGetUniformLocation(m.MeshProgram, "uLightDir"),
               glGetUniformLocation(m.MeshProgram, "uLightColor"), glGetUniformLocation(m.MeshProgram, "uSky"),
               glGetUniformLocation(m.MeshProgram, "uGround"), glGetUniformLocation(m.MeshProgram, "uCameraPos")};
    m.ShadowViewProj = glGetUniformLocation(m.ShadowProgram, "uViewProj");
    m.ShadowColor = glGetUniformLocation(m.ShadowProgram, "uShadowColor");
    m.SpriteViewProj = glGetUniformLocation(m.SpriteProgram, "uViewProj");
    m.SpriteTexture = glGetUniformLocation(m.SpriteProgram, "uTexture");
    m.ParticleViewProj = glGetUniformLocation(m.ParticleProgram, "uViewProj");
    m.ParticleRight = glGetUniformLocation(m.ParticleProgram, "uCameraRight");
    m.ParticleUp = glGetUniformLocation(m.ParticleProgram, "uCameraUp");
    m.UiScreen = glGetUniformLocation(m.UiProgram, "uScreen");
    m.UiTexture = glGetUniformLocation(m.UiProgram, "uTexture");

    GLuint vbos[5];
    glGenBuffers(5, vbos);
    m.MeshVbo = vbos[0];
    m.ShadowVbo = vbos[1];
    m.SpriteVbo = vbos[2];
    m.ParticleVbo = vbos[3];
    m.UiVbo = vbos[4];

    // The built-in meshes, each with its vertex layout recorded in its own vertex array.
    for (const std::string& name : Meshes::Names()) {
        const MeshData data = Meshes::Build(name);
        GpuMesh g;
        g.Name = name;
        g.IndexCount = static_cast<GLsizei>(data.Indices.size());
        g.BoundsMin = data.BoundsMin;
        g.BoundsMax = data.BoundsMax;
        g.FootShade = (name == "Quad" || name == "Disc") ? 0.f : 1.f;
        glGenVertexArrays(1, &g.Vao);
        glBindVertexArray(g.Vao);
        glGenBuffers(1, &g.Vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.Vertices.size() * sizeof(MeshVertex)),
                     data.Vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.Ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.Indices.size() * sizeof(std::uint32_t)),
                     data.Indices.data(), GL_STATIC_DRAW);
        constexpr auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, Normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, Tint)));
        m.MeshIndex[name] = static_cast<int>(m.Meshes.size());
        m.Meshes.push_back(g);
    }
    m.Opaque.resize(m.Meshes.size());
    m.Translucent.resize(m.Meshes.size());

    // One unit square of corners (0..1) shared by every quad program, drawn as a strip.
    const float corners[] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    glGenBuffers(1, &m.CornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.CornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    for (GLuint* vao : {&m.ShadowVao, &m.SpriteVao, &m.ParticleVao, &m.UiVao}) {
        glGenVertexArrays(1, vao);
        glBindVertexArray(*vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.CornerVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glBindVertexArray(0);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    m.ImageAtlas.Width = std::min(2048, static_cast<int>(maxTexture));
    m.ImageAtlas.PageHeight = std::min(1024, static_cast<int>(maxTexture));
    m.ImageAtlas.Reset(0);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    _samples = std::clamp(_settings.Samples, 0, std::max(0, static_cast<int>(maxSamples)));
    if (glGetError() != GL_NO_ERROR) Log::Warning("GLRenderer: a GL error was raised while setting up");
    return true;
}

GLRenderer::~GLRenderer() {
    Impl& m = *_impl;
    if (!m.MeshProgram) return;  // never initialised: nothing was made
    m.DeleteTargets();
    for (GpuMesh& g : m.Meshes) {
        glDeleteVertexArrays(1, &g.Vao);
        glDeleteBuffers(1, &g.Vbo);
        glDeleteBuffers(1, &g.Ibo);
    }
    for (auto& [name, t] : m.Textures) glDeleteTextures(1, &t.Id);
    m.ImageAtlas.Delete();
    const GLuint vaos[] = {m.ShadowVao, m.SpriteVao, m.ParticleVao, m.UiVao};
    glDeleteVertexArrays(4, vaos);
    const GLuint vbos[] = {m.CornerVbo, m.MeshVbo, m.ShadowVbo, m.SpriteVbo, m.ParticleVbo, m.UiVbo};
    glDeleteBuffers(6, vbos);
    for (GLuint p : {m.MeshProgram, m.ShadowProgram, m.SpriteProgram, m.ParticleProgram, m.UiProgram})
        glDeleteProgram(p);
}

void GLRenderer::BeginFrame(int width, int height) {
    Impl& m = *_impl;
    _current = {};
    ++m.FrameNumber;
    m.DropPixels = _settings.DropUploadedPixels;
    if (m.ImageAtlas.ResetPending) m.ImageAtlas.Reset(m.FrameNumber);
    m.EnsureTargets(std::max(width, 1), std::max(height, 1), _samples);
    glBindFramebuffer(GL_FRAMEBUFFER, m.DrawTarget());
    glViewport(0, 0, m.Width, m.Height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.FrameOpen = true;
    m.Resolved = false;
}

void GLRenderer::DrawWorld(World& world, Camera& camera) {
    Impl& m = *_impl;
    if (!m.FrameOpen) return;
    camera.PixelWidth = static_cast<float>(m.Width);
    camera.PixelHeight = static_cast<float>(m.Height);
    const glm::mat4 viewProj = camera.ProjectionMatrix() * camera.ViewMatrix();
    const Transform& camT = camera.GetTransform();
    const Vector3 camPos = camT.Position();
    const Vector3 camForward = camT.Forward();

    const Vector4& bg = camera.BackgroundColor;
    glClearColor(bg.x, bg.y, bg.z, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const auto collectStart = std::chrono::steady_clock::now();
    // ---- gather: one walk over the world's active components
    for (auto& v : m.Opaque) v.clear();
    for (auto& v : m.Translucent) v.clear();
    m.Shadows.clear();
    m.Sprites.clear();
    const Vector3 light = glm::normalize(_settings.LightDirection);
    const Vector3 lightFlat{light.x, 0.f, light.z};
    const float lightSlope = light.y > 0.05f ? 1.f / light.y : 20.f;
    const float dt = std::clamp(world.Clock().DeltaTime, 0.f, 0.1f);

    m.Components = world.FindObjectsOfType<Component>();
    for (Component* c : m.Components) {
        if (!c->Enabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
            const GpuMesh* mesh = m.FindMesh(mr->Mesh);
            const int index = static_cast<int>(mesh - m.Meshes.data());
            glm::mat4 model = mr->GetTransform().LocalToWorldMatrix();
            model = glm::translate(model, mr->MeshOffset);
            model = glm::scale(model, mr->MeshScale);
            const Material* mat = mr->SharedMaterial.get();
            MeshInstance inst{model, mat ? mat->Color : Vector4{0.8f, 0.8f, 0.8f, 1.f},
                              Vector4{mat ? mat->Gloss : 0.3f, mesh->FootShade, mat && mat->Unlit ? 1.f : 0.f, 0.f}};
            const bool translucent = inst.Color.w < 0.999f;
            (translucent ? m.Translucent : m.Opaque)[static_cast<size_t>(index)].push_back(inst);
            if (!mr->CastShadow || translucent) continue;

            // A blob under the object: the footprint is the two widest of its box's axes seen from above.
            const Vector3 localCenter = 0.5f * (mesh->BoundsMin + mesh->BoundsMax);
            const Vector3 half = 0.5f * (mesh->BoundsMax - mesh->BoundsMin);
            const Vector3 center = Vector3(model * Vector4(localCenter, 1.f));
            const std::array<Vector3, 3> axes{Vector3(model[0]) * half.x, Vector3(model[1]) * half.y,
                                              Vector3(model[2]) * half.z};
            const float halfHeight = std::abs(axes[0].y) + std::abs(axes[1].y) + std::abs(axes[2].y);
            std::array<Vector3, 3> flat{};
            for (int i = 0; i < 3; ++i) flat[static_cast<size_t>(i)] = {axes[static_cast<size_t>(i)].x, 0.f, axes[static_cast<size_t>(i)].z};
            std::sort(flat.begin(), flat.end(),
                      [](const Vector3& a, const Vector3& b) { return glm::dot(a, a) > glm::dot(b, b); });
            const float hx = glm::length(flat[0]), hz = glm::length(flat[1]);
            if (hz < 1e-4f || halfHeight < 0.15f * hz) continue;  // flat things (markings, the ground) cast none
            const float bottom = center.y - halfHeight;
            const float plane = std::min(bottom, _settings.GroundHeight);
            const float lift = bottom - plane;
            // A little wider than the footprint and pushed away from the sun, so the patch shows around
            // the object when seen from the board's steep camera.
            const float soft = 0.22f * hz + 0.06f + 0.15f * lift;
            // Something in the air (the hovering helicopter, a carried car) keeps its shadow close under
            // it, so the patch reads as its own and not as a second thing on the ground.
            const Vector3 offset = -lightFlat * lightSlope * (std::min(lift, 0.25f) + halfHeight * 0.8f);
            const float bx = hx * 1.06f + 0.03f, bz = hz * 1.06f + 0.03f;
            ShadowInstance s;
            s.Center = Vector3{center.x, plane + 0.02f, center.z} + offset;
            s.AxisX = flat[0] / hx * (bx + soft);
            s.AxisZ = flat[1] / hz * (bz + soft);
            s.Shape = {bx, bz, soft, _settings.ShadowOpacity * std::clamp(1.f - 0.25f * lift, 0.3f, 1.f)};
            m.Shadows.push_back(s);
        } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
            // No image: a placeholder of the sprite's colour until its art exists (texture chosen when batching).
            const ImageRef image = sr->Sprite.empty() ? ImageRef{} : m.Lookup(sr->Sprite, _current);
            glm::mat4 model = sr->GetTransform().LocalToWorldMatrix();
            model = glm::scale(model, Vector3{sr->Size.x, sr->Size.y, 1.f});
            const Vector3 center{model[3]};
            const Vector4 uv = image.Map(sr->FlipX ? Vector4{1.f, 0.f, 0.f, 1.f} : Vector4{0.f, 0.f, 1.f, 1.f});
            m.Sprites.push_back({sr->SortingOrder, glm::dot(center - camPos, camForward), image.Texture, image.White,
                                 {model, sr->Color, uv}});
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            Emitter& e = m.Emitters[ps->InstanceId()];
            e.LastSeen = m.FrameNumber;
            if (ps->PlayCount() != e.PlayCount) {
                e.PlayCount = ps->PlayCount();
                e.PlayTime = 0.f;
                e.Accumulator = 1.f;  // a play shows its first particle at once
            }
            const bool emitting = ps->IsPlaying() && (ps->Duration <= 0.f || e.PlayTime < ps->Duration);
            if (emitting) {
                const Vector3 at = ps->GetTransform().Position();
                const ParticleLook look = LookOf(ps->Kind);
                e.Accumulator += std::max(ps->Rate, 0.f) * dt;
                while (e.Accumulator >= 1.f) {
                    m.SpawnParticle(e, *ps, look, at);
                    e.Accumulator -= 1.f;
                }
                e.PlayTime += dt;
            }
        }
    }

    // Sprites in drawing order: by sorting order, then far to near (stable: ties keep scene order).
    std::stable_sort(m.Sprites.begin(), m.Sprites.end(), [](const SpriteDraw& a, const SpriteDraw& b) {
        if (a.Order != b.Order) return a.Order < b.Order;
        return a.Depth > b.Depth;
    });
    _current.CollectMilliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - collectStart).count();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // ---- 1. opaque meshes, one instanced draw per mesh
    glUseProgram(m.MeshProgram);
    glUniformMatrix4fv(m.MeshU.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(m.MeshU.LightDir, 1, glm::value_ptr(light));
    glUniform3fv(m.MeshU.LightColor, 1, glm::value_ptr(_settings.LightColor));
    glUniform3fv(m.MeshU.Sky, 1, glm::value_ptr(_settings.SkyAmbient));
    glUniform3fv(m.MeshU.Ground, 1, glm::value_ptr(_settings.GroundAmbient));
    glUniform3fv(m.MeshU.CameraPos, 1, glm::value_ptr(camPos));

    // Translucent instances are sorted far to near within their mesh, then everything goes up at once.
    m.MeshUpload.clear();
    auto& ranges = m.MeshRanges;
    ranges.assign(m.Meshes.size() * 2, {0, 0});
    for (size_t i = 0; i < m.Meshes.size(); ++i) {
        ranges[i] = {m.MeshUpload.size(), m.Opaque[i].size()};
        m.MeshUpload.insert(m.MeshUpload.end(), m.Opaque[i].begin(), m.Opaque[i].end());
    }
    for (size_t i = 0; i < m.Meshes.size(); ++i) {
        auto& list = m.Translucent[i];
        m.DepthOrder.clear();
        for (size_t k = 0; k < list.size(); ++k)
            m.DepthOrder.push_back({glm::dot(Vector3(list[k].Model[3]) - camPos, camForward), k});
        std::stable_sort(m.DepthOrder.begin(), m.DepthOrder.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        ranges[m.Meshes.size() + i] = {m.MeshUpload.size(), list.size()};
        for (const auto& [depth, k] : m.DepthOrder) m.MeshUpload.push_back(list[k]);
    }
    Impl::Upload(m.MeshVbo, m.MeshCap, m.MeshUpload.data(), m.MeshUpload.size() * sizeof(MeshInstance));

    auto drawMeshes = [&](size_t first) {
        for (size_t i = 0; i < m.Meshes.size(); ++i) {
            const auto [start, count] = ranges[first + i];
            if (!count) continue;
            const GpuMesh& g = m.Meshes[i];
            glBindVertexArray(g.Vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.MeshVbo);
            constexpr auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
            const size_t base = start * sizeof(MeshInstance);
            for (GLuint col = 0; col < 4; ++col) InstanceAttrib(3 + col, 4, stride, base + col * 4 * sizeof(float));
            InstanceAttrib(7, 4, stride, base + offsetof(MeshInstance, Color));
            InstanceAttrib(8, 4, stride, base + offsetof(MeshInstance, Params));
            glDrawElementsInstanced(GL_TRIANGLES, g.IndexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
            ++_current.DrawCalls;
            ++_current.MeshBatches;
            _current.Instances += static_cast<int>(count);
            _current.Triangles += g.IndexCount / 3 * static_cast<int>(count);
        }
    };
    // Meshes wind their faces outwards; the view's z flip turns that clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawMeshes(0);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);

    // ---- 2. blob shadows, all in one draw
    glDisable(GL_CULL_FACE);
    if (!m.Shadows.empty()) {
        glUseProgram(m.ShadowProgram);
        glUniformMatrix4fv(m.ShadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(m.ShadowColor, 1, glm::value_ptr(_settings.ShadowColor));
        Impl::Upload(m.ShadowVbo, m.ShadowCap, m.Shadows.data(), m.Shadows.size() * sizeof(ShadowInstance));
        glBindVertexArray(m.ShadowVao);
        constexpr auto stride = static_cast<GLsizei>(sizeof(ShadowInstance));
        InstanceAttrib(1, 3, stride, offsetof(ShadowInstance, Center));
        InstanceAttrib(2, 3, stride, offsetof(ShadowInstance, AxisX));
        InstanceAttrib(3, 3, stride, offsetof(ShadowInstance, AxisZ));
        InstanceAttrib(4, 4, stride, offsetof(ShadowInstance, Shape));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.f, -2.f);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(m.Shadows.size()));
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++_current.DrawCalls;
        _current.Instances += static_cast<int>(m.Shadows.size());
    }

    // ---- 3. translucent meshes
    glUseProgram(m.MeshProgram);
    glEnable(GL_CULL_FACE);
    drawMeshes(m.Meshes.size());
    glDisable(GL_CULL_FACE);

    // ---- 4. sprites by sorting order, then far to near; one draw per run of the same image
    if (!m.Sprites.empty()) {
        m.SpriteUpload.clear();
        const ImageRef atlas = m.Lookup({}, _current);
        GLuint runTexture = atlas.Texture;
        Vector4 runWhite = atlas.White;
        for (SpriteDraw& s : m.Sprites) {
            if (s.Texture) {
                runTexture = s.Texture;
                runWhite = s.White;
            } else {
                s.Texture = runTexture;
                s.Instance.Uv = runWhite;
            }
            m.SpriteUpload.push_back(s.Instance);
        }
        Impl::Upload(m.SpriteVbo, m.SpriteCap, m.SpriteUpload.data(), m.SpriteUpload.size() * sizeof(SpriteInstance));
        glUseProgram(m.SpriteProgram);
        glUniformMatrix4fv(m.SpriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1i(m.SpriteTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(m.SpriteVao);
        constexpr auto stride = static_cast<GLsizei>(sizeof(SpriteInstance));
        for (size_t start = 0; start < m.Sprites.size();) {
            size_t end = start + 1;
            while (end < m.Sprites.size() && m.Sprites[end].Texture == m.Sprites[start].Texture) ++end;
            const size_t base = start * sizeof(SpriteInstance);
            for (GLuint col = 0; col < 4; ++col) InstanceAttrib(1 + col, 4, stride, base + col * 4 * sizeof(float));
            InstanceAttrib(5, 4, stride, base + offsetof(SpriteInstance, Color));
            InstanceAttrib(6, 4, stride, base + offsetof(SpriteInstance, Uv));
            glBindTexture(GL_TEXTURE_2D, m.Sprites[start].Texture);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(end - start));
            ++_current.DrawCalls;
            start = end;
        }
        _current.Sprites += static_cast<int>(m.Sprites.size());
        _current.Instances += static_cast<int>(m.Sprites.size());
    }

    // ---- 5. particles: advance every emitter (those whose object is gone let their particles fade)
    const auto particleStart = std::chrono::steady_clock::now();
    m.ParticleUpload.clear();
    for (auto it = m.Emitters.begin(); it != m.Emitters.end();) {
        Emitter& e = it->second;
        m.SimulateParticles(e, dt);
        if (e.LastSeen != m.FrameNumber && e.Particles.empty()) {
            it = m.Emitters.erase(it);
            continue;
        }
        for (const Particle& p : e.Particles) {
            if (m.ParticleUpload.size() >= kMaxParticles) break;
            const float t = std::clamp(p.Age / p.Life, 0.f, 1.f);
            const float fade = std::min(1.f, t * 8.f) * (1.f - t) * (1.f - t);
            m.ParticleUpload.push_back({Vector4(p.Position, glm::mix(p.Size0, p.Size1, t)),
                                        Vector4(Vector3(p.Color), p.Color.w * fade), p.Hardness});
        }
        ++it;
    }
    _current.CollectMilliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - particleStart).count();
    if (!m.ParticleUpload.empty()) {
        Impl::Upload(m.ParticleVbo, m.ParticleCap, m.ParticleUpload.data(),
                     m.ParticleUpload.size() * sizeof(ParticleInstance));
        glUseProgram(m.ParticleProgram);
        glUniformMatrix4fv(m.ParticleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const Vector3 right = camT.Right(), up = camT.Up();
        glUniform3fv(m.ParticleRight, 1, glm::value_ptr(right));
        glUniform3fv(m.ParticleUp, 1, glm::value_ptr(up));
        glBindVertexArray(m.ParticleVao);
        constexpr auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
        InstanceAttrib(1, 4, stride, offsetof(ParticleInstance, PositionSize));
        InstanceAttrib(2, 4, stride, offsetof(ParticleInstance, Color));
        InstanceAttrib(3, 1, stride, offsetof(ParticleInstance, Hardness));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(m.ParticleUpload.size()));
        ++_current.DrawCalls;
        _current.Particles += static_cast<int>(m.ParticleUpload.size());
        _current.Instances += static_cast<int>(m.ParticleUpload.size());
    }

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Quads keep the order of the list, so later ones cover earlier ones, and depth plays no part. It
// may be called several times in a frame, each call drawing over the last.
void GLRenderer::DrawList(const DrawList2D& list) {
    Impl& m = *_impl;
    if (!m.FrameOpen || list.Quads().empty()) return;
    // Resolve every quad's texture first (uploads happen here), then draw runs of the same texture.
    const auto collectStart = std::chrono::steady_clock::now();
    m.UiUpload.clear();
    std::vector<GLuint>& textures = m.UiTextures;
    textures.clear();
    // Points into the list's own strings, which do not change during this loop.
    const std::string* lastName = nullptr;
    ImageRef last;
    // Plain quads join the run of the texture before them (every texture has a white texel), so panels
    // between glyphs or icons cost no extra draw; before any image they use the atlas.
    ImageRef run = m.Lookup({}, _current);
    for (const DrawQuad& q : list.Quads()) {
        if (q.Screen.Width <= 0.f || q.Screen.Height <= 0.f) continue;
        // Glyphs of one text come in a row with the same image: look it up once for the row.
        if (!q.Image.empty() && (!lastName || *lastName != q.Image)) {
            // Lookup may already have warned about a damaged image. Both places share
            // WarnedImages, so each name is logged once.
            last = m.Lookup(q.Image, _current);
            // A missing image draws as its tint, so a screen with missing art still shows its layout.
            if (!last.Texture && m.WarnedImages.insert(q.Image).second)
                Log::Warning("GLRenderer: no image named \"" + q.Image + "\"");
            lastName = &q.Image;
        }
        // After a failed lookup the texture is 0, and the quad is treated as a plain one.
        const bool pictured = !q.Image.empty() && last.Texture;
        if (pictured) run = last;
        const GLuint tex = run.Texture;
        const Vector4 uv = pictured ? last.Map(q.Uv) : run.White;
        // A clip with either side empty is passed on with width 0, so one value marks it as
        // absent.
        const Rect& c = q.Clip;
        m.UiUpload.push_back({{q.Screen.X, q.Screen.Y, q.Screen.Width, q.Screen.Height},
                              uv,
                              q.Color,
                              {c.X, c.Y, c.Width > 0.f && c.Height > 0.f ? c.Width : 0.f, c.Height},
                              q.CornerRadius});
        textures.push_back(tex);
    }
    _current.CollectMilliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - collectStart).count();
    if (m.UiUpload.empty()) return;
    // The whole list goes up once, and each run below only moves its attribute offsets.
    Impl::Upload(m.UiVbo, m.UiCap, m.UiUpload.data(), m.UiUpload.size() * sizeof(UiInstance));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m.UiProgram);
    glUniform2f(m.UiScreen, static_cast<float>(m.Width), static_cast<float>(m.Height));
    glUniform1i(m.UiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m.UiVao);
    constexpr auto stride = static_cast<GLsizei>(sizeof(UiInstance));
    for (size_t start = 0; start < m.UiUpload.size();) {
        size_t end = start + 1;
        while (end < m.UiUpload.size() && textures[end] == textures[start]) ++end;
        const size_t base = start * sizeof(UiInstance);
        InstanceAttrib(1, 4, stride, base + offsetof(UiInstance, Rect));
        InstanceAttrib(2, 4, stride, base + offsetof(UiInstance, Uv));
        InstanceAttrib(3, 4, stride, base + offsetof(UiInstance, Color));
        InstanceAttrib(4, 4, stride, base + offsetof(UiInstance, Clip));
        InstanceAttrib(5, 1, stride, base + offsetof(UiInstance, Radius));
        glBindTexture(GL_TEXTURE_2D, textures[start]);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(end - start));
        ++_current.DrawCalls;
        start = end;
    }
    _current.UiQuads += static_cast<int>(m.UiUpload.size());
    _current.Instances += static_cast<int>(m.UiUpload.size());
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GLRenderer::EndFrame() {
    Impl& m = *_impl;
    if (!m.FrameOpen) return;
    if (m.MsFbo && !m.DirectResolveRefused) {
        const bool check = !m.DirectResolveChecked;
        if (check)
            while (glGetError() != GL_NO_ERROR) {
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.MsFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, m.Width, m.Height, 0, 0, m.Width, m.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m.DirectResolveChecked = true;
        if (check && glGetError() != GL_NO_ERROR) {
            Log::Info("GLRenderer: the window does not take the multisampled frame; resolving it in between");
            m.DirectResolveRefused = true;
        }
    }
    if (!m.MsFbo || m.DirectResolveRefused) {
        m.Resolve();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.Fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, m.Width, m.Height, 0, 0, m.Width, m.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.FrameOpen = false;
    m.HasFrame = true;
    _stats = _current;
}

bool GLRenderer::Animating() const {
    return std::any_of(_impl->Emitters.begin(), _impl->Emitters.end(),
                       [](const auto& entry) { return !entry.second.Particles.empty(); });
}

GpuMemory GLRenderer::Memory() const {
    const Impl& m = *_impl;
    GpuMemory g;
    const auto width = static_cast<std::size_t>(m.ImageAtlas.Width);
    for (const AtlasPage& page : m.ImageAtlas.Pages) {
        g.Atlas += width * static_cast<std::size_t>(m.ImageAtlas.PageHeight) * 4u;
        g.AtlasUsed += width * static_cast<std::size_t>(page.Top) * 4u;
    }
    for (const auto& [name, t] : m.Textures)
        g.Textures += static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height + 4) * 4u;
    const std::size_t pixel = static_cast<std::size_t>(m.Width) * static_cast<std::size_t>(m.Height) * 4u;
    if (m.FboColor) g.Targets += pixel;
    if (m.FboDepth) g.Targets += pixel;
    if (m.MsColor) g.Targets += pixel * static_cast<std::size_t>(_samples) * 2u;  // colour and depth
    return g;
}

bool GLRenderer::ReadPixels(Image& out) {
    Impl& m = *_impl;
    if (!m.FrameOpen && !m.HasFrame) return false;
    // The multisampled target still holds the last frame until the next one begins.
    GLint previousDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    m.Resolve();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    out.Width = m.Width;
    out.Height = m.Height;
    out.Rgba.resize(static_cast<size_t>(m.Width) * static_cast<size_t>(m.Height) * 4u);
    ++out.Version;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.Fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m.Width, m.Height, GL_RGBA, GL_UNSIGNED_BYTE, out.Rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return glGetError() == GL_NO_ERROR;
}

}  // namespace Engine
