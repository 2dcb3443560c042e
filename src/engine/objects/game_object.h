#pragma once
// Scene objects and the behaviours attached to them.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/objects/math.h"
#include "engine/objects/ref.h"
#include "engine/objects/routine.h"

namespace eng {

class GameObject;
class Scene;
class Collider2D;
class Host;
class Engine;

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;  // screen pixels, origin bottom-left
  Vec2 pressPosition;
  Vec2 delta;
};

// Base of every behaviour and engine component. Hooks run only while the object is active
// in the hierarchy (and the component enabled).
class Component : public Object {
 public:
  ~Component() override;
  GameObject* gameObject() const { return go_; }
  GameObject& obj() const { return *go_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter2D(Collider2D& other) {}
  virtual void onTriggerExit2D(Collider2D& other) {}
  // The screen changed size or safe area (Engine::setScreen), on active objects.
  virtual void screenChanged() {}
  // UI handlers: return true when this component handles the event.
  virtual bool onPointerDown(const PointerEvent&) { return false; }
  virtual bool onPointerUp(const PointerEvent&) { return false; }
  virtual bool onPointerClick(const PointerEvent&) { return false; }
  virtual bool onBeginDrag(const PointerEvent&) { return false; }
  virtual bool onDrag(const PointerEvent&) { return false; }
  virtual bool onEndDrag(const PointerEvent&) { return false; }
  // What a tester reads of this behaviour in a report snapshot: its public fields under their
  // own names. Nothing by default.
  virtual void reportState(nlohmann::json& out) const {}
  // false for components with no per-frame step (labels, colliders): the update pass skips them.
  // A property of the kind of component, the same at every call: the pass asks it first.
  virtual bool wantsUpdate() const { return true; }

  // Named operations, reachable by scheduled calls, messages and scripts.
  void expose(const std::string& name, std::function<void()> fn);
  void exposeRoutine(const std::string& name, std::function<Routine()> fn);
  bool hasOperation(const std::string& name) const;
  bool callOperation(const std::string& name);  // false when this component has no such operation

  // Scheduled calls by name, in game time.
  void invoke(const std::string& name, float delaySeconds);
  void cancelInvoke(const std::string& name);
  bool isInvoking(const std::string& name) const;

  // Timed routines. The first step runs at once, inside the call.
  void startRoutine(Routine r, const std::string& name = "");
  bool startRoutine(const std::string& name);
  void stopRoutine(const std::string& name);
  void stopAllRoutines();
  int runningRoutines() const;

  // Convenience for behaviours.
  Scene& scene() const;
  // The engine this component's object lives in: host() as the engine's modules see it, engine()
  // the whole of it, for game code (defined by the loop). A component not yet on an object (in
  // its constructor) has this thread's.
  Host& host() const;
  Engine& engine() const;
  template <class T>
  T* getComponent() const;

 private:
  friend class GameObject;
  friend class Scene;
  friend class Host;
  struct Op {
    std::string name;
    std::function<void()> call;
    std::function<Routine()> routine;
  };
  struct Slot {
    std::string name;
    Routine routine;
    bool running = false;
    bool dead = false;
  };
  void resumeSlot(Slot& s);
  void resumeDue(bool endOfFrame);
  void reapSlots();

  GameObject* go_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // onEnable ran without a matching onDisable
  bool inRoutineList_ = false;
  std::vector<Op> ops_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

using Behaviour = Component;

class GameObject : public Object {
 public:
  GameObject(Scene* scene, std::string name, int id);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int id() const { return id_; }
  bool aside() const;  // made under a Scene::Aside
  Scene& scene() const { return *scene_; }
  // The engine whose scene this object is in (as for Component).
  Host& host() const;
  Engine& engine() const;

  // Transform: local values relative to the parent; rotation about z in degrees.
  Vec3 localPosition;
  Vec3 localScale{1, 1, 1};
  float localRotation = 0;
  Vec3 position() const;
  void setPosition(Vec3 p);
  float rotation() const;
  void setRotation(float deg);
  Vec3 lossyScale() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  void translate(Vec3 d);  // along the object's own axes

  GameObject* parent() const { return parent_; }
  void setParent(GameObject* p, bool worldPositionStays = true);
  const std::vector<GameObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* child(int i) const;
  GameObject* findChild(const std::string& name) const;  // direct or deeper, any activity
  GameObject* root();

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool on);

  bool persistent = false;  // survives scene loads (roots only)
  bool pendingRemoval() const { return pendingRemoval_; }

  template <class T, class... A>
  T* addComponent(A&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Sends a message to every component that exposes the operation; dropped silently otherwise.
  // Returns whether any component handled it.
  bool sendMessage(const std::string& op);

  // Place, turn and scale in the world, found in one walk down from the root: position(),
  // rotation() and lossyScale() at once.
  struct WorldPose {
    Vec3 position;
    float rotation;
    Vec3 scale;
  };
  WorldPose worldPose() const;
  // A child's, from its parent's: a walk down the tree carrying it gets each object's own to the
  // bit, without walking up from each.
  static WorldPose childPose(const WorldPose& parent, const GameObject& child);

 private:
  friend class Scene;
  friend class Component;
  void attach(std::unique_ptr<Component> c);
  void activateTree();    // awake/enable for components that now count as active
  void deactivateTree();  // disable for components that no longer count as active
  void markRemoved();     // ends the life of the object and its components

  Scene* scene_;
  int id_;
  bool activeSelf_ = true;
  bool pendingRemoval_ = false;
  bool built_ = false;  // hooks may run (false while a template or scene is being assembled)
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... A>
T* GameObject::addComponent(A&&... args) {
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T* raw = c.get();
  attach(std::move(c));
  return raw;
}

// The component as a T, or nullptr. A final class has no subclasses, so its own type is the only
// one that matches: comparing types spares the cast's walk up every base of each component, and
// components are looked up many times a frame.
template <class T>
T* componentAs(Component* c) {
  if constexpr (std::is_final_v<T>)
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = componentAs<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = componentAs<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (auto* ch : children_)
    if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (auto* t : getComponents<T>()) out.push_back(t);
  for (auto* ch : children_)
    for (auto* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* Component::getComponent() const {
  return go_->getComponent<T>();
}

}  // namespace eng
