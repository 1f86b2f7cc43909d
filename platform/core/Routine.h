#pragma once
// Timed routines on C++20 coroutines. A behaviour starts a routine with startRoutine(); the
// routine runs at once up to its first wait and then resumes after the frame update of a later
// frame, once its wait is over. It ends with its owner: stopped explicitly, when the owner's
// object is deactivated, or when it is destroyed.
//
//   pl::Routine player::waitDie() {
//     co_await pl::WaitSeconds{2};        // scaled time
//     co_await pl::WaitRealSeconds{0.5};  // real time, runs on at time scale 0
//     co_await pl::NextFrame{};
//     co_await pl::WaitUntil{[this] { return !die; }};
//     co_await otherRoutine();            // runs it to its end, then goes on
//   }
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pl {

class Behaviour;

struct WaitSeconds {
  double seconds;
};
struct WaitRealSeconds {
  double seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, Frame, Scaled, Real, Until, While, Child };
  struct promise_type {
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::function<bool()> condition;
    Handle child;          // a nested routine to start, set by co_await
    uint64_t childId = 0;  // the nested routine this one waits for
    int64_t suspendedFrame = 0;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitRealSeconds w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(WaitWhile w);
    std::suspend_always await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// Identifies a started routine so its owner can stop it; empty when default-constructed.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

// Runs and resumes every live routine. One per engine.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  RoutineId start(Behaviour* owner, Routine&& r);
  void stop(RoutineId id);
  void stopAll(const Behaviour* owner);
  bool running(RoutineId id) const;
  int count() const;
  // Resumes every routine whose wait is over. Called once per frame after the frame update.
  void tick();
  void clear();

 private:
  struct Entry {
    uint64_t id;
    Behaviour* owner;
    Routine::Handle handle;
    uint64_t parent;  // the routine waiting for this one, 0 if none
    bool dead;
  };
  void resume(size_t index);
  bool ready(const Routine::promise_type& p) const;
  void sweep();

  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  int depth_ = 0;
  bool needSweep_ = false;
};

}  // namespace pl
