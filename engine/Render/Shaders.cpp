/*
 * Holds the GLSL text of five shader pairs and turns a pair into a linked GL program. The bodies
 * carry no #version line: Assemble puts the one for the chosen dialect in front, then Compile
 * sends both stages through CompileStage and links them. The attribute locations in the vertex
 * bodies are a contract with the code that fills the vertex buffers. Every `in` a fragment body
 * reads must match an `out` of its vertex body, which GL checks only at link time.
 */
#include "engine/Render/Shaders.h"

#include <epoxy/gl.h>

namespace Engine::Shaders {
namespace {

// ---- lit meshes: soft wrapped sun light, a sky/ground ambient, a glossy highlight, a faint rim and a
// little darkening towards each object's foot so it sits on the ground.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aParams;  // x gloss, y foot darkening, z unlit
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vTint;
out vec3 vParams;
out float vHeight;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // The normal matrix of a rotation times a scale is the model matrix divided by the squared scale,
    // which avoids an inverse per vertex.
    vec3 inv = vec3(1.0 / max(dot(m[0], m[0]), 1e-12), 1.0 / max(dot(m[1], m[1]), 1e-12),
                    1.0 / max(dot(m[2], m[2]), 1e-12));
    vNormal = m * (aNormal * inv);
    vWorld = world.xyz;
    vColor = aColor;
    vTint = aTint;
    vParams = aParams.xyz;
    vHeight = aPosition.y + 0.5;
    gl_Position = uViewProj * world;
}
)";

// The sun term wraps past the terminator: a surface at right angles to the light still gets 0.35 /
// 1.35 = 0.26 of it, and the term reaches 0 at a dot product of -0.35. uLightDir is used as given,
// so it must be a unit vector pointing towards the light. Gloss both tightens the highlight and
// scales it, so gloss 0 has none. vHeight is taken before the model matrix, so full foot darkening
// runs from 0.72 at height 0 to none at 0.55 at any object scale.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vTint;
in vec3 vParams;
in float vHeight;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPos;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 albedo = mix(vColor.rgb, vTint.rgb, vTint.a);
    float wrap = clamp((dot(n, uLightDir) + 0.35) / 1.35, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    float gloss = vParams.x;
    vec3 h = normalize(uLightDir + v);
    float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 90.0, gloss)) * gloss * 0.45;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
    float foot = mix(1.0, mix(0.72, 1.0, smoothstep(0.0, 0.55, vHeight)), vParams.y);
    vec3 color = albedo * (ambient + uLightColor * wrap) * foot + uLightColor * highlight + uSky * rim;
    oColor = vec4(mix(color, albedo, vParams.z), vColor.a);
}
)";

// ---- blob shadows: a rounded rectangle on the ground with a soft edge.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aCenter;
layout(location = 2) in vec3 aAxisX;
layout(location = 3) in vec3 aAxisZ;
layout(location = 4) in vec4 aShape;  // half size x, half size z, softness, opacity
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vec2 c = aCorner * 2.0 - 1.0;
    vec3 world = aCenter + c.x * aAxisX + c.y * aAxisZ;
    vLocal = c * vec2(length(aAxisX), length(aAxisZ));
    vShape = aShape;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// `d` is the signed distance to the rounded outline, negative inside. With half sizes 2 and 1, r
// is 0.5; the point (2, 0) gives q = (0.5, -0.5) and d = 0.5 + 0 - 0.5 = 0, where the shadow has
// half its opacity. The fade reaches `soft` beyond the outline, so the quad's axes must be longer
// than the half sizes by that much or the edge is cut. Softness must be above 0, since smoothstep
// is undefined for equal edges.
constexpr const char* kShadowFragment = R"(
in vec2 vLocal;
in vec4 vShape;
uniform vec3 uShadowColor;
layout(location = 0) out vec4 oColor;
void main() {
    vec2 half_ = vShape.xy;
    float soft = vShape.z;
    float r = min(half_.x, half_.y) * 0.5;
    vec2 q = abs(vLocal) - half_ + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float a = vShape.w * (1.0 - smoothstep(-soft, soft, d));
    if (a <= 0.002) discard;
    oColor = vec4(uShadowColor, a);
}
)";

// ---- sprites: textured quads in their object's x-y plane.
constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aUv;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vUv = mix(aUv.xy, aUv.zw, aCorner);
    vColor = aColor;
    gl_Position = uViewProj * (model * vec4(aCorner - 0.5, 0.0, 1.0));
}
)";

// Discarding nearly clear pixels keeps them from writing depth as well as colour, so a sprite's
// empty corners cannot hide what lies behind them.
constexpr const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.004) discard;
    oColor = c;
}
)";

