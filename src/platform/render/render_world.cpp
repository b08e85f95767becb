#include "platform/render/render_world.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/virtual_camera.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sv {
namespace {

RenderWorld* g_current = nullptr;

// Extra depth of the shadow box towards the light, for casters above the view (metres).
constexpr float kShadowCasterMargin = 30;

// A caster that has not moved for this many frames joins the settled shadow layer, which a
// backend keeps from frame to frame; a product in a hand or a door swinging stays out of it,
// so it does not force the whole layer to be redrawn every frame. Every change of layer
// redraws the layer, so a caster that settled and then moved again (a shopper's basket in a
// queue) waits twice as long the next time, up to kMostSettleFrames.
constexpr uint16_t kSettleFrames = 30;
constexpr uint16_t kMostSettleFrames = 1920;

// FNV-1a over 32-bit words: the settled layer's fingerprint.
uint64_t HashWords(uint64_t h, const void* data, size_t bytes) {
    const auto* w = static_cast<const uint32_t*>(data);
    for (size_t i = 0; i < bytes / 4; ++i) h = (h ^ w[i]) * 1099511628211ull;
    return h;
}

// Rows 0..2 of the affine product a * b (both affine, column-major).
void AffineRows(const Matrix4x4& a, const Matrix4x4& b, float out[3][4]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float v = a.at(r, 0) * b.at(0, c) + a.at(r, 1) * b.at(1, c) + a.at(r, 2) * b.at(2, c);
            // The bottom row of b is 0 0 0 1, so the translation of a enters in column 3 alone.
            if (c == 3) v += a.at(r, 3);
            out[r][c] = v;
        }
    }
}

// Inverse transpose of the upper 3x3 (for normals), from the cofactors; the scale of the
// result does not matter because normals are normalised afterwards.
void NormalMatrix(const Matrix4x4& m, float n[3][3]) {
    // Nothing is divided by the determinant, so a flat object with a zero scale still gives finite
    // numbers. A scale of (2, 1, 1) gives the diagonal (1, 2, 2), which is the true inverse (0.5,
    // 1, 1) times 2.
    const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    const float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    const float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    n[0][0] = e * i - f * h;
    n[0][1] = f * g - d * i;
    n[0][2] = d * h - e * g;
    n[1][0] = c * h - b * i;
    n[1][1] = a * i - c * g;
    n[1][2] = b * g - a * h;
    n[2][0] = b * f - c * e;
    n[2][1] = c * d - a * f;
    n[2][2] = a * e - b * d;
}

bool IsTransparent(const Material* m) {
    return m && m->transparent;
}

}  // namespace

template <class T>
void RenderWorld::AddTo(std::vector<T*>& list, T& item, RenderWorld* world) {
    // Adding twice is harmless, which lets AdoptScene run over components that have already signed
    // in. slot_ is the item's index in the list, so RemoveFrom needs no search.
    if (item.world_ == world && item.slot_ >= 0) return;
    item.world_ = world;
    item.slot_ = int32_t(list.size());
    list.push_back(&item);
}

template <class T>
bool RenderWorld::RemoveFrom(std::vector<T*>& list, T& item, RenderWorld* world) {
    if (item.world_ != world || item.slot_ < 0 || size_t(item.slot_) >= list.size() ||
        list[size_t(item.slot_)] != &item)
        return false;
    const size_t slot = size_t(item.slot_);
    // The last item fills the gap: removing A from A B C leaves C B, with C in slot 0, so the
    // list's order is not kept. The item may itself be the last one, so its own slot_ is reset
    // only after this write.
    list[slot] = list.back();
    list[slot]->slot_ = int32_t(slot);
    list.pop_back();
    item.world_ = nullptr;
    item.slot_ = -1;
    return true;
}

template <class T>
void RenderWorld::DetachAll(std::vector<T*>& list) {
    // Clears the back pointers so that a component outliving the world does not call Remove on it
    // later.
    for (T* item : list) {
        item->world_ = nullptr;
        item->slot_ = -1;
    }
    list.clear();
}

uint32_t RenderFrame::PlannedDrawCalls() const {
    return uint32_t(batches.size() + (light.shadows ? shadowBatches.size() : 0));
}

