/*
 * Draws the current scenes with OpenGL: a shadow map from the key light, opaque meshes,
 * transparent meshes, particles, then the interface on top. Render drives a frame; RenderScene
 * collects draw items and RenderInterface collects flat triangles, and both reuse the vectors in
 * Impl. Meshes, textures and rasterised labels are uploaded on first use and kept in maps, from
 * which Collect drops stale entries once drawing is over. The passes pass GL state on to each
 * other (depth mask, blending, active texture unit), so their order matters. The GL context must
 * be current for construction, drawing and destruction.
 */
#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Light.h"
#include "engine/render/MeshClosure.h"
#include "engine/render/MipChain.h"
#include "engine/render/Particles.h"
#include "engine/render/Screen.h"
#include "engine/render/SurfaceParams.h"
#include "engine/render/Ui.h"

namespace Engine {
namespace {

// Shader bodies written to compile both as GLSL 3.30 core and GLSL ES 3.00; only the header differs.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMatrix;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_worldPos = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_uv = a_uv;
    gl_Position = u_viewProj * world;
}
)";

// Lights one mesh fragment. The normal is normalised again because interpolation shortens it, and
// it is flipped towards the eye before any lighting uses it. The wrapped diffuse lets light reach
// past the edge: a surface at right angles to the light gets 0.3 / 1.3, about 0.23, and with
// shadows on KeyLight returns 0 there, so the 0.35 floor brings it to about 0.08. Unlit surfaces
// return before all of this, and alpha passes through unchanged for blending.
const char* kMeshFragment = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform int u_hasTexture;
uniform float u_tiling;
uniform int u_mode;          // 0 lit, 1 unlit, 2 metal
uniform float u_gloss;
uniform vec3 u_lightDir;     // direction the light travels
uniform vec3 u_lightColor;
uniform vec3 u_ambient;      // strength of the sky/ground fill
uniform vec3 u_cameraPos;
uniform highp sampler2DShadow u_shadowMap;
uniform int u_hasShadow;
uniform mat4 u_lightViewProj;
uniform float u_shadowTexel;     // one texel of the shadow map, in its [0, 1] coordinates
uniform float u_normalOffset;    // world units the lookup moves along the normal, against acne
out vec4 o_color;

// Share of the key light reaching this point: four taps half a texel apart, each compared bilinearly
// by the sampler (a 3x3-texel filter for four fetches), with a depth bias that grows with the slope.
float KeyLight(vec3 n, float facing) {
    if (u_hasShadow == 0) return 1.0;
    if (facing <= 0.0) return 0.0;  // turned from the light: no lookup needed
    vec4 clip = u_lightViewProj * vec4(v_worldPos + n * u_normalOffset * (1.0 - facing * 0.5), 1.0);
    vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0004 + 0.0012 * (1.0 - facing);
    float sum = 0.0;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            sum += texture(u_shadowMap, vec3(p.xy + (vec2(x, y) - 0.5) * u_shadowTexel, p.z - bias));
    return sum * 0.25;
}

void main() {
    vec4 base = u_color;
    if (u_hasTexture == 1) base *= texture(u_texture, v_uv * u_tiling);
    if (u_mode == 1) { o_color = base; return; }
    vec3 n = normalize(v_normal);
    vec3 toLight = normalize(-u_lightDir);
    vec3 toEye = normalize(u_cameraPos - v_worldPos);
    if (dot(n, toEye) < 0.0) n = -n;  // meshes cut at run time may show their inside
    float facing = max(dot(n, toLight), 0.0);
    float lit = KeyLight(n, facing);
    // Wrapped diffuse keeps the shading soft; the fill comes from a cool sky above and a warm ground below.
    float diffuse = clamp((dot(n, toLight) + 0.3) / 1.3, 0.0, 1.0) * mix(0.35, 1.0, lit);
    vec3 fill = u_ambient * mix(vec3(0.94, 0.85, 0.71), vec3(0.87, 0.91, 1.0), n.y * 0.5 + 0.5);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.18;
    vec3 halfway = normalize(toLight + toEye);
    vec3 rgb;
    if (u_mode == 2) {
        float specular = pow(max(dot(n, halfway), 0.0), 64.0) * u_gloss * 1.6 * lit;
        vec3 sky = mix(vec3(0.25, 0.27, 0.3), vec3(0.95, 0.97, 1.0), n.y * 0.5 + 0.5);
        rgb = base.rgb * (fill * 0.6 + u_lightColor * diffuse * 0.55) + sky * 0.3 * base.rgb + u_lightColor * specular;
    } else {
        float specular = pow(max(dot(n, halfway), 0.0), 12.0 + 60.0 * u_gloss) * u_gloss * 0.7 * lit;
        rgb = base.rgb * (fill + u_lightColor * diffuse) + u_lightColor * specular;
    }
    rgb += rim * base.rgb;
    o_color = vec4(rgb, base.a);
}
)";

// Depth only, from the key light.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_lightViewProj;
uniform mat4 u_model;
void main() { gl_Position = u_lightViewProj * u_model * vec4(a_position, 1.0); }
)";

// The shadow framebuffer has no colour target, so this output is discarded and only the depth
// written by the rasteriser counts.
const char* kShadowFragment = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Flat-coloured, optionally textured triangles: the interface and particles.
const char* kFlatVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

const char* kFlatFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_hasTexture;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (u_hasTexture == 1) c *= texture(u_texture, v_uv);
    o_color = c;
}
)";

// The version directive has to come first in the source, hence a prefix to each body. GLSL ES has
// no default float precision in fragment shaders, so the ES header must declare one.
std::string Header() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
}

