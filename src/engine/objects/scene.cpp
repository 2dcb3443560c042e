/*
 * Owns the objects of a scene and decides when they come alive and when they are freed. create
 * appends to objects_, and inside an assembly bracket activation is put off until the outermost
 * endAssembly. Removal has two stages: destroy, destroyImmediate and due delays mark an object,
 * then removePending sweeps marked objects out of the lists and frees them. Until that sweep a
 * removed object is still in objects_, which is why the lookups test isDestroyed.
 */
#include "engine/objects/scene.h"

#include <algorithm>

#include "engine/objects/host.h"

namespace eng {

GameObject* Scene::create(const std::string& name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(this, name, aside_ > 0 ? nextAsideId_++ : nextId_++);
  GameObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  if (parent) raw->setParent(parent, false);
  // During assembly the object stays unbuilt, so find and the tag lookups pass it over until
  // endAssembly.
  if (assembling_ > 0) {
    assembled_.push_back(raw);
  } else {
    raw->built_ = true;
    if (raw->activeInHierarchy()) raw->activateTree();
  }
  return raw;
}

// Brackets nest: an inner call just lowers the count, and the outermost one activates what all of
// them created. The list is moved out first and marked built as a whole, so a hook run by
// activateTree can already find its siblings, and objects it creates activate at once instead of
// joining this list. An object whose active parent is also in the list is skipped, as the parent's
// activateTree covers it.
void Scene::endAssembly(GameObject* root) {
  if (--assembling_ > 0) return;
  auto list = std::move(assembled_);
  assembled_.clear();
  for (auto* o : list) o->built_ = true;
  // Awake and enable in creation order, roots carrying their branches.
  for (auto* o : list)
    if (!o->isDestroyed() && (!o->parent_ || !o->parent_->activeInHierarchy() ||
                              std::find(list.begin(), list.end(), o->parent_) == list.end()))
      if (o->activeInHierarchy()) o->activateTree();
  (void)root;
}

bool Scene::hasTemplate(const std::string& name) const {
  return host().findTemplate(name) != nullptr;
}

// The name is checked before the bracket opens, so an unknown template throws with nothing to
// undo. Parent, position and rotation are set before endAssembly, so hooks that run there see the
// copy in its final place.
GameObject* Scene::instantiate(const std::string& templateName, Vec3 position, float rotation,
                               GameObject* parent) {
  const TemplateFactory* f = host().findTemplate(templateName);
  if (!f) throw MissingReference("no template named \"" + templateName + "\"");
  beginAssembly();
  GameObject* root = create(templateName + "(Clone)", nullptr);
  try {
    (*f)(*root);
  } catch (...) {
    // The bracket must close on failure too: with assembling_ left above zero, objects created
    // later would never be activated.
    endAssembly(root);
    throw;
  }
  if (parent) root->setParent(parent, false);
  root->setPosition(position);
  root->setRotation(rotation);
  endAssembly(root);
  return root;
}

GameObject* Scene::find(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->isDestroyed() && o->built_ && o->name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

// Unlike find, this also returns objects that are still being assembled.
GameObject* Scene::findAny(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->isDestroyed() && o->name == name) return o.get();
  return nullptr;
}

GameObject* Scene::findWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (!o->isDestroyed() && o->built_ && o->tag == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->isDestroyed() && o->built_ && o->tag == tag && o->activeInHierarchy())
      out.push_back(o.get());
  return out;
}

// Bit k of the mask stands for tag length k, and lengths of 63 and up share bit 63. For "Enemy"
// and "Player" bits 5 and 6 are set, so "Untagged", length 8, is dropped without a string compare.
// A set bit proves nothing by itself; the full compare below decides.
void Scene::findAllWithTags(const std::string* tags, size_t n,
                            std::vector<GameObject*>* out) const {
  for (size_t i = 0; i < n; ++i) out[i].clear();
  // Most objects carry a tag of none of these lengths ("Untagged"): one test passes them by.
  uint64_t lengths = 0;
  for (size_t i = 0; i < n; ++i)
    lengths |= tags[i].size() < 64 ? 1ULL << tags[i].size() : 1ULL << 63;
  for (auto& o : objects_) {
    const size_t len = o->tag.size();
    if (!(lengths & (len < 64 ? 1ULL << len : 1ULL << 63))) continue;
    if (o->isDestroyed() || !o->built_) continue;
    for (size_t i = 0; i < n; ++i)
      if (o->tag == tags[i]) {
        if (o->activeInHierarchy()) out[i].push_back(o.get());
        break;
      }
  }
}