void RenderFrame::Clear() {
    hasCamera = false;
    light = {};
    instances.clear();
    batches.clear();
    shadowInstances.clear();
    shadowBatches.clear();
    settledShadowKey = 0;
    dynamicVertices.clear();
    dynamicIndices.clear();
}

RenderWorld::RenderWorld(std::unique_ptr<RenderBackend> backend) {
    SetBackend(std::move(backend));
    // The newest world becomes the current one; the destructor gives the place up only if no later
    // world has taken it.
    g_current = this;
}

RenderWorld::~RenderWorld() {
    for (MeshRenderer* r : renderers_) r->tracked_ = false;
    DetachAll(renderers_);
    DetachAll(cameras_);
    DetachAll(virtualCameras_);
    DetachAll(lights_);
    if (g_current == this) g_current = nullptr;
}

RenderWorld* RenderWorld::Current() {
    return g_current;
}

void RenderWorld::SetBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessRenderBackend>();
}

void RenderWorld::SetViewportSize(int width, int height) {
    if (width <= 0 || height <= 0) return;  // a minimised window keeps the last size
    width_ = width;
    height_ = height;
}

Camera* RenderWorld::mainCamera() const {
    return cameras_.empty() ? nullptr : cameras_.front();
}

DirectionalLight* RenderWorld::light() const {
    return lights_.empty() ? nullptr : lights_.front();
}

// Registers components that are already enabled, such as a renderer whose OnEnable found no
// current world. For cameras and lights the search order counts, because the front of each list
// becomes the main camera or the light.
void RenderWorld::AdoptScene(Scene& scene) {
    std::vector<MeshRenderer*> renderers;
    scene.FindObjectsOfType(renderers);
    for (MeshRenderer* r : renderers)
        if (r->isActiveAndEnabled()) Add(*r);
    std::vector<Camera*> cameras;
    scene.FindObjectsOfType(cameras);
    for (Camera* c : cameras)
        if (c->isActiveAndEnabled()) Add(*c);
    std::vector<VirtualCamera*> vcams;
    scene.FindObjectsOfType(vcams);
    for (VirtualCamera* c : vcams)
        if (c->isActiveAndEnabled()) Add(*c);
    std::vector<DirectionalLight*> lights;
    scene.FindObjectsOfType(lights);
    for (DirectionalLight* l : lights)
        if (l->isActiveAndEnabled()) Add(*l);
}

// --- Membership ------------------------------------------------------------------------------

void RenderWorld::Add(MeshRenderer& r) {
    r.cache_.valid = false;
    if (r.world_ == this && r.slot_ >= 0) return;
    AddTo(renderers_, r, this);
    r.tracked_ = false;
    if (trackedValid_ && Followed(r)) Track(r);
}

void RenderWorld::Remove(MeshRenderer& r) {
    if (r.world_ != this || r.slot_ < 0 || size_t(r.slot_) >= renderers_.size() ||
        renderers_[size_t(r.slot_)] != &r)
        return;
    // The last renderer takes the removed one's slot: it moves up the tracked list as well.
    MeshRenderer* last = renderers_.back();
    Untrack(r);
    const bool moveLast = last != &r && last->tracked_;
    if (moveLast) Untrack(*last);
    RemoveFrom(renderers_, r, this);
    if (moveLast) Track(*last);
    if (r.visible_) {
        r.visible_ = false;
        events_.push_back({Handle<GameObject>(r.gameObject()), false});
    }
}

void RenderWorld::MakeRoomForRenderer() {
    const size_t room = 2 * ++existingRenderers_;  // a hide and a show each, at most, a frame
    if (renderers_.capacity() < existingRenderers_) renderers_.reserve(room);
    if (tracked_.capacity() < existingRenderers_) tracked_.reserve(room);  // headless: the followed ones
    if (events_.capacity() < room) events_.reserve(room);
    if (!inDelivery_ && delivering_.capacity() < room) delivering_.reserve(room);
}

void RenderWorld::Follow(MeshRenderer& r) {
    if (r.world_ == this && r.slot_ >= 0 && trackedValid_) Track(r);
}

void RenderWorld::Track(MeshRenderer& r) {
    if (r.tracked_) return;
    auto at = std::lower_bound(tracked_.begin(), tracked_.end(), r.slot_,
                               [](const MeshRenderer* m, int32_t slot) { return m->slot_ < slot; });
    tracked_.insert(at, &r);
    r.tracked_ = true;
}

