#include "platform/render/gl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/log.h"
#include "platform/render/gl.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"

namespace sv {
namespace {

// 28 bytes are three floats of position, three of normal and four colour bytes, as
// VertexAttributes describes them to GL.
static_assert(sizeof(MeshVertex) == 28, "the vertex layout below assumes packed 28-byte vertices");
static_assert(sizeof(DynamicVertex) == sizeof(MeshVertex),
              "dynamic and static vertices share a layout");
// 80 bytes are five groups of four floats: three matrix rows, the colour and the params, as
// PointInstances lays them out.
static_assert(sizeof(InstanceData) == 80, "the instance layout below assumes 80-byte instances");

// Attribute locations shared by both programs.
enum : GLuint {
    // The numbers must match the layout locations in the shader sources, and kRow0 to kParams must
    // stay consecutive because Init loops over that range.
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kRow0 = 3,
    kRow1 = 4,
    kRow2 = 5,
    kInstColor = 6,
    kParams = 7
};

const char* kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 i_row0;
layout(location = 4) in vec4 i_row1;
layout(location = 5) in vec4 i_row2;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_params;
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_lightPos;
out float v_emission;
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    vec4 world = model * vec4(a_position, 1.0);
    // The cofactor matrix is the inverse transpose up to scale, and never divides by zero
    // (flat parts have a zero-size axis).
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cof * a_normal;
    v_color = a_color * i_color;
    v_emission = i_params.x;
    v_lightPos = u_lightViewProj * world;
    gl_Position = u_viewProj * world;
}
)";

const char* kFragmentShader = R"(
in vec3 v_normal;
in vec4 v_color;
in vec4 v_lightPos;
in float v_emission;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform int u_shadows;
uniform int u_softShadows;
uniform float u_shadowStrength;
uniform vec2 u_shadowTexel;
uniform sampler2DShadow u_shadowMap;
out vec4 o_color;
float Lit(float ndl) {
    if (u_shadows == 0) return 1.0;
    vec3 p = v_lightPos.xyz / v_lightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, ndl);
    float z = p.z - bias;
    if (u_softShadows == 0) return texture(u_shadowMap, vec3(p.xy, z));
    // Each tap is already a bilinear 2x2 comparison; four of them half a texel apart blend
    // a 3x3 texel footprint with a flat-topped falloff, for less than half the cost of nine.
    vec2 d = 0.5 * u_shadowTexel;
    float sum = texture(u_shadowMap, vec3(p.xy + vec2(-d.x, -d.y), z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(d.x, -d.y), z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(-d.x, d.y), z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(d.x, d.y), z));
    return sum * 0.25;
}
void main() {
    vec3 n = normalize(v_normal);
    float ndl = max(dot(n, u_toLight), 0.0);
    float direct = ndl * mix(1.0, Lit(ndl), u_shadowStrength);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    vec3 rgb = v_color.rgb * (ambient + u_lightColor * direct);
    o_color = vec4(mix(rgb, v_color.rgb, v_emission), v_color.a);
}
)";

const char* kShadowVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 i_row0;
layout(location = 4) in vec4 i_row1;
layout(location = 5) in vec4 i_row2;
uniform mat4 u_lightViewProj;
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    gl_Position = u_lightViewProj * (model * vec4(a_position, 1.0));
}
)";

const char* kShadowFragmentShader = R"(
void main() {}
)";

// Every shader starts with the version line (and precisions) of the context it runs on.
GLuint Compile(GLenum type, const char* source, const char* label) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {ShaderPreamble(), source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("Renderer: the {} shader does not compile: {}", label, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, const char* label) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, label);
    // Both stages are compiled before either is checked, so one run logs the errors of both.
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, label);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The attached shaders live on until the program is deleted, so they can be released here
    // whether or not the link worked.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("Renderer: the {} program does not link: {}", label, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void VertexAttributes(GLuint vbo) {
    // glVertexAttribPointer records the buffer bound at that moment in the current vertex array,
    // so the caller must have bound the right one before.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(kColor);
    // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
}

