// QualityManager: the frame-rate cap, set once at start-up, and a reference to the renderer's
// active pipeline settings (shadows and shadow quality; nothing in the game reads them yet).
// Vertical sync stays as the engine has it (on, where the driver allows).
#pragma once

#include "core/singleton.h"
#include "platform/reflect.h"

namespace sv {
struct RenderPipelineSettings;
}

namespace shopvale {

class QualityManager : public Singleton<QualityManager> {
    SV_COMPONENT(QualityManager)
public:
    static constexpr int kTargetFrameRate = 60;

    // Registers, caps the frame rate at 60 and takes the active pipeline settings.
    void InitializeStartup() override;
    uint8_t Ticks() const override { return 0; }

    // The active rendering-pipeline settings, or nullptr when nothing renders.
    sv::RenderPipelineSettings* data = nullptr;
};

}  // namespace shopvale
