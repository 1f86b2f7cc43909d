#pragma once
// A data field whose every write tells its owner, so the owner acts on changes without
// comparing its fields every frame (the physics components keep resting bodies out of the step
// this way). It reads as its value (`rb->mass > 0`, `float(box->size.x)` through get()) and is
// written by assignment, through reflection (scene data, templates, the console) or by the
// owner's setters; there is no way to change it in place without the owner hearing.
#include <utility>

#include "platform/core/Reflection.h"

namespace pl {

class FieldWatcher {
 public:
  virtual void watchedFieldWritten() = 0;

 protected:
  ~FieldWatcher() = default;
};

template <class T>
class Watched {
 public:
  Watched(FieldWatcher* owner, T value) : owner_(owner), v_(std::move(value)) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched& o) { return *this = o.v_; }
  Watched& operator=(const T& v) {
    v_ = v;
    owner_->watchedFieldWritten();
    return *this;
  }
  Watched& operator=(T&& v) {
    v_ = std::move(v);
    owner_->watchedFieldWritten();
    return *this;
  }
  operator const T&() const { return v_; }
  const T& get() const { return v_; }
  const T* operator->() const { return &v_; }
  friend bool operator==(const Watched& a, const T& b) { return a.v_ == b; }
  friend bool operator==(const Watched& a, const Watched& b) { return a.v_ == b.v_; }

 private:
  FieldWatcher* owner_;
  T v_;
};

template <class T>
struct Codec<Watched<T>, void> {
  static Json write(const Watched<T>& v, WriteContext& w) { return Codec<T>::write(v.get(), w); }
  static void read(Watched<T>& v, const Json& j, ReadContext& ctx) {
    T t = v.get();
    Codec<T>::read(t, j, ctx);  // throws on a bad value: the field keeps what it had
    v = std::move(t);
  }
};

}  // namespace pl