// Returns a compiled shader that the caller must delete. On failure the shader is deleted here and
// the driver's log, cut to fit the buffer, travels in the exception with the given name.
GLuint Compile(GLenum type, const std::string& source, const char* name) {
    const GLuint shader = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw EngineError(std::string("shader ") + name + ": " + log);
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, Header() + vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, Header() + fragment, name);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program. Nothing
    // else has to remember the two names after this point.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw EngineError(std::string("shader program ") + name + ": " + log);
    }
    return program;
}

// Every program is linked once the renderer is made: the driver may drop what its compiler keeps
// between compiles (Mesa: its library of built-in functions, several megabytes, a few milliseconds to
// free, so not before the first frame is shown). WebGL has no such call.
void ReleaseShaderCompiler() {
#ifndef __EMSCRIPTEN__
    // OpenGL ES has this call from the start, while desktop GL gained it in 4.1 or through this
    // extension, so an older desktop context must skip it.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility"))
        glReleaseShaderCompiler();
#endif
}

// Nine packed floats. The attribute pointers set up in Impl's constructor rely on this order:
// position at float 0, texture coordinates at 3, colour at 5. Changing a member means changing
// those offsets and the flat vertex shader.
struct FlatVertex {
    float x, y, z, u, v, r, g, b, a;
};

// The GPU copy of a mesh together with what drawing needs to know about it, so the CPU mesh is not
// examined again until its version changes. The weak pointer leaves the mesh's lifetime to its
// owners and lets Collect notice when it is gone.
struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<SubMesh> submeshes;
    Bounds bounds;  // in the mesh's own space
    MeshClosure closure = MeshClosure::Open;
};

struct GpuTexture {
    std::weak_ptr<Texture> source;
    std::uint64_t version = 0;
    GLuint id = 0;
};

struct TextEntry {
    GLuint id = 0;
    int width = 0, height = 0;
    // Frame in which the label was last asked for; Collect measures its age from this.
    std::uint64_t lastFrame = 0;
};

// A run of flat vertices drawn with one texture (0: none).
struct FlatDraw {
    GLuint texture = 0;
    GLint first = 0;
    GLsizei count = 0;
};

// One submesh to draw with one resolved surface. The mesh pointer refers to a node of
// Impl::meshes; map nodes do not move when others are inserted, so it survives later uploads in
// the same frame. It must not be used after Collect, which may erase the node.
struct DrawItem {
    const GpuMesh* mesh;
    SubMesh range;
    SurfaceParams surface;
    Matrix4 model;
    float depth;  // distance to the camera, for sorting transparent items
    bool castsShadow;
    // The mesh is closed and every part of it is drawn opaque: its faces turned away cannot be seen.
    bool closedOpaque;
};

// The world box around a mesh drawn with `model`.
Bounds WorldBounds(const Bounds& b, const Matrix4& model) {
    // The box starts inside out, so the first corner sets both ends. The three low bits of c
    // choose min or max per axis: c = 5 takes max x, min y, max z. All eight corners are needed
    // because a rotation can make any of them the extreme one.
    Bounds out{Vector3(1e30f), Vector3(-1e30f)};
    for (int c = 0; c < 8; ++c) {
        const Vector3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
        const Vector3 w = Vector3(model * Vector4(corner, 1));
        out.min = glm::min(out.min, w);
        out.max = glm::max(out.max, w);
    }
    return out;
}

// Skips the faces of closed opaque meshes that turn away from the viewer, which lie behind the near
// ones: half the triangles a software driver sets up and keeps binned, and the picture is the same.
// Only the state changes that a draw needs are made.
class FaceCulling {
public:
    // Puts back GL's defaults, culling off and counter-clockwise fronts, so that later passes,
    // which draw flat quads and open meshes, are not culled. The object must therefore go out of
    // scope before such drawing starts.
    ~FaceCulling() {
        glDisable(GL_CULL_FACE);
        if (!frontCcw_) glFrontFace(GL_CCW);
    }
    FaceCulling() = default;
    FaceCulling(const FaceCulling&) = delete;
    FaceCulling& operator=(const FaceCulling&) = delete;
    // `viewProj` maps the world to clip space the usual GL way (the depth axis turned), so a mesh that
    // winds counter-clockwise outside shows those faces counter-clockwise, unless a mirror flips it.
    void For(const DrawItem& item, const Matrix4& viewProj, bool allowed) {
        const bool cull = allowed && item.closedOpaque;
        if (cull != enabled_) {
            (cull ? glEnable : glDisable)(GL_CULL_FACE);
            enabled_ = cull;
        }
        // With culling off the winding has no effect, so a pending change of front face waits
        // until a mesh needs it.
        if (!cull) return;
        // The sign tells whether the whole mapping reverses winding. The light's lookAt and ortho
        // pair has a negative determinant, so an unmirrored model counts as not mirrored there.
        // The camera's view flips Z once more, which makes the determinant positive: a
        // counter-clockwise closed mesh then shows its outer faces clockwise, and GL_CW becomes
        // the front. A model with a negative scale on one axis reverses either case.
        const bool mirrored = glm::determinant(glm::mat3(viewProj * item.model)) > 0;
        const bool frontCcw = (item.mesh->closure == MeshClosure::ClosedCounterClockwise) != mirrored;
        if (frontCcw != frontCcw_) {
            glFrontFace(frontCcw ? GL_CCW : GL_CW);
            frontCcw_ = frontCcw;
        }
    }

private:
    // A copy of the GL state, correct only if GL is at its defaults when the object is made and
    // nothing else changes culling while it lives.
    bool enabled_ = false, frontCcw_ = true;
};

// Side of the square shadow map, in texels.
constexpr int kShadowSize = 1024;

}  // namespace