// Grows a buffer to hold `bytes` (never shrinks); data is written with glBufferSubData.
void Reserve(GLenum target, GLuint buffer, size_t& capacity, size_t bytes) {
    // Returns without binding anything when the buffer is large enough, so callers cannot count on
    // it being bound afterwards.
    if (bytes <= capacity) return;
    // Doubling keeps reallocations rare: from 65536 bytes, a need of 70000 gives 131072 and one of
    // 200000 gives exactly that. The old contents are lost, so the full size must be reserved
    // before the first upload. The buffer name stays the same, so vertex arrays that refer to it
    // remain valid.
    capacity = std::max({bytes, capacity * 2, size_t(64 * 1024)});
    glBindBuffer(target, buffer);
    glBufferData(target, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_DRAW);
}

class GlRenderBackend : public RenderBackend {
public:
    ~GlRenderBackend() override { Release(); }

    const char* Name() const override { return "opengl"; }
    bool DrawsPixels() const override { return true; }
    uint32_t LastDrawCalls() const override { return drawCalls_; }

    bool Init() {
        context_ = SDL_GL_GetCurrentContext();
        if (!context_) {
            Log::Error("Renderer: no current OpenGL context");
            return false;
        }
        program_ = Link(kVertexShader, kFragmentShader, "scene");
        shadowProgram_ = Link(kShadowVertexShader, kShadowFragmentShader, "shadow");
        if (!program_ || !shadowProgram_) return false;
        u_viewProj_ = glGetUniformLocation(program_, "u_viewProj");
        u_lightViewProj_ = glGetUniformLocation(program_, "u_lightViewProj");
        u_toLight_ = glGetUniformLocation(program_, "u_toLight");
        u_lightColor_ = glGetUniformLocation(program_, "u_lightColor");
        u_ambientSky_ = glGetUniformLocation(program_, "u_ambientSky");
        u_ambientGround_ = glGetUniformLocation(program_, "u_ambientGround");
        u_shadows_ = glGetUniformLocation(program_, "u_shadows");
        u_softShadows_ = glGetUniformLocation(program_, "u_softShadows");
        u_shadowStrength_ = glGetUniformLocation(program_, "u_shadowStrength");
        u_shadowTexel_ = glGetUniformLocation(program_, "u_shadowTexel");
        u_shadowMap_ = glGetUniformLocation(program_, "u_shadowMap");
        u_shadowLightViewProj_ = glGetUniformLocation(shadowProgram_, "u_lightViewProj");

        // The unit primitives, one after another in one buffer. Their indices count from the
        // start of the buffer (OpenGL ES 3.0 has no base vertex for draws).
        MeshData shapes;
        for (int i = 0; i < kInstancedShapeCount; ++i) {
            ShapeRange& r = shapes_[i];
            r.firstIndex = shapes.indices.size();
            AppendPrimitive(InstancedShape(i), Vector3::one(), shapes);
            r.indexCount = GLsizei(shapes.indices.size() - r.firstIndex);
        }
        glGenVertexArrays(1, &shapeVao_);
        glGenVertexArrays(1, &dynamicVao_);
        GLuint buffers[5];
        glGenBuffers(5, buffers);
        shapeVbo_ = buffers[0];
        shapeIbo_ = buffers[1];
        instanceVbo_ = buffers[2];
        dynamicVbo_ = buffers[3];
        dynamicIbo_ = buffers[4];

        glBindVertexArray(shapeVao_);
        glBindBuffer(GL_ARRAY_BUFFER, shapeVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(shapes.vertices.size() * sizeof(MeshVertex)),
                     shapes.vertices.data(), GL_STATIC_DRAW);
        VertexAttributes(shapeVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shapeIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shapes.indices.size() * sizeof(uint32_t)),
                     shapes.indices.data(), GL_STATIC_DRAW);
        for (GLuint a = kRow0; a <= kParams; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        Reserve(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, 1);
        PointInstances(0);

        glBindVertexArray(dynamicVao_);
        Reserve(GL_ARRAY_BUFFER, dynamicVbo_, dynamicVertexCapacity_, 1);
        VertexAttributes(dynamicVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicIbo_);
        Reserve(GL_ELEMENT_ARRAY_BUFFER, dynamicIbo_, dynamicIndexCapacity_, 1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            Log::Error("Renderer: OpenGL error 0x{:x} while setting up", unsigned(e));
            return false;
        }
        return true;
    }

