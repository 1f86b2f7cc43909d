// A steady world of plain objects runs its frames without touching the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Engine.h"

#if defined(__SANITIZE_ADDRESS__)
#define PL_COUNT_ALLOCATIONS 0  // the sanitizer owns operator new
#else
#define PL_COUNT_ALLOCATIONS 1
#endif

namespace {
// Counts calls from every thread, hence atomic; relaxed order is enough for a plain total.
std::atomic<long> gAllocations{0};
}

#if PL_COUNT_ALLOCATIONS
// Replaces the global operator for the whole test program, so allocations inside the engine and
// the standard library count too.
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure, so zero bytes become one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the malloc above must go back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {
class Drifter : public pl::Behaviour {
  PL_CLASS(Drifter)
 public:
  void update() override { gameObject()->translate({pl::Time::deltaTime(), 0, 0}); }
  void fixedUpdate() override { ticks++; }
  int ticks = 0;
};
PL_REGISTER(Drifter) {}
}  // namespace

TEST(SteadyFrames, AllocateNothing) {
  if (!PL_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  pl::Engine e;
  pl::GameObject* parent = e.createObject("parent");
  // Odd objects go under the parent and even ones at the root, 100 of each, so both cases are
  // covered.
  for (int i = 0; i < 200; ++i) e.createObject("o", i % 2 ? parent : nullptr)->addComponent<Drifter>();
  e.runFrames(3);  // first frames may grow queues
  const long before = gAllocations.load();
  e.runFrames(120);
  EXPECT_EQ(gAllocations.load() - before, 0);
}
