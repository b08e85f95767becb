// BasicCollector: the plain container — a count limit and nothing else. It serves wherever a
// container needs no special behaviour, for example as the holder in which a transformer keeps
// the item it is working on. Items stack upwards from its origin (the base layout).
//
// Scene fields: the container fields of Collector, plus maxObjects.
#pragma once

#include "platform/reflect.h"
#include "products/collector.h"

namespace shopvale {

class BasicCollector : public Collector {
    SV_COMPONENT(BasicCollector)
public:
    static void Reflect(sv::FieldTable<BasicCollector>& t) {
        ReflectCollector(t);
        t.Field("maxObjects", &BasicCollector::maxObjects);
    }

    int Limit() const override { return maxObjects; }
    int DisplayValue() const override { return Count(); }

    // Count limit [Limit: >= 0].
    int maxObjects = 8;
};

}  // namespace shopvale