    void Draw(const RenderFrame& frame) override {
        drawCalls_ = 0;
        if (!frame.hasCamera || frame.width <= 0 || frame.height <= 0) return;
        if (SDL_GL_GetCurrentContext() != context_) return;  // another window's context

        // Upload: main instances first, shadow instances after them.
        const size_t mainBytes = frame.instances.size() * sizeof(InstanceData);
        const size_t shadowBytes = frame.shadowInstances.size() * sizeof(InstanceData);
        Reserve(GL_ARRAY_BUFFER, instanceVbo_, instanceCapacity_, mainBytes + shadowBytes);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        if (mainBytes)
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(mainBytes), frame.instances.data());
        if (shadowBytes)
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(mainBytes), GLsizeiptr(shadowBytes),
                            frame.shadowInstances.data());
        const size_t dynVertexBytes = frame.dynamicVertices.size() * sizeof(DynamicVertex);
        const size_t dynIndexBytes = frame.dynamicIndices.size() * sizeof(uint32_t);
        if (dynVertexBytes && dynIndexBytes) {
            glBindVertexArray(dynamicVao_);
            Reserve(GL_ARRAY_BUFFER, dynamicVbo_, dynamicVertexCapacity_, dynVertexBytes);
            glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(dynVertexBytes),
                            frame.dynamicVertices.data());
            Reserve(GL_ELEMENT_ARRAY_BUFFER, dynamicIbo_, dynamicIndexCapacity_, dynIndexBytes);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(dynIndexBytes),
                            frame.dynamicIndices.data());
            glBindVertexArray(0);
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // The view matrices mirror the world (+X shows on the right while looking down +Z),
        // so triangles wound counter-clockwise seen from outside reach the screen clockwise.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);

        const bool shadows = frame.light.shadows && EnsureShadowMaps(frame.shadowResolution);
        const GLuint shadowTexture = shadows ? DrawShadowPass(frame, mainBytes) : 0;

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        glClearColor(frame.background.r, frame.background.g, frame.background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        glUseProgram(program_);
        glUniformMatrix4fv(u_viewProj_, 1, GL_FALSE, frame.viewProjection.m);
        glUniformMatrix4fv(u_lightViewProj_, 1, GL_FALSE, frame.lightViewProjection.m);
        const FrameLight& L = frame.light;
        glUniform3f(u_toLight_, -L.direction.x, -L.direction.y, -L.direction.z);
        glUniform3f(u_lightColor_, L.color.r, L.color.g, L.color.b);
        glUniform3f(u_ambientSky_, L.ambientSky.r, L.ambientSky.g, L.ambientSky.b);
        glUniform3f(u_ambientGround_, L.ambientGround.r, L.ambientGround.g, L.ambientGround.b);
        glUniform1i(u_shadows_, shadows ? 1 : 0);
        glUniform1i(u_softShadows_, L.softShadows ? 1 : 0);
        glUniform1f(u_shadowStrength_, L.shadowStrength);
        const float texel = shadowSize_ > 0 ? 1.0f / float(shadowSize_) : 0.0f;
        glUniform2f(u_shadowTexel_, texel, texel);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glUniform1i(u_shadowMap_, 0);

        bool blending = false;
        for (const DrawBatch& b : frame.batches) {
            if (b.transparent && !blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                blending = true;
            }
            DrawOne(b, 0);
        }

        // Leave the state the screen UI expects.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);

        if (GLenum e = glGetError(); e != GL_NO_ERROR && !reportedError_) {
            reportedError_ = true;
            Log::Error("Renderer: OpenGL error 0x{:x} while drawing (reported once)", unsigned(e));
        }
    }