void RenderWorld::Untrack(MeshRenderer& r) {
    if (!r.tracked_) return;
    r.tracked_ = false;
    auto at = std::lower_bound(tracked_.begin(), tracked_.end(), r.slot_,
                               [](const MeshRenderer* m, int32_t slot) { return m->slot_ < slot; });
    if (at != tracked_.end() && *at == &r) tracked_.erase(at);
}

void RenderWorld::RebuildTracked() {
    tracked_.clear();
    for (MeshRenderer* r : renderers_) {
        r->tracked_ = Followed(*r) || r->visible_;
        if (r->tracked_) tracked_.push_back(r);
    }
    trackedValid_ = true;
    trackedAt_ = GameObject::anyComponentsVersion();
}

// Cameras keep their enable order: the first enabled one is the main camera.
void RenderWorld::Add(Camera& c) {
    if (c.world_ == this) return;
    c.world_ = this;
    cameras_.push_back(&c);
}

void RenderWorld::Remove(Camera& c) {
    if (c.world_ != this) return;
    // This erase keeps the order of the rest, unlike the swap in RemoveFrom: when the first camera
    // leaves, the one added next takes over as main.
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), &c), cameras_.end());
    c.world_ = nullptr;
}

void RenderWorld::Add(VirtualCamera& c) {
    AddTo(virtualCameras_, c, this);
}
void RenderWorld::Remove(VirtualCamera& c) {
    RemoveFrom(virtualCameras_, c, this);
}

void RenderWorld::Add(DirectionalLight& l) {
    if (l.world_ == this) return;
    l.world_ = this;
    lights_.push_back(&l);
}

void RenderWorld::Remove(DirectionalLight& l) {
    if (l.world_ != this) return;
    lights_.erase(std::remove(lights_.begin(), lights_.end(), &l), lights_.end());
    l.world_ = nullptr;
}

// --- The step --------------------------------------------------------------------------------

void RenderWorld::LateStep() {
    frame_.Clear();
    stats_ = {};
    // Cameras move first so that the view, the shadow focus and the culling below use this frame's
    // position. PrepareLight needs hasCamera from PrepareView, and Collect needs the planes of
    // both.
    UpdateCameras();
    PrepareView(mainCamera());
    PrepareLight();
    Collect();
    BuildBatches();
    // The frame is already built here, so a renderer disabled by a callback is still drawn this
    // frame.
    Deliver();
}

void RenderWorld::UpdateCameras() {
    const float unscaled = Time::unscaledDeltaTime();
    for (VirtualCamera* v : virtualCameras_) v->UpdateState(unscaled);
    Camera* camera = mainCamera();
    if (!camera) return;
    if (CameraBrain* brain = camera->GetComponent<CameraBrain>())
        brain->Step(virtualCameras_, unscaled, Time::deltaTime());
}

void RenderWorld::PrepareView(Camera* camera) {
    frame_.width = width_;
    frame_.height = height_;
    if (!camera) return;
    frame_.hasCamera = true;
    frame_.view = camera->worldToCameraMatrix();
    frame_.projection = camera->projectionMatrix();
    frame_.viewProjection = frame_.projection * frame_.view;
    frame_.cameraPosition = camera->transform()->position();
    frame_.background = camera->backgroundColor();
    // Without a camera these planes stay as they were, so Collect must leave early when hasCamera
    // is false.
    ExtractFrustumPlanes(frame_.viewProjection, cameraPlanes_);
}