// ---- particles: round soft dots facing the camera.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aHardness;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
out float vHardness;
void main() {
    vec2 c = aCorner * 2.0 - 1.0;
    vec3 world = aPositionSize.xyz + (c.x * uCameraRight + c.y * uCameraUp) * aPositionSize.w;
    vCorner = c;
    vColor = aColor;
    vHardness = aHardness;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Alpha is full up to the hardness radius and reaches 0 at radius 1, so the quad's corners (radius
// 1.41) are discarded. Hardness 0.5 gives half the alpha at radius 0.75. Hardness must stay below
// 1 for smoothstep to be defined.
constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vHardness;
layout(location = 0) out vec4 oColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(vHardness, 1.0, r));
    if (a <= 0.004) discard;
    oColor = vec4(vColor.rgb, a);
}
)";

// ---- screen quads: pixels with the origin at the bottom left, rounded by a signed distance,
// optionally clipped to a rectangle of the frame.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aRect;
layout(location = 2) in vec4 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aClip;
layout(location = 5) in float aRadius;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vClip;
out vec2 vLocal;
out vec2 vHalf;
out float vRadius;
void main() {
    vec2 p = aRect.xy + aCorner * aRect.zw;
    vUv = mix(aUv.xy, aUv.zw, aCorner);
    vColor = aColor;
    vClip = aClip;
    vHalf = aRect.zw * 0.5;
    vLocal = (aCorner - 0.5) * aRect.zw;
    vRadius = aRadius;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A clip width of 0 or less means no clipping. The clip test uses gl_FragCoord, so the rectangle
// is in framebuffer pixels from the bottom left. The radius is capped at the smaller half size: a
// 40 by 20 quad with radius 30 uses 10 and gets round ends. Alpha falls over one pixel around the
// outline, from 1 at d = -0.5 to 0 at d = 0.5. The texture is sampled for plain fills too, so
// those need a white texel.
constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vClip;
in vec2 vLocal;
in vec2 vHalf;
in float vRadius;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    if (vClip.z > 0.0) {
        vec2 f = gl_FragCoord.xy;
        if (f.x < vClip.x || f.y < vClip.y || f.x > vClip.x + vClip.z || f.y > vClip.y + vClip.w) discard;
    }
    vec4 c = texture(uTexture, vUv) * vColor;
    if (vRadius > 0.0) {
        float r = min(vRadius, min(vHalf.x, vHalf.y));
        vec2 q = abs(vLocal) - vHalf + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (c.a <= 0.002) discard;
    oColor = c;
}
)";

// Appends the driver's message to `log` on failure. GL copies the source text, so the caller's
// string may be a temporary.
bool CompileStage(GLuint shader, const std::string& source, std::string* log) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // Starting from 0 makes a query that sets nothing count as a failed compile.
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    if (log) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string text2(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text2.data());
        *log += text2;
    }
    return false;
}

}  // namespace

Dialect CurrentDialect() { return epoxy_is_desktop_gl() ? Dialect::Desktop33 : Dialect::Es30; }

// GLSL allows only blank space and comments before #version, so it has to come first. ES fragment
// shaders have no default float precision; without the precision lines their float declarations
// would not compile.
std::string Assemble(Dialect dialect, std::string_view body) {
    std::string out = dialect == Dialect::Desktop33 ? "#version 330 core\n"
                                                    : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    out += body;
    return out;
}

// The static is built on first call and lives until exit, so callers may keep the reference. The
// braces fill name, vertex and fragment in that order.
const Program& Mesh() {
    static const Program p{"mesh", kMeshVertex, kMeshFragment};
    return p;
}
const Program& Shadow() {
    static const Program p{"shadow", kShadowVertex, kShadowFragment};
    return p;
}
const Program& Sprite() {
    static const Program p{"sprite", kSpriteVertex, kSpriteFragment};
    return p;
}
const Program& Particle() {
    static const Program p{"particle", kParticleVertex, kParticleFragment};
    return p;
}
const Program& Ui() {
    static const Program p{"ui", kUiVertex, kUiFragment};
    return p;
}

// On success the caller owns the returned program and `log` is left untouched; on failure its
// content is replaced.
unsigned Compile(Dialect dialect, const Program& program, std::string* log) {
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    std::string errors;
    // A failed vertex stage skips the fragment stage, so the log names the first failing stage
    // only.
    const bool ok = CompileStage(vs, Assemble(dialect, program.Vertex), &errors) &&
                    CompileStage(fs, Assemble(dialect, program.Fragment), &errors);
    GLuint id = 0;
    if (ok) {
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        if (!linked) {
            GLint length = 0;
            glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
            std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
            glGetProgramInfoLog(id, length, nullptr, text.data());
            errors += text;
            glDeleteProgram(id);
            id = 0;
        }
    }
    // Both stages go on every path. GL keeps an attached shader alive until its program is
    // deleted, so a linked program is unaffected.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!id && log) *log = std::string(program.Name) + " shader: " + errors;
    return id;
}

}  // namespace Engine::Shaders
