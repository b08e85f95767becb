// The shared interfaces through which unrelated game classes are treated alike.
//
//   IInitializable  managers started by the bootstrap, in its list order
//   ITickable       things a manager ticks itself (the unlockers)
//   IOpenable       doors
//   IUnlockable     what an unlocker switches on: shelves, generator shelves, cashboxes
//   IHoverable      what carries a world label: containers, characters, unlockers, cashboxes
//
// Most implementers are components, and the component already has gameObject(), enabled(),
// SetEnabled() and transform(). The interfaces name those accessors so that they do not collide
// with the component's own:
//
//   gameObject (get)      GetGameObject()
//   enabled (get, set)    IsEnabled() / SetEnabled(bool)
//   transform (get)       GetTransform()
//   UIOffset (get)        UIOffset()
//   Center (get)          Center()
//
// A component implements them by forwarding, for example
//   sv::GameObject* GetGameObject() const override { return gameObject(); }
//   bool IsEnabled() const override { return enabled(); }
//   void SetEnabled(bool value) override { sv::Component::SetEnabled(value); }
//   sv::Transform* GetTransform() const override { return transform(); }
// GetTransform() has the same signature in IUnlockable and IHoverable, so a class that is both
// (the cashbox) writes it once.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace shopvale {

class IInitializable {
  public:
    virtual ~IInitializable() = default;
    // The start-up work of a manager; the bootstrap calls it once, before any other Awake.
    virtual void InitializeStartup() = 0;
};

class ITickable {
  public:
    virtual ~ITickable() = default;
    // One step of the owner's own frame work.
    virtual void Tick() = 0;
};

class IOpenable {
  public:
    virtual ~IOpenable() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

class IUnlockable {
  public:
    virtual ~IUnlockable() = default;
    virtual sv::GameObject* GetGameObject() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual sv::Transform* GetTransform() const = 0;
    // Switches the thing on (true) or keeps it locked (false).
    virtual void Unlock(bool value) = 0;
};

class IHoverable {
  public:
    virtual ~IHoverable() = default;
    virtual sv::Transform* GetTransform() const = 0;
    // World point the label hangs from.
    virtual sv::Vector3 HoverAbove() const = 0;
    // Extra offset of the label from that point, world units.
    virtual sv::Vector3 UIOffset() const = 0;
    // The transform the label follows.
    virtual sv::Transform* Center() const = 0;
};

}  // namespace shopvale
