#pragma once
// 2D colliders and bodies on the physics world, and the 3D box pick of the drag helpers.
//
// Objects moved by their transform (enemies, pickups, the hero) still report contacts: an
// object with a trigger area and no body of its own gets a dynamic body with gravity 0, fixed
// rotation and sensors only, which Box2D pairs with every other body. Solid colliders without
// a body are static, as walls are. A kinematic body holding only trigger areas is kept dynamic
// (gravity 0) inside Box2D for the same reason: two kinematic bodies would never pair.
// Rigidbody2D fields written after the component is enabled take effect at the next step.
//
// May use the objects module and the physics world; nothing of the machine.
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/physics/physics_world.h"

namespace eng {

class Rigidbody2D;

class Collider2D : public Component {
 public:
  bool isTrigger = true;
  Vec2 offset;
  // Surface material; none = the default (bounciness 0, friction 0.4).
  std::optional<PhysicsMaterial> sharedMaterial() const { return material_; }
  void setSharedMaterial(std::optional<PhysicsMaterial> m);
  Rect bounds() const;  // world-space box around the collider, from the current transform
  bool overlapsPoint(Vec2 p) const;

  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }
  ShapeId shapeId() const { return shape_; }
  // Its size or radius was changed after it was enabled: the next step reshapes it.
  void reshape() { syncedScale_.x = std::numeric_limits<float>::quiet_NaN(); }

 protected:
  friend class Physics2D;
  virtual Vec2 worldHalfExtents() const = 0;
  virtual bool isCircle() const = 0;
  virtual bool isWideArea() const { return false; }
  std::optional<PhysicsMaterial> material_;
  ShapeId shape_ = -1;
  Vec3 syncedScale_{1, 1, 1};
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 s, bool trigger = true) : size(s) { isTrigger = trigger; }

 protected:
  Vec2 worldHalfExtents() const override;
  bool isCircle() const override { return false; }
};

// A trigger box over much of the field (a camera's view): it reports what a BoxCollider2D
// trigger would, in the same steps, but stays out of Box2D's pairing, where it would cost a
// contact for nearly every body (PhysicsWorld::addWideArea).
class WideArea2D : public BoxCollider2D {
 public:
  WideArea2D() = default;
  explicit WideArea2D(Vec2 s) : BoxCollider2D(s, true) {}

 protected:
  bool isWideArea() const override { return isTrigger; }
};

class CircleCollider2D final : public Collider2D {
 public:
  float radius = 0.5f;
  CircleCollider2D() = default;
  explicit CircleCollider2D(float r, bool trigger = true) : radius(r) { isTrigger = trigger; }

 protected:
  Vec2 worldHalfExtents() const override;
  bool isCircle() const override { return true; }
};

class Rigidbody2D final : public Component {
 public:
  BodyKind bodyType = BodyKind::Dynamic;
  float gravityScale = 1;
  bool freezeRotation = false;

  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  void setGravityScale(float g);
  void setFreezeRotation(bool f);
  void movePosition(Vec2 target);  // arrives through the next physics step
  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }

 private:
  friend class Physics2D;
  Vec2 velocity_;
  std::optional<Vec2> moveTarget_;
};

// A box for the 3D pick of the drag helpers (a ray from the camera through a screen point).
class BoxCollider3D : public Component {
 public:
  Vec3 center;
  Vec3 size{1, 1, 1};
  bool wantsUpdate() const override { return false; }
};

struct RaycastHit3D {
  BoxCollider3D* collider = nullptr;
  Vec3 point;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  explicit Physics2D(Host& host);
  PhysicsWorld& world() { return world_; }
  void step(float dt);  // sync moved transforms, step, write bodies back, deliver triggers
  Collider2D* overlapPoint(Vec2 p) const;
  RaycastHit3D raycastFromCamera(Vec2 screenPoint) const;
  int bodyCount() const { return world_.bodyCount(); }
  long triggerEventsDelivered() const { return delivered_; }

  // Called by the components.
  void colliderEnabled(Collider2D* c);
  void colliderDisabled(Collider2D* c);
  void bodyChanged(GameObject* o);

 private:
  Host& host() const { return host_; }
  Host& host_;  // the engine whose scene this simulates
  struct Record {
    BodyId body = -1;
    GameObject* key = nullptr;  // what index_ knows it by, alive or not
    Ref<GameObject> obj;
    // The object's enabled body component (null: none or disabled), refreshed whenever a
    // collider or body of the object is enabled or disabled or a body setting changes.
    Rigidbody2D* rb = nullptr;
    Vec3 syncedPos;
    float syncedRot = 0;
    std::vector<Collider2D*> colliders;
    // The body fields as last applied, so plain field writes after enabling are picked up.
    BodyKind kind = BodyKind::Dynamic;
    float gravityScale = 1;
    bool freezeRotation = false;
  };
  void syncTransforms();  // carries transforms moved since the last step over to the bodies
  void syncTransform(Record& r, GameObject* o);
  Record* recordOf(GameObject* o);
  void ensureBody(Record& r, GameObject* o);
  void applyBodySettings(Record& r, GameObject* o);
  void dropRecord(GameObject* o);
  void compact();

  PhysicsWorld world_;
  // Records in body creation order: moves reach Box2D in the same order every run, so
  // contacts (and so the whole game) replay the same for the same seed, wherever the objects
  // sit in memory. A dropped record stays as a hole (no key) until the next step closes it; a
  // record whose body could not be made (a position that is not a number) is not a hole.
  std::vector<Record> records_;
  std::unordered_map<GameObject*, size_t> index_;
  size_t holes_ = 0;
  long delivered_ = 0;
};

}  // namespace eng