void Scene::destroy(GameObject* obj, float delaySeconds) {
  if (!obj || obj->isDestroyed()) return;
  if (delaySeconds > 0) {
    // A weak Ref, because the object may be removed by other means before the delay is over.
    delayed_.push_back({Ref<GameObject>(obj), host().time.time + delaySeconds});
    return;
  }
  obj->pendingRemoval_ = true;
  anyPending_ = true;
}

// The flags are still set although the object is marked removed here: removePending returns early
// without anyPending_, and the memory would not be freed.
void Scene::destroyImmediate(GameObject* obj) {
  if (!obj || obj->isDestroyed()) return;
  obj->pendingRemoval_ = true;
  anyPending_ = true;
  if (obj->parent_) {
    auto& c = obj->parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), obj), c.end());
    obj->parent_ = nullptr;
  }
  obj->markRemoved();
}

size_t Scene::liveObjectCount() const {
  size_t n = 0;
  for (auto& o : objects_)
    if (!o->isDestroyed()) ++n;
  return n;
}

void Scene::registerComponent(Component* c) {
  components_.push_back(c);
}

void Scene::addToRoutineList(Component* c) {
  c->inRoutineList_ = true;
  routineHolders_.push_back(c);
}

// Marks due objects for removePending, which has to run afterwards to remove them. The 1e-6 margin
// absorbs rounding in summed frame times: an entry due at 2.0 fires at 1.9999995. Entries whose
// object is already gone are dropped as well.
void Scene::processDelayedRemovals() {
  if (delayed_.empty()) return;
  const double now = host().time.time;
  for (auto& d : delayed_)
    if (d.due <= now + 1e-6)
      if (auto* o = d.obj.get()) {
        o->pendingRemoval_ = true;
        anyPending_ = true;
      }
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [&](const Delayed& d) { return !d.obj || d.due <= now + 1e-6; }),
                 delayed_.end());
}

void Scene::removePending() {
  if (!anyPending_) return;
  // Cleared before the work, so a destroy call made during the sweep sets it again for the next
  // one.
  anyPending_ = false;
  // Marking first: a removed parent takes its whole branch.
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (!o->pendingRemoval_ || o->isDestroyed()) continue;
    if (o->parent_) {
      auto& c = o->parent_->children_;
      c.erase(std::remove(c.begin(), c.end(), o), c.end());
      o->parent_ = nullptr;
    }
    o->markRemoved();
  }
  // Both component lists hold raw pointers into objects, so they are purged before objects_ frees
  // the memory their isDestroyed test reads.
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [](Component* c) { return c->isDestroyed(); }),
                    components_.end());
  routineHolders_.erase(std::remove_if(routineHolders_.begin(), routineHolders_.end(),
                                       [](Component* c) { return c->isDestroyed(); }),
                        routineHolders_.end());
  objects_.erase(
      std::remove_if(objects_.begin(), objects_.end(),
                     [](const std::unique_ptr<GameObject>& o) { return o->isDestroyed(); }),
      objects_.end());
}

// Persistence is decided by the root, so a branch stays or goes as a whole. The first loop removes
// from the top of each branch; the second picks up whatever is left.
void Scene::unload(bool keepPersistent) {
  for (auto& o : objects_) {
    GameObject* g = o.get();
    if (g->isDestroyed()) continue;
    if (keepPersistent && g->root()->persistent) continue;
    if (!g->parent_ || g->parent_->isDestroyed()) g->markRemoved();
  }
  for (auto& o : objects_)
    if (!o->isDestroyed() && !(keepPersistent && o->root()->persistent)) o->markRemoved();
  anyPending_ = true;
  removePending();
  // Delays go for survivors too: a removal scheduled before the unload no longer happens to them.
  delayed_.clear();
  // Survivors get ids of their own below zero, so per-scene ids stay the same every launch.
  int survivor = -1;
  for (auto& o : objects_) o->id_ = survivor--;
  nextId_ = 1;
  nextAsideId_ = kFirstAsideId;
}

}  // namespace eng