void RenderWorld::PrepareLight() {
    FrameLight& L = frame_.light;
    DirectionalLight* light = this->light();
    if (light) {
        L.direction = light->transform()->forward().Normalized();
        const float k = std::max(0.0f, light->intensity);
        L.color = {light->color.r * k, light->color.g * k, light->color.b * k, 1};
        L.ambientSky = light->ambientSky;
        L.ambientGround = light->ambientGround;
        L.shadowStrength = mathf::Clamp01(light->shadowStrength);
        L.softShadows = light->shadows == LightShadows::Soft;
        L.shadows = pipeline_.shadows && light->shadows != LightShadows::None && frame_.hasCamera;
    } else {
        // With no light registered the colours stay at the FrameLight defaults and shadows stay
        // off; only a slanted direction is set.
        L.direction = Vector3{0.35f, -1.0f, 0.25f}.Normalized();
    }
    if (!L.shadows) return;

    // The shadow box: a square of shadowDistance around where the camera looks at the floor.
    const Camera* camera = mainCamera();
    const Vector3 eye = camera->transform()->position();
    const Vector3 fwd = camera->transform()->forward();
    const float distance = std::max(1.0f, pipeline_.shadowDistance);
    float reach = distance * 0.5f;
    // Finds where the view ray meets the floor at y = 0: from a height of 10 with fwd.y = -0.5
    // that is 20 along the ray. A ray that is nearly level or points upwards would hit far away or
    // never, so it keeps half the shadow distance.
    if (fwd.y < -0.05f) reach = std::clamp(-eye.y / fwd.y, 0.0f, distance);
    const Vector3 focus = eye + fwd * reach;
    const float r = distance * 0.5f;
    // LookRotation needs an up vector that is not parallel to the direction, so an almost vertical
    // light takes forward instead.
    const Vector3 up = std::fabs(L.direction.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Quaternion rot = Quaternion::LookRotation(L.direction, up);
    // Puts the focus in the middle of the depth range. With shadowDistance 40, r is 20, the eye
    // stands 50 back and the far plane lies at 100, so casters nearly 50 towards the light are
    // kept.
    Vector3 lightEye = focus - L.direction * (r + kShadowCasterMargin);
    // Move the box in whole texels so shadow edges do not crawl as the camera moves.
    const int res = std::clamp(pipeline_.shadowResolution, 256, 8192);
    // With r = 20 and res = 2048 a texel is about 0.02 m wide. The eye then shifts by at most half
    // a texel along each of the light's own axes, until both coordinates are whole multiples of
    // it.
    const float texel = 2 * r / float(res);
    const Vector3 right = rot * Vector3::right(), upAxis = rot * Vector3::up();
    const float x = Vector3::Dot(lightEye, right), y = Vector3::Dot(lightEye, upAxis);
    lightEye +=
        right * (std::round(x / texel) * texel - x) + upAxis * (std::round(y / texel) * texel - y);
    const Matrix4x4 view = Matrix4x4::View(lightEye, rot);
    const Matrix4x4 proj =
        Matrix4x4::Orthographic(-r, r, -r, r, 0.1f, 2 * r + 2 * kShadowCasterMargin);
    frame_.lightViewProjection = proj * view;
    frame_.shadowResolution = res;
    ExtractFrustumPlanes(frame_.lightViewProjection, lightPlanes_);
}

void RenderWorld::Collect() {
    for (auto& pass : main_)
        for (Bucket& b : pass) b.items.clear();
    for (auto& layer : shadow_)
        for (Bucket& b : layer) b.items.clear();
    for (auto& list : dynamicIndices_) list.clear();

    const bool shadows = frame_.light.shadows;
    const bool geometry = PreparesGeometry();
    stats_.renderers = uint32_t(renderers_.size());
    if (!frame_.hasCamera) {
        // Nothing is seen without a camera; skip the geometry work (headless tests live here).
        for (MeshRenderer* r : renderers_) {
            if (!r->visible_) continue;
            r->visible_ = false;
            events_.push_back({Handle<GameObject>(r->gameObject()), false});
        }
        return;
    }
    if (geometry) {
        for (MeshRenderer* r : renderers_) Test(*r, true, shadows);
        // Any renderer may be visible now, followed or not: the list is made again when needed.
        for (MeshRenderer* r : tracked_) r->tracked_ = false;
        tracked_.clear();
        trackedValid_ = false;
        return;
    }
    // Nothing is drawn: only the renderers someone follows are tested, and those that turned
    // invisible because nobody follows them any more are told so, in the renderers' order.
    if (!trackedValid_ || trackedAt_ != GameObject::anyComponentsVersion()) RebuildTracked();
    size_t kept = 0;
    for (MeshRenderer* r : tracked_) {
        if (Followed(*r)) {
            Test(*r, false, shadows);
            tracked_[kept++] = r;
            continue;
        }
        r->tracked_ = false;
        if (r->visible_) {
            r->visible_ = false;
            events_.push_back({Handle<GameObject>(r->gameObject()), false});
        }
    }
    tracked_.resize(kept);
}

void RenderWorld::Test(MeshRenderer& r, bool geometry, bool shadows) {
    Transform* t = r.transform();
    MeshRenderer::Cache& cache = r.cache_;
    const MeshData* dyn = r.dynamic_;
    const Mesh* mesh = r.mesh_;
    const bool drawable = dyn ? !dyn->empty() : (mesh && !mesh->parts.empty());
    if (drawable) {
        const bool moved = !cache.valid || cache.transformVersion != t->version();
        if (moved) cache.world = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        const bool reshaped = !dyn && (cache.mesh != mesh || cache.meshVersion != mesh->version());
        if (dyn) {
            cache.worldBounds = TransformBounds(cache.world, dyn->bounds);
        } else if (moved || reshaped) {
            cache.worldBounds = TransformBounds(cache.world, mesh->LocalBounds());
        }
        if (moved || reshaped) {
            if (cache.valid && cache.Settled(kSettleFrames))
                cache.settleAfter = uint16_t(std::min<int>(
                    kMostSettleFrames, 2 * std::max(kSettleFrames, cache.settleAfter)));
            cache.stillFrames = 0;
        } else if (!cache.Settled(kSettleFrames)) {
            ++cache.stillFrames;
        }
        cache.valid = true;
        cache.transformVersion = t->version();
        cache.mesh = dyn ? nullptr : mesh;
        cache.meshVersion = mesh && !dyn ? mesh->version() : 0;
    }

    const bool visible =
        drawable && frame_.hasCamera && TestPlanesAABB(cameraPlanes_, cache.worldBounds);
    if (visible != r.visible_) {
        r.visible_ = visible;
        events_.push_back({Handle<GameObject>(r.gameObject()), visible});
    }
    if (visible) ++stats_.visibleRenderers;
    if (!drawable || !geometry) return;
    const bool caster = shadows && r.castShadows_ && !IsTransparent(r.material_) &&
                        TestPlanesAABB(lightPlanes_, cache.worldBounds);
    if (dyn) {
        if (visible) EmitDynamic(r, caster);
    } else if (visible || caster) {
        EmitPrimitives(r, visible, caster);
    }
}

bool RenderWorld::Followed(MeshRenderer& r) {
    if (r.followers_ > 0) return true;
    const GameObject* go = r.gameObject();
    if (r.heardAt_ != go->componentsVersion()) {
        r.heardAt_ = go->componentsVersion();
        r.heard_ = false;
        for (const auto& c : go->components()) r.heard_ = r.heard_ || c->HearsVisibility();
    }
    return r.heard_;
}

void RenderWorld::EmitPrimitives(const MeshRenderer& r, bool mainPass, bool shadowPass) {
    const Material* m = r.material_;
    const Color tint = m ? m->color : Color::white();
    const float emission = m ? mathf::Clamp01(m->emission) : 0.0f;
    const int pass = IsTransparent(m) ? 1 : 0;
    const int layer = r.cache_.Settled(kSettleFrames) ? 1 : 0;
    for (const PrimitiveInstance& p : r.mesh_->Instances()) {
        const int shape = InstancedShapeIndex(p.shape);
        if (shape < 0) continue;
        InstanceData d;
        AffineRows(r.cache_.world, p.local, d.rows);
        const Color c = p.useColor ? p.color : Color::white();
        d.color[0] = c.r * tint.r;
        d.color[1] = c.g * tint.g;
        d.color[2] = c.b * tint.b;
        d.color[3] = c.a * tint.a;
        d.params[0] = emission;
        d.params[1] = d.params[2] = d.params[3] = 0;
        if (mainPass) main_[pass][shape].items.push_back(d);
        if (shadowPass) shadow_[layer][shape].items.push_back(d);
    }
}

void RenderWorld::EmitDynamic(const MeshRenderer& r, bool shadowPass) {
    const MeshData& data = *r.dynamic_;
    const Material* m = r.material_;
    const Color tint = m ? m->color : Color::white();
    // Tint in 1/256 steps, so the per-vertex colour is two integer operations.
    const uint32_t tr = uint32_t(std::lround(mathf::Clamp01(tint.r) * 256));
    const uint32_t tg = uint32_t(std::lround(mathf::Clamp01(tint.g) * 256));
    const uint32_t tb = uint32_t(std::lround(mathf::Clamp01(tint.b) * 256));
    const uint32_t ta = uint32_t(std::lround(mathf::Clamp01(tint.a) * 256));
    const float* w = r.cache_.world.m;  // column-major
    float n[3][3];
    NormalMatrix(r.cache_.world, n);
    // The place of this object's first vertex in the shared stream. The object's own indices start
    // at 0 and are shifted by it below.
    const uint32_t base = uint32_t(frame_.dynamicVertices.size());
    const uint32_t count = uint32_t(data.vertices.size());
    frame_.dynamicVertices.resize(size_t(base) + count);
    DynamicVertex* out = frame_.dynamicVertices.data() + base;
    const MeshVertex* in = data.vertices.data();
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 p = in[i].position, q = in[i].normal;
        out[i].position[0] = w[0] * p.x + w[4] * p.y + w[8] * p.z + w[12];
        out[i].position[1] = w[1] * p.x + w[5] * p.y + w[9] * p.z + w[13];
        out[i].position[2] = w[2] * p.x + w[6] * p.y + w[10] * p.z + w[14];
        const float nx = n[0][0] * q.x + n[0][1] * q.y + n[0][2] * q.z;
        const float ny = n[1][0] * q.x + n[1][1] * q.y + n[1][2] * q.z;
        const float nz = n[2][0] * q.x + n[2][1] * q.y + n[2][2] * q.z;
        const float len2 = nx * nx + ny * ny + nz * nz;
        const float inv = len2 > 1e-20f ? 1.0f / std::sqrt(len2) : 0.0f;
        out[i].normal[0] = nx * inv;
        out[i].normal[1] = ny * inv;
        out[i].normal[2] = nz * inv;
        const uint8_t* c = in[i].color;
        out[i].color[0] = uint8_t(std::min<uint32_t>(255, (c[0] * tr) >> 8));
        out[i].color[1] = uint8_t(std::min<uint32_t>(255, (c[1] * tg) >> 8));
        out[i].color[2] = uint8_t(std::min<uint32_t>(255, (c[2] * tb) >> 8));
        out[i].color[3] = uint8_t(std::min<uint32_t>(255, (c[3] * ta) >> 8));
    }
    // Indices are written straight into room made for all of them; a triangle with a bad index
    // would reach into another object's vertices, so it is dropped.
    auto append = [&](std::vector<uint32_t>& list) {
        const size_t start = list.size();
        list.resize(start + data.indices.size());
        uint32_t* dst = list.data() + start;
        const uint32_t* idx = data.indices.data();
        size_t written = 0;
        for (size_t t = 0; t + 2 < data.indices.size(); t += 3) {
            const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
            if (a >= count || b >= count || c >= count) continue;
            dst[written++] = base + a;
            dst[written++] = base + b;
            dst[written++] = base + c;
        }
        // Cuts off the room left by dropped triangles, so that the next object appends right after
        // the last valid one.
        list.resize(start + written);
    };
    append(dynamicIndices_[IsTransparent(m) ? 1 : 0]);
    // Casters go into list 2 as well, pointing at the same vertices, so a shadow costs extra
    // indices but no second transform.
    if (shadowPass) append(dynamicIndices_[2]);
}

