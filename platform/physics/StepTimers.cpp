// Box2D's step timers, without the clock. The packaged library times every world step, every
// island and every continuous-collision pass for its b2Profile (several clock reads per island,
// 5-11 % of a busy level's frame) and has no switch to turn that off. Nothing here reads the
// profile, so these definitions, which take the place of the library's own (its calls go through
// its exported symbols, and an executable's definitions come first), read no clock: every
// b2Profile time is 0. A build against a Box2D that does not export its timers simply keeps the
// library's clock reads; nothing else changes either way.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }
