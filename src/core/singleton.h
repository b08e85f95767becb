// Scene-wide managers. Every manager derives from Singleton<T> and is reached as T::I(); the
// BootstrapManager initialises them in its list order before any other component wakes, so code
// anywhere may read T::I() from its own Awake on.
//
// A lower layer that must reach a manager of a higher one owns an interface for it and asks for
// Provider<IFace>::I(); the manager names the interface after its own type,
// `class SoundsManager : public Singleton<SoundsManager, IMusicSwitch>`, and is registered as
// both at once (and, like T::I(), stops being found once it is destroyed).
#pragma once

#include "core/interfaces.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace shopvale {

// What the bootstrap list holds: any manager, whatever its type.
class SingletonMB : public sv::Component, public IInitializable {
public:
    // Registers the instance, then does the manager's own start-up work. Only the bootstrap
    // calls it. Overrides call the base first.
    void InitializeStartup() override = 0;
};

template <class IFace>
class Provider {
public:
    // The scene's manager that implements IFace, or nullptr before registration (or once it
    // was destroyed).
    static IFace* I() { return owner_.Get() ? impl_ : nullptr; }

private:
    template <class T, class... Serves>
    friend class Singleton;
    static void Register(const sv::Component* owner, IFace* impl) {
        owner_ = owner;
        impl_ = impl;
    }

    static inline sv::Handle<sv::Component> owner_{};
    static inline IFace* impl_ = nullptr;
};

template <class T, class... Serves>
class Singleton : public SingletonMB, public Serves... {
public:
    // The registered instance, or nullptr before registration (or once it was destroyed).
    static T* I() { return instance_.Get(); }

    void InitializeStartup() override { CreateInstance(); }

private:
    void CreateInstance() {
        T* self = static_cast<T*>(this);
        T* current = instance_.Get();
        if (current && current != self) {
            // A second manager of the same kind removes its own component; the first stays.
            scene()->Destroy(this);
            return;
        }
        instance_ = self;
        (Provider<Serves>::Register(self, self), ...);
    }

    static inline sv::Handle<T> instance_{};
};

}  // namespace shopvale