private:
    struct ShapeRange {
        size_t firstIndex = 0;
        GLsizei indexCount = 0;
    };

    // Points the instance attributes of the shape VAO at the instance with this byte offset
    // (GL 3.3 has no base instance, so each batch re-points them).
    void PointInstances(size_t byteOffset) {
        // The attribute calls below capture this buffer, and they change whichever vertex array is
        // bound, so shapeVao_ must be bound on entry.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = sizeof(InstanceData);
        // With a buffer bound, GL takes the pointer argument as a byte offset into it.
        auto at = [&](size_t field) { return reinterpret_cast<void*>(byteOffset + field); };
        glVertexAttribPointer(kRow0, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, rows)));
        glVertexAttribPointer(kRow1, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, rows) + 16));
        glVertexAttribPointer(kRow2, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, rows) + 32));
        glVertexAttribPointer(kInstColor, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, color)));
        glVertexAttribPointer(kParams, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(InstanceData, params)));
    }

    // One batch. Instance batches start at `instanceBase` bytes (the shadow list follows the
    // main list in the buffer).
    void DrawOne(const DrawBatch& b, size_t instanceBase) {
        if (b.count == 0) return;
        if (b.source == BatchSource::Primitive) {
            const int shape = InstancedShapeIndex(b.shape);
            if (shape < 0) return;
            const ShapeRange& r = shapes_[shape];
            glBindVertexArray(shapeVao_);
            PointInstances(instanceBase + size_t(b.first) * sizeof(InstanceData));
            glDrawElementsInstanced(GL_TRIANGLES, r.indexCount, GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(r.firstIndex * sizeof(uint32_t)),
                                    GLsizei(b.count));
        } else {
            glBindVertexArray(dynamicVao_);
            // Vertices are in world space already: identity rows, white, no emission.
            glVertexAttrib4f(kRow0, 1, 0, 0, 0);
            glVertexAttrib4f(kRow1, 0, 1, 0, 0);
            glVertexAttrib4f(kRow2, 0, 0, 1, 0);
            glVertexAttrib4f(kInstColor, 1, 1, 1, 1);
            glVertexAttrib4f(kParams, 0, 0, 0, 0);
            glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(b.first) * sizeof(uint32_t)));
        }
        ++drawCalls_;
    }

    struct ShadowMap {
        GLuint texture = 0, fbo = 0;
    };

    // Both maps at `size` texels per side: the settled casters' layer and the frame's map.
    bool EnsureShadowMaps(int size) {
        if (size <= 0) return false;
        if (shadowSize_ == size) return true;
        settledValid_ = false;
        if (!MakeShadowMap(settledMap_, size) || !MakeShadowMap(liveMap_, size)) {
            Log::Warn("Renderer: a {}x{} shadow map is not supported; drawing without shadows",
                      size, size);
            DeleteShadowMap(settledMap_);
            DeleteShadowMap(liveMap_);
            shadowSize_ = 0;
            return false;
        }
        shadowSize_ = size;
        return true;
    }

    static bool MakeShadowMap(ShadowMap& map, int size) {
        if (!map.texture) glGenTextures(1, &map.texture);
        if (!map.fbo) glGenFramebuffers(1, &map.fbo);
        glBindTexture(GL_TEXTURE_2D, map.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#if defined(GL_CLAMP_TO_BORDER)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float white[4] = {1, 1, 1, 1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
#else
        // OpenGL ES 3.0 has no border colour; the shader counts points off the map as lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#endif
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
        const GLenum noColor = GL_NONE;
        glDrawBuffers(1, &noColor);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }

    static void DeleteShadowMap(ShadowMap& map) {
        if (map.texture) glDeleteTextures(1, &map.texture);
        if (map.fbo) glDeleteFramebuffers(1, &map.fbo);
        map = {};
    }

    // Draws the frame's shadow casters and returns the depth texture to sample. The settled
    // casters are drawn into their own map only when their key changed; the moving ones go
    // over a copy of it (a copy is far cheaper than redrawing the store's shelves each frame).
    GLuint DrawShadowPass(const RenderFrame& frame, size_t shadowInstanceBase) {
        glUseProgram(shadowProgram_);
        glUniformMatrix4fv(u_shadowLightViewProj_, 1, GL_FALSE, frame.lightViewProjection.m);
        glViewport(0, 0, shadowSize_, shadowSize_);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        if (!settledValid_ || settledKey_ != frame.settledShadowKey) {
            glBindFramebuffer(GL_FRAMEBUFFER, settledMap_.fbo);
            glClear(GL_DEPTH_BUFFER_BIT);
            for (const DrawBatch& b : frame.shadowBatches)
                if (b.settled) DrawOne(b, shadowInstanceBase);
            settledKey_ = frame.settledShadowKey;
            settledValid_ = true;
        }
        const bool moving = std::any_of(frame.shadowBatches.begin(), frame.shadowBatches.end(),
                                        [](const DrawBatch& b) { return !b.settled; });
        GLuint sampled = settledMap_.texture;
        if (moving) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, settledMap_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, liveMap_.fbo);
            glBlitFramebuffer(0, 0, shadowSize_, shadowSize_, 0, 0, shadowSize_, shadowSize_,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, liveMap_.fbo);
            for (const DrawBatch& b : frame.shadowBatches)
                if (!b.settled) DrawOne(b, shadowInstanceBase);
            sampled = liveMap_.texture;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        return sampled;
    }

    void Release() {
        if (!context_ || SDL_GL_GetCurrentContext() != context_) return;  // the context is gone
        if (program_) glDeleteProgram(program_);
        if (shadowProgram_) glDeleteProgram(shadowProgram_);
        const GLuint buffers[5] = {shapeVbo_, shapeIbo_, instanceVbo_, dynamicVbo_, dynamicIbo_};
        glDeleteBuffers(5, buffers);
        const GLuint vaos[2] = {shapeVao_, dynamicVao_};
        glDeleteVertexArrays(2, vaos);
        DeleteShadowMap(settledMap_);
        DeleteShadowMap(liveMap_);
        context_ = nullptr;
    }

    SDL_GLContext context_ = nullptr;
    GLuint program_ = 0, shadowProgram_ = 0;
    GLint u_viewProj_ = -1, u_lightViewProj_ = -1, u_toLight_ = -1, u_lightColor_ = -1;
    GLint u_ambientSky_ = -1, u_ambientGround_ = -1, u_shadows_ = -1, u_softShadows_ = -1;
    GLint u_shadowStrength_ = -1, u_shadowTexel_ = -1, u_shadowMap_ = -1,
          u_shadowLightViewProj_ = -1;
    ShapeRange shapes_[kInstancedShapeCount];
    GLuint shapeVao_ = 0, dynamicVao_ = 0;
    GLuint shapeVbo_ = 0, shapeIbo_ = 0, instanceVbo_ = 0, dynamicVbo_ = 0, dynamicIbo_ = 0;
    size_t instanceCapacity_ = 0, dynamicVertexCapacity_ = 0, dynamicIndexCapacity_ = 0;
    ShadowMap settledMap_, liveMap_;
    int shadowSize_ = 0;
    bool settledValid_ = false;
    uint64_t settledKey_ = 0;
    uint32_t drawCalls_ = 0;
    bool reportedError_ = false;
};

}  // namespace

// Returns nullptr when setup fails, and the caller owns the result. The context it is to draw in
// must be current at the call.
std::unique_ptr<RenderBackend> MakeGlRenderBackend() {
    auto backend = std::make_unique<GlRenderBackend>();
    if (!backend->Init()) return nullptr;
    Log::Info("Renderer: OpenGL backend ready");
    return backend;
}

}  // namespace sv