void RenderWorld::BuildBatches() {
    auto addDynamic = [&](int list, bool transparent, std::vector<DrawBatch>& out) {
        const std::vector<uint32_t>& src = dynamicIndices_[list];
        if (src.size() < 3) return;
        const size_t whole = src.size() - src.size() % 3;
        DrawBatch b;
        b.source = BatchSource::Dynamic;
        b.transparent = transparent;
        b.castShadows = list == 2;
        b.first = uint32_t(frame_.dynamicIndices.size());
        b.count = uint32_t(whole);
        frame_.dynamicIndices.insert(frame_.dynamicIndices.end(), src.begin(),
                                     src.begin() + long(whole));
        out.push_back(b);
    };
    // Opaque geometry goes near to far, so the floor and walls behind shelves and shoppers fail
    // the depth test instead of being shaded and then covered: the characters first, then each
    // shape's instances sorted by distance (a software rasteriser pays for every shaded pixel).
    const Vector3 eye = frame_.cameraPosition;
    auto nearer = [eye](const InstanceData& a, const InstanceData& b) {
        auto d2 = [eye](const InstanceData& d) {
            const float x = d.rows[0][3] - eye.x, y = d.rows[1][3] - eye.y,
                        z = d.rows[2][3] - eye.z;
            return x * x + y * y + z * z;
        };
        return d2(a) < d2(b);
    };
    addDynamic(0, false, frame_.batches);
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < kInstancedShapeCount; ++s) {
            std::vector<InstanceData>& items = main_[pass][s].items;
            if (items.empty()) continue;
            if (pass == 0) std::sort(items.begin(), items.end(), nearer);
            DrawBatch b;
            b.shape = InstancedShape(s);
            b.transparent = pass == 1;
            b.castShadows = false;
            b.first = uint32_t(frame_.instances.size());
            b.count = uint32_t(items.size());
            frame_.instances.insert(frame_.instances.end(), items.begin(), items.end());
            frame_.batches.push_back(b);
        }
        if (pass == 1) addDynamic(1, true, frame_.batches);
    }
    if (frame_.light.shadows) {
        // Settled casters first; the key covers the light's box and every settled instance's
        // placement, so any change to that layer's depth changes it.
        uint64_t key = HashWords(14695981039346656037ull, frame_.lightViewProjection.m,
                                 sizeof frame_.lightViewProjection.m);
        for (int layer : {1, 0}) {
            for (int s = 0; s < kInstancedShapeCount; ++s) {
                const std::vector<InstanceData>& items = shadow_[layer][s].items;
                if (items.empty()) continue;
                DrawBatch b;
                b.shape = InstancedShape(s);
                b.castShadows = true;
                b.settled = layer == 1;
                b.first = uint32_t(frame_.shadowInstances.size());
                b.count = uint32_t(items.size());
                frame_.shadowInstances.insert(frame_.shadowInstances.end(), items.begin(),
                                              items.end());
                frame_.shadowBatches.push_back(b);
                if (!b.settled) continue;
                const uint32_t header[2] = {uint32_t(s), b.count};
                key = HashWords(key, header, sizeof header);
                for (const InstanceData& d : items) key = HashWords(key, d.rows, sizeof d.rows);
            }
        }
        frame_.settledShadowKey = key;
        addDynamic(2, false, frame_.shadowBatches);
    }
    stats_.instances = uint32_t(frame_.instances.size());
    stats_.shadowInstances = uint32_t(frame_.shadowInstances.size());
    stats_.batches = uint32_t(frame_.batches.size());
    stats_.shadowBatches = uint32_t(frame_.shadowBatches.size());
    stats_.dynamicVertices = uint32_t(frame_.dynamicVertices.size());
    stats_.plannedDrawCalls = frame_.PlannedDrawCalls();
}

