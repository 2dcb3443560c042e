#pragma once
// A function that something outside the game (a replay's recorder or player) lends one game's
// world for as long as it lives: the video cooldown's clock, the recording the save button offers.
//
// The world owns the slot; the lender holds a Lease on it. Whichever of the two ends first,
// nothing is left pointing at what is gone: a lease that ends empties the slot if its function is
// still the one in it, and an engine that ends takes its world, the slot and the lent function
// with it, after which the lease lets go of nothing. Another engine's world has a slot of its
// own, so a lender never reaches a game it was not lent to.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace game {

template <class Sig>
class SessionHook;

template <class R, class... A>
class SessionHook<R(A...)> {
  struct Slot {
    std::function<R(A...)> fn;
    uint64_t lease = 0;  // the lease whose function is in the slot (0: none, or set())
    uint64_t leases = 0;
  };

 public:
  using Fn = std::function<R(A...)>;

  class Lease {
   public:
    Lease() = default;
    ~Lease() { reset(); }
    Lease(Lease&& o) noexcept : slot_(std::move(o.slot_)), id_(std::exchange(o.id_, 0)) {}
    Lease& operator=(Lease&& o) noexcept {
      if (this != &o) {
        reset();
        slot_ = std::move(o.slot_);
        id_ = std::exchange(o.id_, 0);
      }
      return *this;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // Whether the world this was lent to is still there (false once it is gone, or for a lease
    // never made): what a lender asks before it undoes the rest of what it hooked into that game.
    bool worldAlive() const { return !slot_.expired(); }
    // Takes the lent function back, if the slot (and its world) is still there and still holds
    // it.
    void reset() {
      if (auto s = slot_.lock(); s && id_ != 0 && s->lease == id_) {
        s->fn = nullptr;
        s->lease = 0;
      }
      slot_.reset();
      id_ = 0;
    }

   private:
    friend class SessionHook;
    Lease(const std::shared_ptr<Slot>& s, uint64_t id) : slot_(s), id_(id) {}
    std::weak_ptr<Slot> slot_;
    uint64_t id_ = 0;
  };

  SessionHook() = default;
  SessionHook(const SessionHook&) = delete;
  SessionHook& operator=(const SessionHook&) = delete;

  explicit operator bool() const { return static_cast<bool>(slot_->fn); }
  R operator()(A... a) const { return slot_->fn(std::forward<A>(a)...); }

  // fn is in the slot until the lease ends or another function replaces it.
  [[nodiscard]] Lease lend(Fn fn) {
    slot_->fn = std::move(fn);
    slot_->lease = ++slot_->leases;
    return Lease(slot_, slot_->lease);
  }
  // fn is in the slot for as long as the world, or until replaced (a test's fixed clock).
  void set(Fn fn) {
    slot_->fn = std::move(fn);
    slot_->lease = 0;
  }

 private:
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace game