// Owns the GL objects and the per-frame working lists. The maps are keyed by raw address for
// meshes and textures and by content for labels.
struct GlRenderer::Impl {
    GLuint meshProgram = 0, flatProgram = 0, shadowProgram = 0;
    GLuint shadowFbo = 0, shadowMap = 0;
    GLuint flatVao = 0, flatVbo = 0;
    std::map<const Mesh*, GpuMesh> meshes;
    std::map<const Texture*, GpuTexture> textures;
    std::map<std::string, TextEntry> texts;
    TextRasterizer rasterizer;
    std::uint64_t frame = 0;
    // Reused every frame, so drawing does not churn the heap.
    std::vector<DrawItem> opaque, transparent;
    std::vector<const ParticleBurst*> bursts;
    std::vector<FlatVertex> quads;
    std::vector<FlatDraw> flatDraws;
    // Held for the renderer's lifetime, so the weak pointer in its texture entry does not expire
    // and Collect keeps the GPU copy.
    std::shared_ptr<Texture> dropTexture;

    // A soft white disc: round particles are quads drawn through it.
    const std::shared_ptr<Texture>& DropTexture() {
        if (!dropTexture) {
            constexpr int kSize = 32;
            dropTexture = std::make_shared<Texture>("ParticleDrop", kSize, kSize, [](std::vector<std::uint8_t>& px) {
                for (int y = 0; y < kSize; ++y)
                    for (int x = 0; x < kSize; ++x) {
                        // Pixel centres are mapped to -1..1 on both axes: column 0 lands at 0.5 /
                        // 32 * 2 - 1 = -0.96875. The factor 6 keeps the disc solid out to 5/6 of
                        // the radius and fades it to nothing at 1; at a distance of 0.9 the alpha
                        // is about 0.6.
                        const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
                        const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 6.0f, 0.0f, 1.0f);
                        std::uint8_t* p = &px[static_cast<std::size_t>(y * kSize + x) * 4];
                        // White leaves the particle's vertex colour unchanged when the shader
                        // multiplies the two.
                        p[0] = p[1] = p[2] = 255;
                        p[3] = static_cast<std::uint8_t>(edge * 255);
                    }
            });
        }
        return dropTexture;
    }
    std::string textKey;

    // Links the three programs first, so a shader error throws before any texture or buffer is
    // made. The shadow target and the flat vertex layout are then set up once and reused every
    // frame.
    explicit Impl(const GlRendererDef& def) : rasterizer(def.fontDirectory) {
        meshProgram = Link(kMeshVertex, kMeshFragment, "mesh");
        flatProgram = Link(kFlatVertex, kFlatFragment, "flat");
        shadowProgram = Link(kShadowVertex, kShadowFragment, "shadow");
        // A depth texture compared in the sampler (hardware filtering of the comparison): core in
        // OpenGL ES 3.0 and WebGL 2 as well. Sixteen bits resolve the fitted light box far finer than
        // the comparison's bias, at half the memory of 24 (a software driver keeps it in its heap).
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Comparison mode makes the sampler return how much of the neighbourhood passes the depth
        // test instead of a depth; sampler2DShadow in the mesh shader requires it. Together with
        // linear filtering, a lookup blends several comparisons.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        const GLenum none = GL_NONE;
        // With depth as the only attachment there is no colour buffer to write or read. Both are
        // set to none, as desktop GL may otherwise treat the framebuffer as incomplete.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenVertexArrays(1, &flatVao);
        glGenBuffers(1, &flatVbo);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        const auto stride = static_cast<GLsizei>(sizeof(FlatVertex));
        // The array pointers remember the buffer bound at the time of the call, so flatVbo has to
        // be bound before them. Later uploads refill that same buffer and need not repeat this
        // setup.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
        glBindVertexArray(0);
    }

    ~Impl() {
        for (auto& [k, m] : meshes) Release(m);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
        glDeleteBuffers(1, &flatVbo);
        glDeleteVertexArrays(1, &flatVao);
        glDeleteProgram(meshProgram);
        glDeleteProgram(flatProgram);
        glDeleteProgram(shadowProgram);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowMap);
    }

    // The key light's view and projection, fitted around what casts shadows inside the light's area.
    static bool FitShadow(const std::vector<DrawItem>& items, const Light& light, Matrix4& out, Bounds& box) {
        // The bounds start inside out. If nothing casts a shadow they stay so, the test below
        // fails, and the scene is drawn without a shadow map.
        Vector3 lo(1e30f), hi(-1e30f);
        for (const DrawItem& item : items) {
            if (!item.castsShadow) continue;
            const Bounds b = WorldBounds(item.mesh->bounds, item.model);
            lo = glm::min(lo, b.min);
            hi = glm::max(hi, b.max);
        }
        // Clipping to the light's area keeps a far-flung caster from stretching the map and
        // coarsening every shadow. A result that is empty or flat on some axis returns false, and
        // then neither output is written.
        lo = glm::max(lo, light.shadowAreaMin);
        hi = glm::min(hi, light.shadowAreaMax);
        if (lo.x >= hi.x || lo.y >= hi.y || lo.z >= hi.z) return false;
        box = {lo, hi};
        const Vector3 dir = light.Direction();
        const Vector3 centre = (lo + hi) * 0.5f;
        // lookAt needs an up vector that is not parallel to the view direction. For a light
        // shining almost straight down or up, Y would give a zero cross product, so Z stands in.
        const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        const Matrix4 view = glm::lookAt(centre - dir, centre, up);
        // The box is measured again in light space to get a tight orthographic frame. View space
        // looks down -Z, so the nearest corner has the largest z and the signs swap: z from -11 to
        // 9 gives a near plane of -10 and a far plane of 12, one unit spare at each end. A
        // negative near distance is fine for an orthographic projection.
        Vector3 vlo(1e30f), vhi(-1e30f);
        for (int c = 0; c < 8; ++c) {
            const Vector3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
            const Vector3 v = Vector3(view * Vector4(corner, 1));
            vlo = glm::min(vlo, v);
            vhi = glm::max(vhi, v);
        }
        // Depth reaches a little beyond the box so nothing at its faces is clipped.
        out = glm::ortho(vlo.x, vhi.x, vlo.y, vhi.y, -vhi.z - 1.0f, -vlo.z + 1.0f) * view;
        return true;
    }

    // Fills the shadow map from the opaque list, so transparent surfaces cast no shadow.
    // RenderScene must have filled that list and FitShadow must have returned true. The default
    // framebuffer and the screen's viewport are restored at the end; the program and depth
    // settings are not.
    void RenderShadowMap(const Matrix4& lightViewProj, const Bounds& lightBox) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        // glClear obeys the depth mask, so writing has to be on before the clear or old depths
        // would remain.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Pushes the stored depth slightly away from the light, more on steep faces, so that lit
        // surfaces do not shadow themselves. It works together with the bias in KeyLight; raising
        // either too far detaches shadows from their casters.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
        const GLint model = glGetUniformLocation(shadowProgram, "u_model");
        FaceCulling culling;
        for (const DrawItem& item : opaque) {
            if (!item.castsShadow) continue;
            // A mesh reaching out of the light's box may be clipped by its near plane: drawn whole.
            const Bounds b = WorldBounds(item.mesh->bounds, item.model);
            culling.For(item, lightViewProj, glm::all(glm::greaterThanEqual(b.min, lightBox.min)) &&
                                                 glm::all(glm::lessThanEqual(b.max, lightBox.max)));
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
            glBindVertexArray(item.mesh->vao);
            // The last argument is a byte offset into the bound element buffer, not a pointer: a
            // submesh starting at index 300 begins at byte 1200.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.range.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.range.indexStart) * sizeof(std::uint32_t)));
        }
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, Screen::Width(), Screen::Height());
    }

    // GL ignores the name 0, and clearing the names makes Upload treat the entry as new if it is
    // used again.
    static void Release(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
        m.vao = m.vbo = m.ebo = 0;
    }

    // Returns the GPU copy of a mesh, uploading it when it is new, has changed version, or has
    // taken over the address of a freed one. A stale entry keeps its GL names and only has its
    // contents replaced. The result points into the map and holds until Collect erases the entry.
    const GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh) {
        GpuMesh& g = meshes[mesh.get()];
        // A freed mesh's address may be reused by a new one: the weak pointer tells them apart.
        if (g.vao && g.source.lock() == mesh && g.version == mesh->Version()) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ebo);
        }
        g.source = mesh;
        g.version = mesh->Version();
        g.submeshes = mesh->SubMeshesOrWhole();
        g.bounds = mesh->ComputeBounds();
        g.closure = ClosureOf(*mesh);
        std::vector<float> data;
        data.reserve(mesh->positions.size() * 8);
        // Interleaves eight floats per vertex: position, normal, texture coordinates. The position
        // count decides the vertex count; shorter normal or uv arrays are filled up with an upward
        // normal and a zero coordinate, so the stride holds for every vertex.
        for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
            const Vector3 p = mesh->positions[i];
            const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3(0, 1, 0);
            const Vector2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vector2(0, 0);
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        // The element buffer binding is stored in the vertex array, unlike the array buffer
        // binding. It must be made while g.vao is bound, and draws then need only bind the vertex
        // array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                     mesh->indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        return &g;
    }

    // Returns the GL name of a texture, uploading it when it is new or changed. An upload leaves
    // the texture bound to the active unit, but a cache hit binds nothing, so callers must bind
    // the returned name themselves.
    GLuint Upload(const std::shared_ptr<Texture>& tex) {
        GpuTexture& g = textures[tex.get()];
        if (g.id && g.source.lock() == tex && g.version == tex->Version()) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        g.source = tex;
        g.version = tex->Version();
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->Width(), tex->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex->Pixels().data());
        // The smaller levels are built here, not by glGenerateMipmap (see MipChain.h).
        const int levels = MipLevelsBelow(tex->Width(), tex->Height());
        // Only the size matters at first: level 1 is reduced from the texture's own pixels, and
        // each later one from the level before it.
        MipLevel level{tex->Width(), tex->Height(), {}};
        const std::uint8_t* above = tex->Pixels().data();
        for (int i = 1; i <= levels; ++i) {
            // `above` points into level.pixels from the second pass on. The call finishes reading
            // it before the assignment replaces the buffer, so the pointer has to be refreshed
            // right after.
            level = HalveRgba(above, level.width, level.height);
            above = level.pixels.data();
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, above);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Tells GL where the chain ends. With a mipmapped filter, a chain that lacks a level it is
        // expected to have makes the texture incomplete and unusable for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Has to come after the last read of Pixels(), which the base level and the first
        // reduction both use.
        tex->ReleasePixels();  // the driver has its own copy
        return g.id;
    }

    // Drops GPU copies whose CPU data is gone, and labels not drawn for a while.
    void Collect() {
        // Runs after drawing, because draw items and text entries point into these maps. erase
        // returns the next iterator, so only the other branch advances.
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                Release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.source.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = texts.begin(); it != texts.end();) {
            // A label last drawn in frame 10 survives through frame 130 and is dropped in frame
            // 131. The delay spares labels that are hidden briefly from being rasterised again.
            if (frame - it->second.lastFrame > 120) {
                glDeleteTextures(1, &it->second.id);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Marks the vertices from `first` to the end of `quads` for drawing with `texture`, joining the previous
    // run when it has the same texture.
    void QueueFlat(GLuint texture, std::size_t first) {
        // Runs are joined only when they touch, so drawing order is kept. A run of 6 vertices from
        // 0 followed by 6 from index 6 with the same texture becomes one run of 12; a different
        // texture in between starts a new one.
        const auto count = static_cast<GLsizei>(quads.size() - first);
        if (!flatDraws.empty() && flatDraws.back().texture == texture &&
            static_cast<std::size_t>(flatDraws.back().first + flatDraws.back().count) == first) {
            flatDraws.back().count += count;
            return;
        }
        flatDraws.push_back({texture, static_cast<GLint>(first), count});
    }

    // Draws the queued runs of `quads` in order, uploaded in one go: a buffer upload per run made the
    // driver allocate and free storage for every label and image of every frame.
    void DrawQueuedFlat(const Matrix4& mvp) {
        // `mvp` takes the queued positions to clip space: the camera's matrix for particles, the
        // pixel projection for the interface. Blending and depth state are left as the caller set
        // them.
        if (!quads.empty() && !flatDraws.empty()) {
            glUseProgram(flatProgram);
            glUniformMatrix4fv(glGetUniformLocation(flatProgram, "u_mvp"), 1, GL_FALSE, glm::value_ptr(mvp));
            glUniform1i(glGetUniformLocation(flatProgram, "u_texture"), 0);
            const GLint hasTexture = glGetUniformLocation(flatProgram, "u_hasTexture");
            glActiveTexture(GL_TEXTURE0);
            glBindVertexArray(flatVao);
            glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(FlatVertex)), quads.data(), GL_STREAM_DRAW);
            for (const FlatDraw& d : flatDraws) {
                // Texture 0 means plain vertex colour, and the flag stops the shader from
                // sampling.
                glUniform1i(hasTexture, d.texture ? 1 : 0);
                glBindTexture(GL_TEXTURE_2D, d.texture);
                glDrawArrays(GL_TRIANGLES, d.first, d.count);
            }
            glBindVertexArray(0);
        }
        // Emptied even when nothing was drawn, so leftovers cannot leak into the next pass. clear
        // keeps the capacity for the next frame.
        quads.clear();
        flatDraws.clear();
    }

    // Appends two triangles that share the diagonal from (x0, y0) to (x1, y1). The pair u0, v0
    // belongs to the corner at r.x, r.y; swapping v0 and v1 turns the image upside down, which
    // labels use.
    static void Quad(std::vector<FlatVertex>& out, const Rect& r, const Color& c, float u0, float v0, float u1, float v1) {
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        out.push_back({x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a});
        out.push_back({x1, y0, 0, u1, v0, c.r, c.g, c.b, c.a});
        out.push_back({x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a});
        out.push_back({x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a});
        out.push_back({x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a});
        out.push_back({x0, y1, 0, u0, v1, c.r, c.g, c.b, c.a});
    }

    // Draws the world as `camera` sees it, which must not be null. Components are first sorted
    // into opaque items, transparent items and particle bursts, because the shadow map needs the
    // complete opaque list before the first mesh is drawn. Depth writes are back on when it
    // returns.
    void RenderScene(const SceneManager& scenes, const Camera* camera) {
        // The shake is applied in view space with the sign reversed: moving the camera right
        // shifts the scene left. `eye` stays unshaken, so depth sorting and highlights ignore the
        // offset.
        const Vector2 shake = CameraShake::OffsetAt(Time::UnscaledTime());
        const Matrix4 view = glm::translate(Matrix4(1), Vector3(-shake.x, -shake.y, 0)) * camera->ViewMatrix();
        const Matrix4 viewProj = camera->ProjectionMatrix() * view;
        const Vector3 eye = camera->GetTransform().Position();
        const Light* light = Light::FirstIn(scenes);
        const Vector3 lightDir = light ? light->Direction() : glm::normalize(Vector3(-0.3f, -1.0f, 0.5f));
        const Color lc = light ? light->color : Color::White();
        const float li = light ? light->intensity : 1.0f;
        const Color amb = light ? light->ambient : Color{0.35f, 0.35f, 0.4f, 1};

        opaque.clear();
        transparent.clear();
        bursts.clear();
        scenes.ForEachComponent([&](Component& c) {
            if (auto* burst = dynamic_cast<ParticleBurst*>(&c)) {
                if (burst->IsActiveAndEnabled() && burst->IsPlaying()) bursts.push_back(burst);
                return true;
            }
            auto* renderer = dynamic_cast<MeshRenderer*>(&c);
            // The check for empty materials also protects the index below, where size() - 1 would
            // wrap round to a huge value.
            if (!renderer || !renderer->IsActiveAndEnabled() || !renderer->visible || renderer->materials.empty())
                return true;
            const auto* filter = renderer->GetEntity().GetComponent<MeshFilter>();
            if (!filter || !filter->GetMesh() || filter->GetMesh()->indices.empty()) return true;
            const GpuMesh* gpu = Upload(filter->GetMesh());
            const Matrix4 model = renderer->GetTransform().LocalToWorldMatrix();
            // Measured to the mesh's origin, the translation column of its matrix, so transparent
            // items are ordered as whole objects and not by triangle.
            const float depth = glm::length(Vector3(model[3]) - eye);
            // A part left undrawn or see-through would show the inside of the rest.
            bool closedOpaque = gpu->closure != MeshClosure::Open;
            const std::size_t first = opaque.size();
            for (std::size_t i = 0; i < gpu->submeshes.size(); ++i) {
                // The last material serves any submeshes beyond the list: with two materials and
                // four submeshes the picks are 0, 1, 1, 1.
                const auto& material = renderer->materials[std::min(i, renderer->materials.size() - 1)];
                if (!material) {
                    closedOpaque = false;
                    continue;
                }
                DrawItem item{gpu, gpu->submeshes[i], ResolveSurface(*material), model, depth, renderer->castShadows, false};
                // Alpha just under 1 from rounding still counts as opaque and keeps its depth
                // writes and shadow.
                const bool seeThrough = item.surface.color.a < 0.999f;
                closedOpaque = closedOpaque && !seeThrough;
                (seeThrough ? transparent : opaque).push_back(std::move(item));
            }
            // Set only after every submesh has been seen, since a later one may turn out missing
            // or see-through. The items from `first` on are exactly the ones this renderer added.
            for (std::size_t i = first; i < opaque.size(); ++i) opaque[i].closedOpaque = closedOpaque;
            return true;
        });
        // Farthest first: blending needs what lies behind to be in the picture already, and these
        // items write no depth that could sort them out.
        std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
        Matrix4 lightViewProj(1);
        Bounds lightBox;
        // The box is filled only when FitShadow succeeds, and only then is it read. Without
        // shadows the identity matrix is still uploaded, but the shader skips the lookup.
        const bool shadowed = light && light->shadows && FitShadow(opaque, *light, lightViewProj, lightBox);
        if (shadowed) RenderShadowMap(lightViewProj, lightBox);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(meshProgram);
        auto loc = [this](const char* name) { return glGetUniformLocation(meshProgram, name); };
        glUniformMatrix4fv(loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3f(loc("u_lightDir"), lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(loc("u_lightColor"), lc.r * li, lc.g * li, lc.b * li);
        glUniform3f(loc("u_ambient"), amb.r, amb.g, amb.b);
        glUniform3f(loc("u_cameraPos"), eye.x, eye.y, eye.z);
        glUniform1i(loc("u_texture"), 0);
        // The shadow sampler gets its own unit even when shadows are off, because GL rejects a
        // draw in which samplers of different types share one.
        glUniform1i(loc("u_shadowMap"), 1);
        glUniform1i(loc("u_hasShadow"), shadowed ? 1 : 0);
        glUniformMatrix4fv(loc("u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glUniform1f(loc("u_shadowTexel"), 1.0f / static_cast<float>(kShadowSize));
        glUniform1f(loc("u_normalOffset"), 0.02f);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        // Unit 0 is made active again, so that texture uploads during the draws bind there and
        // leave the shadow map in place on unit 1.
        glActiveTexture(GL_TEXTURE0);
        auto draw = [&](const DrawItem& item) {
            const SurfaceParams& s = item.surface;
            glUniformMatrix4fv(loc("u_model"), 1, GL_FALSE, glm::value_ptr(item.model));
            // The inverse transpose keeps normals at right angles to their surface under uneven
            // scale: a model scaled by (2, 1, 1) scales its normals by (0.5, 1, 1). The shader
            // restores their length.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
            glUniformMatrix3fv(loc("u_normalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
            glUniform4f(loc("u_color"), s.color.r, s.color.g, s.color.b, s.color.a);
            glUniform1i(loc("u_mode"), s.shader == ShaderKind::Unlit || s.shader == ShaderKind::Interface ? 1
                                       : s.shader == ShaderKind::Metal                                   ? 2
                                                                                                         : 0);
            glUniform1f(loc("u_gloss"), s.glossiness);
            glUniform1f(loc("u_tiling"), s.tiling);
            glActiveTexture(GL_TEXTURE0);
            glUniform1i(loc("u_hasTexture"), s.texture ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, s.texture ? Upload(s.texture) : 0);
            glBindVertexArray(item.mesh->vao);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.range.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.range.indexStart) * sizeof(std::uint32_t)));
        };
        glDisable(GL_BLEND);
        {
            // Nor from inside a mesh's box (the near plane may cut it open) or beyond the far plane.
            const float nearReach = camera->nearClip * 2;
            // Lives in its own block so that culling is switched off again before the transparent
            // items are drawn.
            FaceCulling culling;
            for (const DrawItem& item : opaque) {
                const Bounds b = WorldBounds(item.mesh->bounds, item.model);
                // The eye has to clear the box by twice the near distance, because the corners of
                // the near plane lie farther away than its centre. With a 60 degree view at 16:9
                // and a near distance of 0.1 they are about 0.155 away, inside the margin of 0.2.
                const bool outside = glm::any(glm::lessThan(eye, b.min - nearReach)) || glm::any(glm::greaterThan(eye, b.max + nearReach));
                // Takes the larger distance on each axis, which gives the box corner farthest from
                // the eye. If even that is nearer than farClip, the far plane cannot cut the mesh
                // open and show its inside.
                const Vector3 farCorner = glm::max(glm::abs(b.min - eye), glm::abs(b.max - eye));
                culling.For(item, viewProj, outside && glm::length(farCorner) < camera->farClip);
                draw(item);
            }
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still tested against opaque depth but write none, so one does
        // not hide another that is drawn later. The particles below rely on this state too.
        glDepthMask(GL_FALSE);
        for (const DrawItem& item : transparent) draw(item);
        glBindVertexArray(0);

        // Particles: camera-facing quads.
        quads.clear();
        flatDraws.clear();
        const Vector3 right = camera->GetTransform().Right(), up = camera->GetTransform().Up();
        static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const ParticleBurst* burst : bursts) {
            const std::size_t first = quads.size();
            const bool round = burst->shape == ParticleShape::Round;
            for (const Particle& p : burst->Particles()) {
                const Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
                // `size` is the full side of the quad, hence the halves above. The corners run
                // round the quad from the lower left, and the index list splits them along the
                // diagonal from 0 to 2.
                const Vector3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
                for (int k : {0, 1, 2, 0, 2, 3})
                    quads.push_back({corners[k].x, corners[k].y, corners[k].z, kCornerUv[k][0], kCornerUv[k][1], p.color.r,
                                     p.color.g, p.color.b, p.color.a});
            }
            // A burst without particles queues nothing. Square particles use texture 0, and
            // neighbouring bursts of the same shape merge into one draw.
            if (quads.size() > first) QueueFlat(round ? Upload(DropTexture()) : 0, first);
        }
        DrawQueuedFlat(viewProj);
        // Without this a later depth clear would have no effect.
        glDepthMask(GL_TRUE);
    }

    // Appends a number to the text key in its shortest exact form.
    template <typename T>
    void AppendToKey(T value, char separator) {
        // Large enough for the shortest form of a float and for the integers passed here; to_chars
        // adds no terminator, so the returned end marks the length.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        textKey.append(buffer, end);
        textKey.push_back(separator);
    }

    // Finds or makes the bitmap texture for a label. The key holds everything passed to the
    // rasteriser, so equal labels share one texture and a changed label gets a new one. Returns
    // null when there is nothing to draw; otherwise the entry stays valid until Collect.
    const TextEntry* TextTexture(const Label& label, float scale, int maxWidth) {
        const std::vector<TextRun> runs = label.Runs();
        if (runs.empty()) return nullptr;
        textKey.clear();
        // For scale 1.5, alignment 1, no width limit and a white, plain "Hi" of size 24, the key
        // reads 1.5|1|0|1,1,1,1,24,0,2:Hi|. Anything new that affects the bitmap must be added
        // here, or labels that differ in it would share a texture.
        AppendToKey(scale, '|');
        AppendToKey(static_cast<int>(label.alignment), '|');
        AppendToKey(maxWidth, '|');
        for (const TextRun& r : runs) {
            for (const float channel : {r.style.color.r, r.style.color.g, r.style.color.b, r.style.color.a}) AppendToKey(channel, ',');
            AppendToKey(r.style.size, ',');
            AppendToKey(r.style.bold ? 1 : 0, ',');
            AppendToKey(r.text.size(), ':');  // the length keeps texts holding separators apart
            textKey += r.text;
            textKey.push_back('|');
        }
        TextEntry& entry = texts.try_emplace(textKey).first->second;
        entry.lastFrame = frame;
        if (!entry.id) {
            const Bitmap bitmap = rasterizer.Render(runs, scale, static_cast<int>(label.alignment), maxWidth);
            if (bitmap.width == 0) return nullptr;
            glGenTextures(1, &entry.id);
            glBindTexture(GL_TEXTURE_2D, entry.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         bitmap.pixels.data());
            // Only one level is uploaded, so the minifying filter must not be a mipmapped one,
            // which is GL's default.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            entry.width = bitmap.width;
            entry.height = bitmap.height;
        }
        return &entry;
    }

    // A rounded rectangle as triangles with a soft rim: its colour inside, fading to nothing over
    // `feather` pixels across the outline (an edge without multisampling would be jagged).
    static void RoundedShape(std::vector<FlatVertex>& out, const Rect& r, float radius, float feather, const Color& c) {
        constexpr int kCornerSteps = 8;
        // Limits the corners to half the shorter side, so they cannot overlap: a 100 by 20
        // rectangle asked for radius 30 gets 10 and becomes a pill.
        radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
        const float half = feather * 0.5f;
        // The fade straddles the outline: radius 8 with a feather of 1.5 is solid up to 7.25 from
        // the corner's centre and gone at 8.75. A radius smaller than half the feather would make
        // the inner one negative, hence the floor at 0.
        const float inner = std::max(radius - half, 0.0f), outer = radius + half;
        // Ordered by quadrant to match the angles below: upper right, upper left, lower left,
        // lower right, with y pointing up.
        const Vector2 centres[4] = {{r.x + r.width - radius, r.y + r.height - radius}, {r.x + radius, r.y + r.height - radius},
                                    {r.x + radius, r.y + radius}, {r.x + r.width - radius, r.y + radius}};
        std::vector<Vector2> dirs;
        std::vector<int> corner;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= kCornerSteps; ++i) {
                // Each corner sweeps a quarter turn in eight steps: k = 1, i = 4 gives 1.5 quarter
                // turns, or 135 degrees. Neighbouring corners repeat the angle where they meet but
                // use different centres, and the segment between those two points forms the
                // straight side.
                const float a = (static_cast<float>(k) + static_cast<float>(i) / kCornerSteps) * 1.5707964f;
                dirs.push_back({std::cos(a), std::sin(a)});
                corner.push_back(k);
            }
        const Vector2 mid{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        const auto vertex = [&](const Vector2& p, float alpha) {
            out.push_back({p.x, p.y, 0, 0, 0, c.r, c.g, c.b, c.a * alpha});
        };
        const std::size_t n = dirs.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Wraps from the last direction to the first to close the outline.
            const std::size_t j = (i + 1) % n;
            const Vector2 in0 = centres[corner[i]] + dirs[i] * inner, in1 = centres[corner[j]] + dirs[j] * inner;
            const Vector2 out0 = centres[corner[i]] + dirs[i] * outer, out1 = centres[corner[j]] + dirs[j] * outer;
            // Each segment adds one solid triangle from the middle and two that fade across the
            // rim. With 36 directions that makes 324 vertices for a shape.
            vertex(mid, 1), vertex(in0, 1), vertex(in1, 1);
            vertex(in0, 1), vertex(out0, 0), vertex(out1, 0);
            vertex(in0, 1), vertex(out1, 0), vertex(in1, 1);
        }
    }

    // Draws images and labels over the scene in pixels, with y up from the bottom edge. There is
    // no depth test, so the order in which components are visited decides what covers what; the
    // batching in QueueFlat keeps that order.
    void RenderInterface(const SceneManager& scenes) {
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        const Matrix4 ortho = glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        quads.clear();
        flatDraws.clear();
        scenes.ForEachComponent([&](Component& c) {
            auto* graphic = dynamic_cast<Graphic*>(&c);
            if (!graphic || !graphic->IsActiveAndEnabled()) return true;
            const auto* rt = graphic->GetEntity().GetComponent<RectTransform>();
            if (!rt) return true;
            const float alpha = rt->InheritedAlpha();
            if (alpha <= 0.0f) return true;
            const Rect rect = rt->ScreenRect();
            const float units = CanvasScaleOf(graphic->GetEntity()) * rt->InheritedScale();  // pixels per canvas unit
            const std::size_t first = quads.size();
            if (auto* image = dynamic_cast<Image*>(graphic)) {
                const Rect filled = image->FilledRect(rect);
                if (filled.width <= 0 || filled.height <= 0) return true;
                Color color = image->color;
                color.a *= alpha;
                const float radius = image->cornerRadius * units;
                if (image->shadow) {
                    // Below and a little larger: a soft contact shadow, as if lit from above.
                    const float drop = 5 * units, blur = 12 * units;
                    // At one pixel per unit the shadow drops 5 pixels and fades over 12, half of
                    // that outside its outline. It therefore shows up to 11 pixels below the image
                    // and 1 above. Its alpha follows the image's, so both fade together.
                    RoundedShape(quads, {filled.x, filled.y - drop, filled.width, filled.height}, radius + blur * 0.25f, blur,
                                 {0, 0, 0, 0.28f * color.a});
                }
                if (radius > 0 && !image->texture) {
                    RoundedShape(quads, filled, radius, 1.5f, color);
                } else {
                    // A partly filled image shows part of its texture instead of squeezing it: 50
                    // of 200 pixels filled gives a uMax of 0.25.
                    const float uMax = rect.width > 0 ? filled.width / rect.width : 1;
                    Quad(quads, filled, color, 0, 0, uMax, 1);
                }
                QueueFlat(image->texture ? Upload(image->texture) : 0, first);
            } else if (auto* label = dynamic_cast<Label*>(graphic)) {
                // Laid out at the canvas's scale; a scaled element draws that text scaled, so motion
                // does not make new text every frame.
                const float motionScale = rt->InheritedScale();
                // Takes the motion scale back out of the width: 150 pixels at scale 1.5 are laid
                // out as 100. The lower limit avoids dividing by zero while an element is scaled
                // down to nothing.
                const float laidOutWidth = rect.width / std::max(motionScale, 1e-3f);
                float textScale = CanvasScaleOf(label->GetEntity());
                if (label->shrinkToFit) textScale = rasterizer.ScaleToFit(label->Runs(), textScale, laidOutWidth);
                const int wrapWidth = label->wrap ? static_cast<int>(std::floor(laidOutWidth)) : 0;
                const TextEntry* text = TextTexture(*label, textScale, std::max(0, wrapWidth));
                if (!text) return true;
                // Only here does the motion scale enter. Colours are already in the bitmap, so the
                // quad is white and carries just the inherited alpha, and a fading label keeps its
                // texture.
                const float tw = static_cast<float>(text->width) * motionScale, th = static_cast<float>(text->height) * motionScale;
                float x = rect.x;
                if (label->alignment == TextAlignment::Center) x = rect.x + (rect.width - tw) * 0.5f;
                if (label->alignment == TextAlignment::Right) x = rect.x + rect.width - tw;
                const float y = rect.y + (rect.height - th) * 0.5f;
                // Whole pixels keep glyphs sharp; the bitmap's first row is its top, hence v runs 1 to 0.
                Quad(quads, {std::round(x), std::round(y), tw, th}, {1, 1, 1, alpha}, 0, 1, 1, 0);
                QueueFlat(text->id, first);
            }
            return true;
        });
        DrawQueuedFlat(ortho);
    }
};

GlRenderer::GlRenderer(GlRendererDef def) : impl_(std::make_unique<Impl>(def)) {}
// Defined where Impl is complete, as the unique_ptr needs in order to delete it.
GlRenderer::~GlRenderer() = default;

// Draws one frame into the default framebuffer; a current Runtime is required. Without a camera
// the screen is cleared to a dark colour and the interface is still drawn. The frame counter goes
// up first, so labels used in this frame carry its number when Collect compares ages.
void GlRenderer::Render() {
    Impl& im = *impl_;
    ++im.frame;
    if (im.frame == 2) ReleaseShaderCompiler();
    const SceneManager& scenes = Runtime::Current().Scenes();
    glViewport(0, 0, Screen::Width(), Screen::Height());
    const Camera* camera = Camera::MainIn(scenes);
    const Color bg = camera ? camera->backgroundColor : Color{0.05f, 0.05f, 0.07f, 1};
    // The depth part of the clear works only while depth writes are on.
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) im.RenderScene(scenes, camera);
    im.RenderInterface(scenes);
    im.Collect();
}

// Returns the framebuffer bound for reading as RGBA, top row first. GL delivers the bottom row
// first, so the rows are copied in reverse: with a height of 3, output row 0 comes from raw row 2.
Bitmap GlRenderer::ReadPixels() const {
    Bitmap out;
    out.width = Screen::Width();
    out.height = Screen::Height();
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.pixels.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    for (int y = 0; y < out.height; ++y)
        std::copy_n(raw.data() + static_cast<std::size_t>(out.height - 1 - y) * row, row,
                    out.pixels.data() + static_cast<std::size_t>(y) * row);
    // The screen is opaque: whatever alpha blending left in a framebuffer's alpha channel is not shown,
    // and would make an image of the screen see-through.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

}  // namespace Engine
