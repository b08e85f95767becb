/*
 * Enabling the light adds it to the current render world, if one exists; disabling or destroying
 * it removes it through world_.
 */
#include "platform/render/light.h"

#include "platform/render/render_world.h"

namespace sv {

SV_REGISTER_COMPONENT(DirectionalLight);

DirectionalLight::~DirectionalLight() {
    if (world_) world_->Remove(*this);
}

void DirectionalLight::OnEnable() {
    if (RenderWorld* w = RenderWorld::Current()) w->Add(*this);
}

void DirectionalLight::OnDisable() {
    if (world_) world_->Remove(*this);
}

}  // namespace sv
