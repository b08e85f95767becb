// DirectionalLight: the sun over the store. It shines along its transform's forward (+Z), with a
// colour and intensity, a sky/ground ambient term, and optional shadows (a shadow map around
// what the camera looks at; the render pipeline settings can switch shadows off for all lights).
// The first enabled light is used; without one the store is lit from above at a slant.
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class RenderWorld;

enum class LightShadows : uint8_t { None, Hard, Soft };

class DirectionalLight : public Component {
    SV_COMPONENT(DirectionalLight)
public:
    static void Reflect(FieldTable<DirectionalLight>& t) {
        t.Field("color", &DirectionalLight::color);
        t.Field("intensity", &DirectionalLight::intensity);
        t.Field("ambientSky", &DirectionalLight::ambientSky);
        t.Field("ambientGround", &DirectionalLight::ambientGround);
        t.Enum("shadows", &DirectionalLight::shadows, {"None", "Hard", "Soft"});
        t.Field("shadowStrength", &DirectionalLight::shadowStrength);
    }
    ~DirectionalLight() override;

    Color color{1.0f, 0.97f, 0.92f, 1};
    float intensity = 1.0f;                       // [Limit: >= 0]
    Color ambientSky{0.42f, 0.45f, 0.52f, 1};     // light from above on upward faces
    Color ambientGround{0.24f, 0.23f, 0.22f, 1};  // bounce light on downward faces
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.65f;  // 0 = no darkening, 1 = ambient only

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
    int32_t slot_ = -1;
};

}  // namespace sv
