// The OpenGL 3.3 core backend: draws prepared frames (render_frame.h) into the current context.
//
// One copy of each unit primitive lives in a static vertex buffer; a frame uploads its instances
// into one reused instance buffer (grown only when a frame needs more room) and draws each batch
// with one glDrawElementsInstancedBaseVertex call; dynamic meshes are one reused stream drawn
// with glDrawElements. A directional light's shadow map is a depth texture rendered first from
// the light's box and sampled with four hardware-filtered (2x2 compare) taps for soft shadows.
// The casters that stand still (shelves, walls, stocked products) are kept in a map of their
// own, redrawn only when they or the light's box change; each frame copies it and draws the
// moving casters (characters, what they carry) over the copy.
// GL and SDL stay behind this header.
#pragma once

#include <memory>

#include "platform/render/render_frame.h"

namespace sv {

// Needs a current OpenGL 3.3 core context, which must still be current when the backend is
// destroyed (its GL objects are released only in the context that made them). Returns nullptr,
// with the reason in the log, when the shaders cannot be built.
std::unique_ptr<RenderBackend> MakeGlRenderBackend();

}  // namespace sv
