#pragma once
// Weak references: scene references and class-wide `instance` fields must tell a removed
// object from a live one, so nothing holds a raw pointer that could dangle.
#include <memory>
#include <stdexcept>
#include <string>

namespace eng {

// Thrown when game code follows a reference to an object that is gone (or was never set).
// The engine catches it around every hook, logs one line and carries on with the frame.
struct MissingReference : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
  const std::shared_ptr<char>& lifeToken() const { return life_; }
  bool isDestroyed() const { return !life_; }

 protected:
  // Every Ref to this object reads empty from now on.
  void endLife() { life_.reset(); }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) {
    if (p && p->lifeToken())
      life_ = p->lifeToken();
    else
      p_ = nullptr;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const { return life_.expired() ? nullptr : p_; }
  T* operator->() const {
    T* q = get();
    if (!q) throw MissingReference("a reference to a removed or unset object was used");
    return q;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  void reset() {
    p_ = nullptr;
    life_.reset();
  }

 private:
  T* p_ = nullptr;
  std::weak_ptr<char> life_;
};

}  // namespace eng
