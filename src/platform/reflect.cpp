// The class registry: every component and data-asset class that scene and asset files may name.
// Classes add themselves from static registrars (SV_REGISTER_COMPONENT / SV_REGISTER_ASSET)
// before main() runs, so the registry is a function-local static.
#include "platform/reflect.h"

#include <cassert>

#include "platform/log.h"

namespace sv {

ClassRegistry& ClassRegistry::Get() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::Add(ClassInfo info) {
    // Two classes under one name, or a nameless class, is a programmer mistake: the files could
    // not tell them apart. Release builds keep the first registration and carry on.
    if (info.name.empty()) {
        Log::Error("ClassRegistry: a class was registered without a name; it is ignored");
        assert(!"ClassRegistry::Add: empty class name");
        return;
    }
    if (Find(info.name)) {
        Log::Error("ClassRegistry: class '{}' is registered twice; the first registration is kept",
                   info.name);
        assert(!"ClassRegistry::Add: class registered twice (fix the duplicate SV_REGISTER_*)");
        return;
    }
    classes_.push_back(std::make_unique<ClassInfo>(std::move(info)));
}

namespace {
bool HoldsReference(const TypeOps& ops) {
    switch (ops.kind) {
        case FieldKind::ObjectRef:
            return true;
        case FieldKind::List:
            return HoldsReference(*ops.element);
        case FieldKind::Struct:
            for (const FieldInfo& f : *ops.fields())
                if (HoldsReference(*f.ops)) return true;
            return false;
        default:
            return false;
    }
}
}  // namespace

void MarkFieldSaved(const std::string& className, FieldInfo& field) {
    // A reference names an object of one run; the next run's objects are new ones.
    if (HoldsReference(*field.ops)) {
        Log::Error("{}: field '{}' holds references and cannot be saved; it is not saved",
                   className, field.name);
        assert(!"FieldTable::Saved: saved fields cannot hold references");
        return;
    }
    field.saved = true;
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
    for (const auto& c : classes_)
        if (c->name == name) return c.get();
    return nullptr;
}

}  // namespace sv
