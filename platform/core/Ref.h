#pragma once
// Safe references between engine objects. A scene object or component may be destroyed while
// others still refer to it; a Ref then reads as empty instead of dangling, so game code can
// test a reference before use.
#include <memory>

namespace pl {

struct Lifeline {
  bool alive = true;
};

// Base of everything a Ref can point at: scene objects and their components.
class Tracked {
 public:
  Tracked() : lifeline_(std::make_shared<Lifeline>()) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { lifeline_->alive = false; }
  const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }

 private:
  std::shared_ptr<Lifeline> lifeline_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) { reset(other.get()); }

  void reset(T* p = nullptr) {
    ptr_ = p;
    life_ = p ? static_cast<const Tracked*>(p)->lifeline() : nullptr;
  }
  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Lifeline> life_;
};

}  // namespace pl