void RenderWorld::Deliver() {
    // Callbacks may disable more renderers, which queues more events; a few rounds drain them.
    inDelivery_ = true;
    for (int round = 0; round < 4 && !events_.empty(); ++round) {
        delivering_.swap(events_);
        for (const VisibilityEvent& e : delivering_) {
            // Destruction waits for the end of the frame, so an object destroyed by an earlier
            // callback of this step still hears its own news, as every other callback does.
            GameObject* go = e.object.Get();
            if (!go) continue;
            const auto& components = go->components();
            for (size_t i = 0; i < components.size(); ++i) {
                Component* c = components[i].get();
                if (!c->awake()) continue;
                if (e.visible)
                    c->OnBecameVisible();
                else
                    c->OnBecameInvisible();
                ++stats_.visibilityEvents;
            }
        }
        delivering_.clear();
    }
    inDelivery_ = false;
}

void RenderWorld::Draw(int width, int height) {
    // Handles a size that changed after LateStep: the projection is renewed, while the view, the
    // instances and the culling stay as prepared. A size of zero or less leaves the frame as it
    // was.
    if (width > 0 && height > 0 && (width != width_ || height != height_)) {
        SetViewportSize(width, height);
        frame_.width = width;
        frame_.height = height;
        if (Camera* camera = mainCamera(); camera && frame_.hasCamera) {
            frame_.projection = camera->projectionMatrix();
            frame_.viewProjection = frame_.projection * frame_.view;
        }
    }
    backend_->Draw(frame_);
}

}  // namespace sv
