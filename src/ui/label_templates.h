// The built-in world-label templates: what a label looks like when the scene does not give its
// own. Each is a small object tree in canvas units (1 unit = the label's scale in world units, so
// 0.014 m when fully shown), made of screen-UI elements in world space over a dark rounded panel:
//
//   Display        product model icon left, stock count right, production circle above
//   Locked         coin and the remaining price
//   CollectorTimer the remaining waiting time
//   VisitorTimer   a radial circle, green when full and red when nearly empty
//
// Instances are built inactive (the pool wakes them when it hands them out).
#pragma once

#include <memory>

namespace sv {
class Prefab;
}

namespace shopvale {

enum class LabelTemplate { Display = 0, Locked = 1, VisitorTimer = 2, CollectorTimer = 3 };

std::unique_ptr<sv::Prefab> MakeLabelTemplate(LabelTemplate kind);

}  // namespace shopvale
