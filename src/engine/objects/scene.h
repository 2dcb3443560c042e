#pragma once
// The current scene: its objects, lookups, copies of templates and removal.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace eng {

using TemplateFactory = std::function<void(GameObject& root)>;
using SceneBuilder = std::function<void(Scene& scene)>;

class Scene {
 public:
  const std::string& name() const { return name_; }
  // The engine this scene is the scene of: what its objects and their components reach for time,
  // the log and the systems (host()), and game code for the whole engine (engine(), defined by
  // the loop, whose engine is the one host), so that two engines in one process never meet.
  Host& host() const { return *host_; }
  Engine& engine() const;

  // Creates an object. While a scene or a template is being assembled its hooks wait until
  // assembly ends; otherwise awake and enable run at once.
  GameObject* create(const std::string& name, GameObject* parent = nullptr);
  // Copies a template at a world position, rotation about z in degrees. The copy is named
  // "<template>(Clone)"; callers that need the template's name set it themselves.
  GameObject* instantiate(const std::string& templateName, Vec3 position, float rotation = 0,
                          GameObject* parent = nullptr);
  bool hasTemplate(const std::string& name) const;

  GameObject* find(const std::string& name) const;     // active objects only
  GameObject* findAny(const std::string& name) const;  // active or not
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
  // findAllWithTag for several tags in one pass: out[i] gets (after clearing) what
  // findAllWithTag(tags[i]) would return, in the same order.
  void findAllWithTags(const std::string* tags, size_t n, std::vector<GameObject*>* out) const;
  bool hasActive(const std::string& name) const { return find(name) != nullptr; }

  // Removal at the end of the frame, or after a delay in game time.
  void destroy(GameObject* obj, float delaySeconds = 0);
  // Gone for everyone at once; memory is freed at the end of the frame.
  void destroyImmediate(GameObject* obj);

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t liveObjectCount() const;

  // Assembly brackets used by scene builders and template copies.
  void beginAssembly() { ++assembling_; }
  void endAssembly(GameObject* root);

  // Objects made while an Aside is held take ids from a range of their own (kFirstAsideId
  // up), so tools added to a scene (the replay's controls, a ghost marker) move no id of the
  // game's objects: ids name saved keys and go into the replay digests.
  static constexpr int kFirstAsideId = 1 << 30;
  class Aside {
   public:
    explicit Aside(Scene& s) : s_(s) { ++s_.aside_; }
    ~Aside() { --s_.aside_; }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

   private:
    Scene& s_;
  };

 private:
  friend class Host;
  friend class GameObject;
  friend class Component;
  void registerComponent(Component* c);
  void addToRoutineList(Component* c);
  void unload(bool keepPersistent);
  void removePending();
  void processDelayedRemovals();

  Host* host_ = nullptr;
  std::string name_;
  int nextId_ = 1;
  int nextAsideId_ = kFirstAsideId;
  int aside_ = 0;
  int assembling_ = 0;
  std::vector<GameObject*> assembled_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;
  std::vector<Component*> routineHolders_;
  struct Delayed {
    Ref<GameObject> obj;
    double due;
  };
  std::vector<Delayed> delayed_;
  bool anyPending_ = false;
};

}  // namespace eng
