#include "services/quality_manager.h"

#include "platform/render/render_world.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(QualityManager);

void QualityManager::InitializeStartup() {
    Singleton<QualityManager>::InitializeStartup();
    sv::Time::SetTargetFrameRate(kTargetFrameRate);
    sv::RenderWorld* world = sv::RenderWorld::Current();
    data = world ? &world->pipeline() : nullptr;
}

}  // namespace shopvale
