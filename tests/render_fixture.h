// Shared set-up for the rendering tests: a real engine (its render world runs the headless
// backend), a camera at the origin looking down +Z, a few meshes and materials made in code, and
// a component that writes down the visibility callbacks its object hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"
#include "platform/render/virtual_camera.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sv::test {

// Records OnBecameVisible (true) and OnBecameInvisible (false) in order.
class VisibilityRecorder : public Component {
public:
    std::vector<bool> events;
    void OnBecameVisible() override { events.push_back(true); }
    void OnBecameInvisible() override { events.push_back(false); }
    uint8_t Ticks() const override { return 0; }
};

inline MeshPart Part(PrimitiveShape shape, Vector3 position = {}, Vector3 scale = Vector3::one(),
                     Color color = Color::white(), bool useColor = false) {
    MeshPart p;
    p.shape = shape;
    p.position = position;
    p.scale = scale;
    p.color = color;
    p.useColor = useColor;
    return p;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    RenderTest() {
        cube = MakeMesh({Part(PrimitiveShape::Box)});
        white = MakeMaterial(Color::white());
    }

    Scene& scene() { return engine.scene(); }
    RenderWorld& render() { return engine.render(); }

    Mesh* MakeMesh(std::vector<MeshPart> parts) {
        auto m = std::make_unique<Mesh>();
        m->parts = std::move(parts);
        m->MarkChanged();
        meshes.push_back(std::move(m));
        return meshes.back().get();
    }
    Material* MakeMaterial(Color c, bool transparent = false, float emission = 0) {
        auto m = std::make_unique<Material>();
        m->color = c;
        m->transparent = transparent;
        m->emission = emission;
        materials.push_back(std::move(m));
        return materials.back().get();
    }

    // A camera at `position` looking along +Z (rotation in Euler degrees).
    Camera* MakeCamera(Vector3 position = {}, Vector3 euler = {}, float fov = 60) {
        GameObject* go = scene().CreateGameObject("Camera");
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        Camera* c = go->AddComponent<Camera>();
        c->SetFieldOfView(fov);
        return c;
    }

    MeshRenderer* MakeRenderer(Vector3 position, Mesh* mesh = nullptr, Material* material = nullptr,
                               Transform* parent = nullptr) {
        GameObject* go = scene().CreateGameObject("Renderer", parent);
        go->transform()->SetPosition(position);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetMesh(mesh ? mesh : cube);
        r->SetMaterial(material ? material : white);
        return r;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kStep);
    }

    // Meshes and materials outlive the engine (declared first, destroyed last).
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    Engine engine;
    Mesh* cube = nullptr;
    Material* white = nullptr;
};

}  // namespace sv::test
