/*
 * Runs coroutines kept in one list: start() takes over a handle and runs it to its first wait,
 * co_await records the wait in the promise, and tick() resumes what has become ready. Finishing or
 * stopping marks an entry dead, and sweep() later destroys its frame and closes the gap. Sweeping
 * is held back while depth_ shows a resume in progress, because resume() nests and works with
 * indices into the list.
 */
#include "platform/core/Routine.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace pl {

// The rethrow recovers the exception's type for logging. Nothing escapes, so the coroutine goes on
// to its final suspend and counts as done, and a waiting parent resumes as after a normal end.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("timed routine stopped by an exception: ") + e.what());
  } catch (...) {
    log::error("timed routine stopped by an exception");
  }
}

namespace {
std::suspend_always mark(Routine::promise_type& p, Routine::WaitKind k) {
  p.kind = k;
  // The frame number keeps ready() from resuming the routine in the frame it suspended in:
  // suspended in frame 10, it can run again from frame 11.
  p.suspendedFrame = Time::frameCount();
  return {};
}
}  // namespace

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  until = Time::time() + w.seconds;
  return mark(*this, WaitKind::Scaled);
}
std::suspend_always Routine::promise_type::await_transform(WaitRealSeconds w) {
  until = Time::unscaledTime() + w.seconds;
  return mark(*this, WaitKind::Real);
}
std::suspend_always Routine::promise_type::await_transform(NextFrame) { return mark(*this, WaitKind::Frame); }
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  condition = std::move(w.condition);
  return mark(*this, WaitKind::Until);
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  condition = std::move(w.condition);
  return mark(*this, WaitKind::While);
}
std::suspend_always Routine::promise_type::await_transform(Routine&& c) {
  // The nested routine is only stored here; resume() starts it once this coroutine has really
  // suspended.
  child = c.release();
  return mark(*this, WaitKind::Child);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
  entries_.clear();
}

// Returns a valid id even when the routine ended during its first run; running() then gives false.
// An empty routine gives an empty id.
RoutineId RoutineScheduler::start(Behaviour* owner, Routine&& r) {
  Routine::Handle h = r.release();
  if (!h) return {};
  const uint64_t id = nextId_++;
  entries_.push_back(Entry{id, owner, h, 0, false});
  resume(entries_.size() - 1);
  if (depth_ == 0 && needSweep_) sweep();
  return RoutineId{id};
}

void RoutineScheduler::resume(size_t index) {
  ++depth_;
  // Copied out because the coroutine may start others, and growing entries_ would invalidate a
  // reference into it.
  Routine::Handle h = entries_[index].handle;
  const uint64_t id = entries_[index].id;
  h.resume();
  // entries_ may have grown; index stays valid.
  if (h.done()) {
    entries_[index].dead = true;
    needSweep_ = true;
    const uint64_t parent = entries_[index].parent;
    if (parent) {
      for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& p = entries_[i];
        if (p.id == parent && !p.dead && p.handle.promise().kind == Routine::WaitKind::Child &&
            p.handle.promise().childId == id) {
          // Clearing the kind first marks the child wait as over before the parent runs on in the
          // same frame.
          p.handle.promise().kind = Routine::WaitKind::None;
          resume(i);
          break;
        }
      }
    }
  } else if (!entries_[index].dead && h.promise().kind == Routine::WaitKind::Child && h.promise().child) {
    Routine::Handle c = std::exchange(h.promise().child, {});
    const uint64_t childId = nextId_++;
    h.promise().childId = childId;
    entries_.push_back(Entry{childId, entries_[index].owner, c, id, false});
    resume(entries_.size() - 1);
  }
  --depth_;
}

bool RoutineScheduler::ready(const Routine::promise_type& p) const {
  if (Time::frameCount() <= p.suspendedFrame) return false;
  switch (p.kind) {
    case Routine::WaitKind::None:
    case Routine::WaitKind::Frame:
      return true;
    case Routine::WaitKind::Scaled:
      // The small margin absorbs rounding: with until at 2.0, a clock at 1.99999995 already counts
      // as due.
      return Time::time() + 1e-7 >= p.until;
    case Routine::WaitKind::Real:
      return Time::unscaledTime() + 1e-7 >= p.until;
    case Routine::WaitKind::Until:
      return p.condition && p.condition();
    case Routine::WaitKind::While:
      return !p.condition || !p.condition();
    case Routine::WaitKind::Child:
      // Covers a child that was stopped: resume() wakes the parent only when the child finishes.
      return !running(RoutineId{p.childId});
  }
  return false;
}

void RoutineScheduler::tick() {
  // Routines started during the loop lie beyond n and wait for a later tick.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    if (ready(entries_[i].handle.promise())) resume(i);
  }
  if (needSweep_) sweep();
}

void RoutineScheduler::stop(RoutineId id) {
  if (!id) return;
  for (auto& e : entries_) {
    if (e.id == id.value && !e.dead) {
      e.dead = true;
      needSweep_ = true;
      // A nested routine ends with the routine waiting for it.
      const uint64_t child = e.handle.promise().childId;
      if (child) stop(RoutineId{child});
      break;
    }
  }
  if (depth_ == 0 && needSweep_) sweep();
}

// Nested routines need no separate walk, since resume() gives them their parent's owner.
void RoutineScheduler::stopAll(const Behaviour* owner) {
  bool any = false;
  for (auto& e : entries_) {
    if (e.owner == owner && !e.dead) {
      e.dead = true;
      any = true;
    }
  }
  if (any) needSweep_ = true;
  if (depth_ == 0 && needSweep_) sweep();
}

bool RoutineScheduler::running(RoutineId id) const {
  if (!id) return false;
  for (const auto& e : entries_)
    if (e.id == id.value) return !e.dead;
  return false;
}

int RoutineScheduler::count() const {
  int n = 0;
  for (const auto& e : entries_)
    if (!e.dead) ++n;
  return n;
}

void RoutineScheduler::sweep() {
  needSweep_ = false;
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dead) {
      if (entries_[i].handle) entries_[i].handle.destroy();
    } else {
      entries_[out++] = entries_[i];
    }
  }
  entries_.resize(out);
}

}  // namespace pl
